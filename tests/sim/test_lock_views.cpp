// The lock views over an open transaction of another session: its TX and
// TM locks, the objects it holds, and what is left once it ends.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimLockViews : public SimTest {};

TEST_F(SimLockViews, AnOpenTransactionsLocksAndObjects)
{
    const auto system = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    const auto scott = logon();
    const QString sid = outcomeOf(*scott, QStringLiteral("select sys_context('USERENV', 'SID') from dual"));
    scott->begin();
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("update emp set sal = sal + 1 where deptno = 10")), QStringLiteral("no error"));
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("insert into bonus values ('X', 'CLERK', 1, 2)")), QStringLiteral("no error"));
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("update emp set comm = 0 where empno = 7934")), QStringLiteral("no error"));
    struct Case {
        const char* sql;  // %1 is SCOTT's sid
        const char* expected;
    };
    const Case open[] = {
        {"select o.owner, o.object_name, l.locked_mode, l.oracle_username from v$locked_object l join dba_objects o "
         "on o.object_id = l.object_id where l.session_id = %1 order by 2",
         "SCOTT|BONUS|3|SCOTT; SCOTT|EMP|3|SCOTT"},
        {"select type, lmode, request from v$lock where sid = %1 order by type, id1", "AE|4|0; TM|3|0; TM|3|0; TX|6|0"},
        // the TX lock names the transaction's undo slot and sequence
        {"select count(*) from v$lock l, v$transaction t, v$session s where l.sid = %1 and l.type = 'TX' and s.sid = l.sid "
         "and t.ses_addr = s.saddr and l.id1 = t.xidusn * 65536 + t.xidslot and l.id2 = t.xidsqn",
         "1"},
        {"select count(*) from v$locked_object l, v$transaction t where l.session_id = %1 and l.xidusn = t.xidusn "
         "and l.xidslot = t.xidslot and l.xidsqn = t.xidsqn",
         "2"},
        {"select name, mode_held, blocking_others from dba_dml_locks where session_id = %1 order by 1",
         "BONUS|Row-X (SX)|Not Blocking; EMP|Row-X (SX)|Not Blocking"},
        {"select count(*) from v$session where sid = %1 and taddr is not null and blocking_session is null", "1"},
        {"select count(*) from dba_blockers", "0"},
        // object ids are the database's, one per object across the schemas
        {"select count(*) - count(distinct object_id) from dba_objects where object_id is not null", "0"},
    };
    for (const Case& c : open) {
        EXPECT_EQ(outcomeOf(*system, QString::fromUtf8(c.sql).replace(QStringLiteral("%1"), sid)), QString::fromUtf8(c.expected)) << c.sql;
    }
    scott->rollback();
    EXPECT_EQ(outcomeOf(*system, QStringLiteral("select type from v$lock where sid = %1").arg(sid)), QStringLiteral("AE"));
    EXPECT_EQ(outcomeOf(*system, QStringLiteral("select count(*) from v$locked_object where session_id = %1").arg(sid)), QStringLiteral("0"));
    // the instance's own locks: its redo thread and one media recovery lock per data file
    EXPECT_EQ(outcomeOf(*system, QStringLiteral("select (select count(*) from v$lock where type = 'MR') - (select count(*) from v$datafile), "
                                                "(select count(*) from v$lock where type = 'RT') from dual")),
              QStringLiteral("0|1"));
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("select count(*) from v$lock")), QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("select count(*) from v$locked_object")), QStringLiteral("ORA-00942: table or view does not exist"));
}

}  // namespace
}  // namespace sirol::test
