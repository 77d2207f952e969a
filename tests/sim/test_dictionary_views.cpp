// The dictionary a DBA queries, in its USER_, ALL_ and DBA_ forms, on a
// fresh instance: each statement with its rows or Oracle's error.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimDictionaryViews : public SimStepTest {};

TEST_F(SimDictionaryViews, TheSchemasObjectsInEveryForm)
{
    runSteps({
        {false, "select constraint_name, constraint_type, r_constraint_name, delete_rule, status from user_constraints "
                "where table_name = 'EMP' order by 1",
         "FK_DEPTNO|R|PK_DEPT|NO ACTION|ENABLED; PK_EMP|P|<null>|<null>|ENABLED"},
        {false, "select owner, column_name, position from user_cons_columns where constraint_name = 'FK_DEPTNO'", "SCOTT|DEPTNO|1"},
        {false, "create table t1 (a number not null)", "no error"},
        {false, "select substr(constraint_name, 1, 5), search_condition, generated from user_constraints where table_name = 'T1'",
         "SYS_C|\"A\" IS NOT NULL|GENERATED NAME"},
        {false, "select index_name from user_indexes where table_name = 'EMP' order by 1", "EMP_DEPTNO_IX; PK_EMP"},
        {false, "select column_name from user_ind_columns where index_name = 'EMP_DEPTNO_IX'", "DEPTNO"},
        {false, "select object_name, object_type from user_objects where object_name in ('EMP', 'EMP_SEQ', 'EMP_VIEW') order by 1",
         "EMP|TABLE; EMP_SEQ|SEQUENCE; EMP_VIEW|VIEW"},
        {false, "select view_name from user_views order by 1", "DEPT_SUMMARY; EMP_VIEW"},
        {false, "select sequence_name, last_number from user_sequences", "EMP_SEQ|8000"},
        {false, "select synonym_name, table_owner, table_name from user_synonyms", "EMPLOYEES|SCOTT|EMP"},
        {false, "select trigger_name, table_name from user_triggers", "EMP_BIU|EMP"},
        {false, "select object_name from user_procedures order by 1", "ANNUAL_SALARY; RAISE_SALARY"},
        {false, "select type, text from user_source where name = 'RAISE_SALARY' and line = 1",
         "PROCEDURE|PROCEDURE RAISE_SALARY (P_EMPNO IN NUMBER, P_PCT IN NUMBER) AS\n"},
        {false, "select count(*) from user_source where name = 'RAISE_SALARY'", "4"},
        {false, "select column_name, data_type from user_tab_columns where table_name = 'DEPT' order by column_id",
         "DEPTNO|NUMBER; DNAME|VARCHAR2; LOC|VARCHAR2"},
        {false, "select count(*) from user_recyclebin", "0"},
        {false, "select count(*) from all_tables where owner = 'SYSTEM'", "0"},
        {false, "select count(*) from dba_tables", "ORA-00942: table or view does not exist"},
        {false, "select count(*) from dba_constraints", "ORA-00942: table or view does not exist"},
        {true, "select count(*) from dba_tables where owner = 'SCOTT'", "5"},
        {true, "select count(*) from dba_constraints where owner = 'SCOTT' and table_name = 'EMP'", "2"},
        {true, "select count(*) from all_constraints where owner = 'SCOTT' and table_name = 'EMP'", "2"},
    });
}

TEST_F(SimDictionaryViews, CommentsAndTheInstance)
{
    runSteps({
        {false, "comment on table emp is 'Employees'", "no error"},
        {false, "comment on column emp.sal is 'Monthly pay'", "no error"},
        {false, "select comments from user_tab_comments where table_name = 'EMP'", "Employees"},
        {false, "select table_type, comments from user_tab_comments where table_name = 'EMP_VIEW'", "VIEW|<null>"},
        {false, "select column_name, comments from user_col_comments where table_name = 'EMP' and comments is not null", "SAL|Monthly pay"},
        {false, "comment on table emp is ''", "no error"},
        {false, "select comments from user_tab_comments where table_name = 'EMP'", "<null>"},
        {false, "comment on column emp.nosuch is 'x'", "ORA-00904: \"NOSUCH\": invalid identifier"},
        {false, "comment on table nosuch is 'x'", "ORA-00942: table or view does not exist"},
        {false, "comment on table system.help is 'x'", "ORA-00942: table or view does not exist"},
        {true, "select owner, comments from dba_col_comments where table_name = 'EMP' and column_name = 'SAL'", "SCOTT|Monthly pay"},
        {false, "select * from v$version", "ORA-00942: table or view does not exist"},
        {true, "select banner from v$version", "Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production"},
        {true, "select instance_name, status, database_status from v$instance", "demo|OPEN|ACTIVE"},
        {true, "select name, open_mode from v$database", "DEMO|READ WRITE"},
    });
}

TEST_F(SimDictionaryViews, CountAnswersAsTheColumnsDo)
{
    const auto s = logon();
    const std::pair<const char*, const char*> views[] = {
        {"user_constraints", "constraint_name"}, {"all_constraints", "owner"},   {"user_cons_columns", "column_name"},
        {"all_source", "owner"},                 {"user_source", "name"},        {"all_tab_comments", "owner"},
        {"all_col_comments", "owner"},           {"user_objects", "object_name"}, {"all_synonyms", "owner"},
        {"user_tab_privs", "grantee"},           {"user_role_privs", "username"}, {"user_sys_privs", "username"},
    };
    for (const auto& [view, column] : views)
        EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from %1").arg(QLatin1String(view))),
                  scalar(*s, QStringLiteral("select count(%1) from %2").arg(QLatin1String(column), QLatin1String(view))))
            << view;
}

}  // namespace
}  // namespace sirol::test
