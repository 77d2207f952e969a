// The login history reader on arbitrary file text.
#include <QTemporaryDir>

#include "fuzz_input.h"
#include "shell/login/history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir keys;
    static const sirol::DataProtection protection(keys.path());
    const QList<sirol::HistoryEntry> entries = sirol::parseHistory(sirol::fuzz::text(data, size), protection);
    if (entries.size() > sirol::kHistoryCapacity) std::abort();
    return 0;
}
