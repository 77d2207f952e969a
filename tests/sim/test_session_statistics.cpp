#include <map>

#include "sim_fixture.h"

namespace sirol::test {
namespace {

using SimSessionStatistics = SimStepTest;

const char* const kMine =
    "select n.name, m.value from v$mystat m join v$statname n using (statistic#) "
    "where n.name in ('execute count', 'parse count (total)', 'user commits', 'user rollbacks', 'session logical reads', "
    "'opened cursors current', 'session pga memory') order by n.name";

// name -> value of the rows "name|value; ..."
std::map<QString, long long> valuesOf(const QString& rows)
{
    std::map<QString, long long> out;
    for (const QString& row : rows.split(QStringLiteral("; "))) out[row.section(u'|', 0, 0)] = row.section(u'|', 1).toLongLong();
    return out;
}

TEST_F(SimSessionStatistics, OnlyADbaReadsThem)
{
    runSteps({
        {false, "select count(*) from v$mystat", "ORA-00942: table or view does not exist"},
        {false, "select * from v$sesstat", "ORA-00942: table or view does not exist"},
        {true, "select count(*) - (select count(*) from v$statname) from v$mystat", "0"},
        {true, "select count(distinct sid) from v$mystat", "1"},
        {true, "select count(*) from (select name, value from v$mystat m join v$statname n using (statistic#) "
               "where name = 'session logical reads' and value > 0)", "1"},
        {true, "select count(*) from v$mystat m where m.sid not in (select sid from v$session where username = 'SYSTEM')", "0"},
    });
}

// What the session does moves its own figures, each by what it did.
TEST_F(SimSessionStatistics, MyStatCountsTheSessionsWork)
{
    const auto system = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    const auto before = valuesOf(outcomeOf(*system, QString::fromLatin1(kMine)));
    ASSERT_EQ(before.size(), 7u) << outcomeOf(*system, QString::fromLatin1(kMine)).toStdString();
    EXPECT_GE(before.at("opened cursors current"), 1);
    EXPECT_GT(before.at("session pga memory"), 0);
    for (const char* sql : {"select * from scott.emp", "update scott.emp set sal = sal where deptno = 10", "commit", "rollback",
                            "rollback"})
        outcomeOf(*system, QString::fromLatin1(sql));
    const auto after = valuesOf(outcomeOf(*system, QString::fromLatin1(kMine)));
    EXPECT_EQ(after.at("execute count") - before.at("execute count"), 6);
    EXPECT_EQ(after.at("parse count (total)") - before.at("parse count (total)"), 6);
    EXPECT_EQ(after.at("user rollbacks") - before.at("user rollbacks"), 2);
    EXPECT_GE(after.at("user commits") - before.at("user commits"), 1);
    EXPECT_GT(after.at("session logical reads"), before.at("session logical reads"));
    // another session's work is not this one's
    const auto scott = logon();
    for (int i = 0; i < 3; ++i) outcomeOf(*scott, QStringLiteral("select * from dept"));
    const auto again = valuesOf(outcomeOf(*system, QString::fromLatin1(kMine)));
    EXPECT_EQ(again.at("execute count") - after.at("execute count"), 1);
    // ... but shows in v$sesstat, by its sid
    EXPECT_EQ(outcomeOf(*system, QStringLiteral("select s.value from v$sesstat s, v$statname n, v$session v where s.statistic# = n.statistic# "
                                                "and v.sid = s.sid and v.username = 'SCOTT' and v.program = 'sirol@demo' and n.name = 'execute count'")),
              QStringLiteral("3"));
    EXPECT_EQ(outcomeOf(*system, QStringLiteral("select count(*) from v$sesstat s, v$sysstat y where s.statistic# = y.statistic# "
                                                "and y.name = 'execute count' and s.value > y.value")),
              QStringLiteral("0"));
}

}  // namespace
}  // namespace sirol::test
