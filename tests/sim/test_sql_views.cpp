// The shared pool's statements and the waits as a DBA reads them: v$sql and
// its relatives, the session's current statement, and the wait views.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimSqlViews : public SimStepTest {};

TEST_F(SimSqlViews, TheSharedPoolsStatementsWithTheirWork)
{
    runSteps({
        {false, "select * from dual", "X"},
        // Oracle's own sql_id and hash value of the text
        {true, "select sql_id, hash_value, parsing_schema_name, command_type from v$sql where sql_text = 'select * from dual'",
         "a5ks9fhw2v9s1|942515969|SCOTT|3"},
        {false, "select * from dual", "X"},
        {false, "select ename from emp where deptno = 10 order by 1", "CLARK; KING; MILLER"},
        {false, "update emp set sal = sal where deptno = 20", "no error"},
        {false, "rollback", "no error"},
        {true, "select executions, parse_calls from v$sqlarea where sql_id = 'a5ks9fhw2v9s1'", "2|2"},
        {true, "select rows_processed, executions, command_type, u.username from v$sql q, dba_users u "
               "where q.parsing_user_id = u.user_id and sql_text like 'select ename from emp%'",
         "3|1|3|SCOTT"},
        {true, "select rows_processed, command_type from v$sql where sql_text like 'update emp set sal%'", "5|6"},
        {true, "select count(*) from v$sql where buffer_gets <= 0 or executions <= 0 or sql_id is null", "0"},
        {true, "select count(*) from v$sqlstats where sql_id = 'a5ks9fhw2v9s1'", "1"},
        // the pieces of a text make it up again, in order
        {true, "select count(*) from v$sql q where q.sql_fulltext <> (select listagg(t.sql_text) within group (order by t.piece) "
               "from v$sqltext_with_newlines t where t.sql_id = q.sql_id)",
         "0"},
        {true, "select max(length(sql_text)) from v$sqltext", "64"},
        {false, "select count(*) from v$sql", "ORA-00942: table or view does not exist"},
        {false, "select count(*) from v$sqlarea", "ORA-00942: table or view does not exist"},
    });
}

TEST_F(SimSqlViews, TheSessionsStatementAndWaits)
{
    runSteps({
        {false, "select 42 from dual", "42"},
        // the running statement is the query itself; the one before it is the previous call
        {true, "select q.sql_text from v$session s join v$sql q on q.sql_id = s.sql_id where s.sid = sys_context('USERENV', 'SID')",
         "select q.sql_text from v$session s join v$sql q on q.sql_id = s.sql_id where s.sid = sys_context('USERENV', 'SID')"},
        {true, "select q.sql_text from v$session s, v$sql q where q.sql_id = s.prev_sql_id and s.sid = sys_context('USERENV', 'SID')",
         "select q.sql_text from v$session s join v$sql q on q.sql_id = s.sql_id where s.sid = sys_context('USERENV', 'SID')"},
        // an idle session has no statement running, and its last one is its previous
        {true, "select s.sql_id, q.sql_text, s.status, s.event, s.state from v$session s, v$sql q where s.username = 'SCOTT' "
               "and s.program like 'sirol%' and q.sql_id = s.prev_sql_id",
         "<null>|select 42 from dual|INACTIVE|SQL*Net message from client|WAITING"},
        {true, "select event, wait_class, state from v$session_wait where sid = sys_context('USERENV', 'SID')",
         "SQL*Net message to client|Network|WAITED SHORT TIME"},
        {true, "select w.event, w.p1text, w.wait_class from v$session_wait w, v$session s where w.sid = s.sid and s.program like '%(PMON)'",
         "pmon timer|duration|Idle"},
        {true, "select wait_class from v$system_event where event = 'db file sequential read'", "User I/O"},
        {true, "select count(*) from v$system_event where total_waits < 1 or time_waited_micro < total_waits", "0"},
        {true, "select (select count(*) from v$event_name) - (select count(*) from v$system_event) from dual", "0"},
        {true, "select parameter1, parameter2, parameter3 from v$event_name where name = 'db file sequential read'", "file#|block#|blocks"},
        {false, "select count(*) from v$session_wait", "ORA-00942: table or view does not exist"},
    });
}

}  // namespace
}  // namespace sirol::test
