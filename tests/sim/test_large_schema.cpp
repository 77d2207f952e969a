#include <chrono>

#include "sim_fixture.h"

namespace sirol::test {
namespace {

using db::ParamType;
using db::Value;
using SimLargeSchema = SimTest;

// 5,000 tables of 10 columns, listed as the schema tree lists them: one
// table query, then one bound column query per table.
TEST_F(SimLargeSchema, ListsTablesAndColumnsQuickly)
{
    sim::generateSchema(folder, QStringLiteral("SCOTT"), 5000, 10);
    const auto s = logon();
    const auto start = std::chrono::steady_clock::now();
    const QStringList tables = rows(*s, QStringLiteral("select table_name from all_all_tables where owner = ?"),
                                    {param(ParamType::String, Value::text(QStringLiteral("SCOTT")))});
    ASSERT_EQ(tables.size(), 5004);
    const QString columns = QStringLiteral(
        "select COLUMN_NAME||' ('||INITCAP(DATA_TYPE)||DECODE(DATA_TYPE, 'DATE', NULL, 'NUMBER', DECODE(DATA_PRECISION, NULL, NULL, "
        "' '||DATA_PRECISION), ' '||DATA_LENGTH)||')'||' '||DECODE(NULLABLE, 'Y', 'n', 'nn') columns From all_tab_columns "
        "where owner = ? and table_name = ? order by column_id");
    long long listed = 0;
    for (const QString& table : tables) {
        const QStringList c = rows(*s, columns, {param(ParamType::String, Value::text(QStringLiteral("SCOTT"))),
                                                 param(ParamType::String, Value::text(table))});
        listed += c.size();
        if (table == u"T04999") {
            EXPECT_EQ(c.mid(0, 2), QStringList({"ID (Number 10) nn", "C01 (Varchar2 30) n"}));
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(listed, 50000 + 8 + 3 + 4 + 3);
    RecordProperty("ms_per_table", std::to_string(ms / static_cast<double>(tables.size())));
    std::printf("listing 5004 tables with their columns: %.0f ms, %.3f ms per table\n", ms, ms / static_cast<double>(tables.size()));
#ifdef __SANITIZE_ADDRESS__
    const double bound = 5.0;  // instrumented build
#else
    const double bound = 1.0;  // a scan of the 50,000 columns per table took about 1.2 ms here
#endif
    EXPECT_LT(ms / static_cast<double>(tables.size()), bound);
}

}  // namespace
}  // namespace sirol::test
