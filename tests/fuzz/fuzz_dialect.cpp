// The Oracle-dialect tokenizer and rewriter on arbitrary statement text.
#include "common/db/error.h"
#include "fuzz_input.h"
#include "sim/dialect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString sql = sirol::fuzz::text(data, size);
    try {
        (void)sirol::sim::translate(sql, sirol::sim::Context{QStringLiteral("SCOTT")});
    } catch (const sirol::db::DbError&) {
    }
    try {
        (void)sirol::sim::nest(sirol::sim::tokenize(sql));
    } catch (const sirol::db::DbError&) {
    }
    return 0;
}
