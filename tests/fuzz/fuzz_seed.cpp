// The demo instance's seed parser and script splitter on arbitrary text.
#include "common/db/error.h"
#include "fuzz_input.h"
#include "sim/dialect.h"
#include "sim/seed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const sirol::sim::Seed seed = sirol::sim::parseSeed(sirol::fuzz::text(data, size));
        for (const sirol::sim::SeedUser& user : seed.users) (void)sirol::sim::splitScript(user.sql);
    } catch (const sirol::db::DbError&) {
    }
    return 0;
}
