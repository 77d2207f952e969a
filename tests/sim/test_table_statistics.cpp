// Optimizer statistics of tables and columns: ANALYZE TABLE and DBMS_STATS
// gather and delete them, the table and column views show them as gathered.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimTableStatistics : public SimStepTest {};

TEST_F(SimTableStatistics, AnalyzeTableGathersAndDeletes)
{
    runSteps({
        {false, "select num_rows, blocks, avg_row_len, last_analyzed from user_tables where table_name = 'EMP'", "<null>|<null>|<null>|<null>"},
        {false, "analyze table emp compute statistics", "no error"},
        {false, "select num_rows, sample_size, to_char(last_analyzed, 'YYYY') from user_tables where table_name = 'EMP'", "14|14|2026"},
        {false, "select count(*) from user_tables where table_name = 'EMP' and blocks > 0 and avg_row_len between 20 and 60", "1"},
        {false, "select column_name, num_distinct, num_nulls from user_tab_columns where table_name = 'EMP' and column_name in "
                "('EMPNO', 'JOB', 'MGR', 'COMM') order by column_id",
         "EMPNO|14|0; JOB|5|0; MGR|6|1; COMM|4|10"},
        {false, "select avg_col_len from user_tab_columns where table_name = 'EMP' and column_name = 'HIREDATE'", "8"},
        // as of the gathering, not live
        {false, "insert into emp (empno, ename) values (9001, 'NEW')", "no error"},
        {false, "commit", "no error"},
        {false, "select num_rows from user_tables where table_name = 'EMP'", "14"},
        {false, "analyze table scott.emp estimate statistics sample 5 rows", "no error"},
        {false, "select num_rows, sample_size from user_tables where table_name = 'EMP'", "15|5"},
        {false, "analyze table \"EMP\" estimate statistics sample 20 percent for table for all indexed columns size 1", "no error"},
        {false, "select num_rows, sample_size from user_tables where table_name = 'EMP'", "15|3"},
        {false, "analyze table emp compute statistics for all columns", "no error"},
        {false, "analyze table emp delete statistics", "no error"},
        {false, "select num_rows, last_analyzed from user_tables where table_name = 'EMP'", "<null>|<null>"},
        {false, "select count(*) from user_tab_columns where table_name = 'EMP' and num_distinct is not null", "0"},
        {false, "analyze table emp validate structure", "no error"},
        {false, "analyze table emp validate structure cascade", "no error"},
        {false, "select num_rows from user_tables where table_name = 'EMP'", "<null>"},
        // a table dropped takes its statistics along
        {false, "create table t (a number)", "no error"},
        {false, "insert into t values (1)", "no error"},
        {false, "analyze table t compute statistics", "no error"},
        {false, "drop table t", "no error"},
        {false, "create table t (a number)", "no error"},
        {false, "select num_rows from user_tables where table_name = 'T'", "<null>"},
        {false, "select num_distinct from user_tab_columns where table_name = 'T'", "<null>"},
        // another's table: the DBA may, SCOTT without rights sees none
        {true, "analyze table hr.regions compute statistics", "no error"},
        {true, "select num_rows from dba_tables where owner = 'HR' and table_name = 'REGIONS'", "4"},
        {false, "analyze table hr.regions compute statistics", "ORA-00942: table or view does not exist"},
        // what Oracle refuses
        {false, "analyze table nope compute statistics", "ORA-00942: table or view does not exist"},
        {false, "analyze table emp compute", "ORA-01490: invalid ANALYZE command"},
        {false, "analyze table emp compute statistics sample 5 rows", "ORA-01490: invalid ANALYZE command"},
        {false, "analyze table emp estimate statistics sample 101 percent", "ORA-01493: invalid SAMPLE size specified"},
        {false, "analyze table emp delete statistics for table", "ORA-01490: invalid ANALYZE command"},
    });
}

TEST_F(SimTableStatistics, DbmsStatsInPositionalAndNamedNotation)
{
    runSteps({
        {false, "begin dbms_stats.gather_table_stats('scott', 'dept'); end;", "no error"},
        {false, "select table_name, num_rows from user_tables where num_rows is not null", "DEPT|4"},
        {false, "begin dbms_stats.gather_table_stats(ownname => 'SCOTT', tabname => 'EMP', estimate_percent => "
                "dbms_stats.auto_sample_size, method_opt => 'FOR ALL COLUMNS SIZE AUTO', cascade => true); end;",
         "no error"},
        {false, "select num_rows, sample_size from user_tables where table_name = 'EMP'", "14|14"},
        {false, "begin dbms_stats.gather_table_stats(user, 'SALGRADE', estimate_percent => 100); end;", "no error"},
        {false, "select num_rows from user_tables where table_name = 'SALGRADE'", "5"},
        {false, "begin dbms_stats.delete_table_stats(ownname => user, tabname => 'EMP'); end;", "no error"},
        {false, "select table_name from user_tables where num_rows is not null order by 1", "DEPT; SALGRADE"},
        {false, "begin dbms_stats.gather_schema_stats(ownname => 'SCOTT'); end;", "no error"},
        {false, "select table_name, num_rows from user_tables order by 1", "BONUS|0; DEPT|4; EMP|14; SALGRADE|5"},
        {true, "select owner, table_name, num_rows from dba_tables where owner = 'SCOTT' and table_name = 'EMP'", "SCOTT|EMP|14"},
        {false, "select count(*) from all_tab_columns where owner = 'SCOTT' and table_name = 'DEPT' and num_distinct = 4", "3"},
        {false, "begin dbms_stats.delete_schema_stats('SCOTT'); end;", "no error"},
        {false, "select count(*) from user_tables where num_rows is not null", "0"},
        {true, "begin sys.dbms_stats.gather_schema_stats('HR'); end;", "no error"},
        {true, "select num_rows from dba_tables where owner = 'HR' and table_name = 'REGIONS'", "4"},
        // Oracle's errors
        {false, "begin dbms_stats.gather_table_stats('SCOTT', 'NOPE'); end;",
         "ORA-20000: Unable to analyze TABLE \"SCOTT\".\"NOPE\", insufficient privileges or does not exist\nORA-06512: at line 1"},
        {false, "begin dbms_stats.gather_table_stats('HR', 'REGIONS'); end;",
         "ORA-20000: Unable to analyze TABLE \"HR\".\"REGIONS\", insufficient privileges or does not exist\nORA-06512: at line 1"},
        {false, "begin dbms_stats.delete_table_stats('SCOTT', 'NOPE'); end;",
         "ORA-20000: TABLE \"SCOTT\".\"NOPE\" does not exist or insufficient privileges\nORA-06512: at line 1"},
        {false, "begin dbms_stats.gather_schema_stats('NOBODY'); end;", "ORA-44001: invalid schema\nORA-06512: at line 1"},
        {false, "begin dbms_stats.gather_table_stats(ownname => 'SCOTT', tabnam => 'EMP'); end;",
         "ORA-06550: line 1, column 7:\nPLS-00306: wrong number or types of arguments in call to 'GATHER_TABLE_STATS'\n"
         "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored"},
        {false, "begin dbms_stats.gather_table_stats('SCOTT', 'EMP', estimate_percent => dbms_stats.no_such_thing); end;",
         "ORA-06550: line 1, column 73:\nPLS-00201: identifier 'DBMS_STATS.NO_SUCH_THING' must be declared\n"
         "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored"},
    });
}

}  // namespace
}  // namespace sirol::test
