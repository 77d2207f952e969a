#include <algorithm>
#include <chrono>

#include "sim_fixture.h"

namespace sirol::test {
namespace {

using db::ParamType;
using db::Value;
using SimLargeSchema = SimTest;

const QString kColumns = QStringLiteral(
    "select COLUMN_NAME||' ('||INITCAP(DATA_TYPE)||DECODE(DATA_TYPE, 'DATE', NULL, 'NUMBER', DECODE(DATA_PRECISION, NULL, NULL, "
    "' '||DATA_PRECISION), ' '||DATA_LENGTH)||')'||' '||DECODE(NULLABLE, 'Y', 'n', 'nn') columns From all_tab_columns "
    "where owner = ? and table_name = ? order by column_id");

// 5,000 tables of 10 columns, listed as the schema tree lists them: one
// table query, then one bound column query per table. A table's columns are
// found without reading the whole schema: the seed's tables are listed about
// as fast in the large schema as in a seed-only instance, the two timed
// alternately so that a busy machine slows both alike (a scan of the 50,000
// columns per table made it several times slower). The absolute time is the
// schema tree benchmark's business.
TEST_F(SimLargeSchema, ListsTablesAndColumnsQuickly)
{
    sim::generateSchema(folder, QStringLiteral("SCOTT"), 5000, 10);
    const auto s = logon();
    auto columnsOf = [](db::DriverSession& session, const QString& table) {
        return rows(session, kColumns, {param(ParamType::String, Value::text(QStringLiteral("SCOTT"))),
                                        param(ParamType::String, Value::text(table))});
    };
    const auto start = std::chrono::steady_clock::now();
    const QStringList tables = rows(*s, QStringLiteral("select table_name from all_all_tables where owner = ?"),
                                    {param(ParamType::String, Value::text(QStringLiteral("SCOTT")))});
    ASSERT_EQ(tables.size(), 5004);
    long long listed = 0;
    for (const QString& table : tables) {
        const QStringList c = columnsOf(*s, table);
        listed += c.size();
        if (table == u"T04999") {
            EXPECT_EQ(c.mid(0, 2), QStringList({"ID (Number 10) nn", "C01 (Varchar2 30) n"}));
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(listed, 50000 + 8 + 3 + 4 + 3);
    RecordProperty("ms_per_table", std::to_string(ms / static_cast<double>(tables.size())));
    std::printf("listing 5004 tables with their columns: %.0f ms, %.3f ms per table\n", ms, ms / static_cast<double>(tables.size()));

    TempFolder seedOnly;
    const auto small = sim::makeDriver(seedOnly.path() + QStringLiteral("/demo"))
                           ->logon(db::LogonInfo{QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("tiger")});
    const QStringList seedTables = {QStringLiteral("EMP"), QStringLiteral("DEPT"), QStringLiteral("BONUS"),
                                    QStringLiteral("SALGRADE")};
    using Clock = std::chrono::steady_clock;
    auto time = [&](db::DriverSession& session) {
        const auto t0 = Clock::now();
        for (const QString& table : seedTables) EXPECT_FALSE(columnsOf(session, table).isEmpty()) << table.toStdString();
        return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    };
    std::vector<double> large, seed;
    for (int round = 0; round < 60; ++round) {
        large.push_back(time(*s));
        seed.push_back(time(*small));
    }
    std::sort(large.begin(), large.end());
    std::sort(seed.begin(), seed.end());
    const double ratio = large[large.size() / 2] / seed[seed.size() / 2];
    std::printf("a table's columns in the large schema against a seed-only instance: %.2f times as long\n", ratio);
    RecordProperty("large_to_seed", std::to_string(ratio));
    EXPECT_LT(ratio, 3.0);
}

}  // namespace
}  // namespace sirol::test
