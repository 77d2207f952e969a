// The SQL tool's statement classifier on arbitrary editor text.
#include "fuzz_input.h"
#include "sqltool/runner_logic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)sirol::sqltool::classify(sirol::fuzz::text(data, size));
    return 0;
}
