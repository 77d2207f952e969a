// Global temporary tables: each session sees only its own rows, ON COMMIT
// DELETE ROWS empties them when its transaction ends, and the dictionary
// shows them as temporary with their duration.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimTemporaryTables : public SimTest {
protected:
    struct Step {
        int session;  // 0 or 1: two sessions of SCOTT; 2: SYSTEM
        const char* sql;
        const char* expected;  // rows as "a|b; c|d", "no error" or the error
    };

    void runSteps(const std::vector<Step>& steps)
    {
        std::vector<std::unique_ptr<db::DriverSession>> s;
        s.push_back(logon());
        s.push_back(logon());
        s.push_back(logon(QStringLiteral("SYSTEM"), QStringLiteral("manager")));
        for (const Step& st : steps) {
            const QString sql = QString::fromUtf8(st.sql);
            db::DriverSession& on = *s[static_cast<size_t>(st.session)];
            // the tools' own transaction calls, as a session in manual commit uses them
            if (sql == u"begin") on.begin();
            else if (sql == u"commit") on.commit();
            else if (sql == u"rollback") on.rollback();
            else EXPECT_EQ(outcomeOf(on, sql), QString::fromUtf8(st.expected)) << st.session << ": " << st.sql;
        }
    }
};

TEST_F(SimTemporaryTables, RowsBelongToTheSessionAndItsTransaction)
{
    runSteps({
        {0, "create global temporary table work_ids (id number, note varchar2(10)) on commit delete rows", "no error"},
        {0, "create global temporary table work_keep (id number) on commit preserve rows", "no error"},
        {1, "insert into work_ids values (99, 'other')", "no error"},  // autocommit: gone at once
        {1, "select count(*) from work_ids", "0"},
        {0, "begin", ""},
        {0, "insert into work_ids values (1, 'a')", "no error"},
        {0, "insert into work_ids (id, note) select empno, 'emp' from emp where deptno = 10", "no error"},
        {0, "insert into work_keep values (1)", "no error"},
        {0, "select count(*) from work_ids", "4"},
        {0, "select count(*) from scott.work_ids", "4"},
        {1, "begin", ""},
        {1, "insert into work_ids values (2, 'b')", "no error"},
        {1, "select id, note from work_ids", "2|b"},
        {0, "commit", ""},
        {0, "select count(*) from work_ids", "0"},
        {0, "select id from work_keep", "1"},
        {1, "select id, note from work_ids", "2|b"},
        {1, "select count(*) from work_keep", "0"},
        {1, "rollback", ""},
        {1, "select count(*) from work_ids", "0"},
        // DDL ends the transaction, and with it the rows
        {0, "begin", ""},
        {0, "insert into work_ids values (3, 'c')", "no error"},
        {0, "create table t_after (a number)", "no error"},
        {0, "select count(*) from work_ids", "0"},
        {0, "truncate table work_keep", "no error"},
        {0, "select count(*) from work_keep", "0"},
        {0, "create global temporary table work_copy on commit preserve rows as select empno, ename from emp where deptno = 20",
         "no error"},
        {0, "select count(*) from work_copy", "5"},
        {1, "select count(*) from work_copy", "0"},
        {0, "select table_name, temporary, duration from user_tables where table_name like 'WORK%' or table_name = 'EMP' order by 1",
         "EMP|N|<null>; WORK_COPY|Y|SYS$SESSION; WORK_IDS|Y|SYS$TRANSACTION; WORK_KEEP|Y|SYS$SESSION"},
        {2, "select table_name, temporary from dba_tables where owner = 'SCOTT' and table_name = 'WORK_IDS'", "WORK_IDS|Y"},
        {0, "drop table work_copy", "no error"},
        {0, "select count(*) from user_tables where table_name = 'WORK_COPY'", "0"},
        {1, "select count(*) from work_copy", "ORA-00942: table or view does not exist"},
    });
}

}  // namespace
}  // namespace sirol::test
