// SAMPLE and AS OF after a table on the demo instance.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

using SimTableClauses = SimTest;

TEST_F(SimTableClauses, SampleKeepsSomeOfTheRows)
{
    const auto s = logon();
    const std::pair<const char*, const char*> cases[] = {
        {"select case when count(*) <= 14 then 'some' end from emp sample (50)", "some"},
        {"select case when count(*) <= 14 then 'some' end from scott.emp sample block (20, 1) seed (7) e where e.sal > 0", "some"},
        {"select count(*) from emp sample (99.9999) seed (3) where 1 = 0", "0"},
        {"select count(*) from emp sample (100)", "ORA-30562: SAMPLE percentage must be in the range [0.000001,100)"},
        {"select count(*) from emp sample (0)", "ORA-30562: SAMPLE percentage must be in the range [0.000001,100)"},
        {"select count(*) from nosuch sample (10)", "ORA-00942: table or view does not exist"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(outcomeOf(*s, QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
    // a seed draws the same rows each time
    const QString seeded = QStringLiteral("select listagg(empno, ',') within group (order by empno) from emp sample (40) seed (11)");
    EXPECT_EQ(outcomeOf(*s, seeded), outcomeOf(*s, seeded));
}

TEST_F(SimTableClauses, FlashbackQueryFindsNoUndo)
{
    const auto s = logon();
    const std::pair<const char*, const char*> cases[] = {
        {"select * from emp as of timestamp (sysdate - 1/24) e where e.empno = 7839", "ORA-08180: no snapshot found based on specified time"},
        {"select count(*) from scott.emp as of timestamp to_date('2020-01-01', 'YYYY-MM-DD')",
         "ORA-08180: no snapshot found based on specified time"},
        {"select ename from emp as of scn 12345", "ORA-08181: specified number is not a valid system change number"},
        {"select * from nosuch as of timestamp sysdate - 1", "ORA-00942: table or view does not exist"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(outcomeOf(*s, QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
}

}  // namespace
}  // namespace sirol::test
