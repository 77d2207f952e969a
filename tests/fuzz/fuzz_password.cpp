// The saved-password decoder on arbitrary stored text.
#include <QTemporaryDir>

#include "fuzz_input.h"
#include "shell/login/menchex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir keys;
    static const sirol::DataProtection protection(keys.path());
    (void)sirol::decode_saved_password(sirol::fuzz::text(data, size), protection);
    return 0;
}
