// The tnsnames.ora reader on arbitrary text.
#include "fuzz_input.h"
#include "shell/login/service_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)sirol::parseServiceNames(sirol::fuzz::text(data, size));
    return 0;
}
