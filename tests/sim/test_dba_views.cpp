// The everyday DBA views on a fresh instance: NLS settings, the session's
// rights, profiles and quotas, the registry and scheduler, memory,
// processes and logs, each with its rows or Oracle's error.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimDbaViews : public SimStepTest {};

TEST_F(SimDbaViews, NlsSettingsAndTheDatabase)
{
    runSteps({
        {false, "select value from nls_session_parameters where parameter = 'NLS_DATE_FORMAT'", "DD-MON-RR"},
        {false, "alter session set nls_date_format = 'YYYY-MM-DD HH24:MI'", "no error"},
        {false, "select value from nls_session_parameters where parameter = 'NLS_DATE_FORMAT'", "YYYY-MM-DD HH24:MI"},
        {false, "select value from nls_database_parameters where parameter = 'NLS_DATE_FORMAT'", "DD-MON-RR"},
        {false, "select parameter, value from nls_database_parameters where parameter in ('NLS_CHARACTERSET', 'NLS_NCHAR_CHARACTERSET', "
                "'NLS_NUMERIC_CHARACTERS') order by 1",
         "NLS_CHARACTERSET|AL32UTF8; NLS_NCHAR_CHARACTERSET|AL16UTF16; NLS_NUMERIC_CHARACTERS|.,"},
        {false, "select count(*) from nls_session_parameters where parameter = 'NLS_CHARACTERSET'", "0"},
        {false, "select * from global_name", "DEMO"},
        {false, "select property_value from database_properties where property_name = 'DEFAULT_TEMP_TABLESPACE'", "TEMP"},
        {false, "select version from product_component_version", "19.0.0.0.0"},
        {true, "select value from v$nls_parameters where parameter = 'NLS_CHARACTERSET'", "AL32UTF8"},
        {false, "select value from v$nls_parameters", "ORA-00942: table or view does not exist"},
        {true, "select comp_id, status from dba_registry where comp_id in ('CATALOG', 'CATPROC', 'RAC') order by 1",
         "CATALOG|VALID; CATPROC|VALID; RAC|OPTION OFF"},
        {true, "select value from v$option where parameter in ('Partitioning', 'Real Application Clusters') order by parameter",
         "TRUE; FALSE"},
        {true, "select count(*) from v$archived_log", "0"},
        {true, "select log_mode from v$database", "NOARCHIVELOG"},
        {true, "select name from v$tablespace where name like 'U%' order by 1", "UNDOTBS1; USERS"},
        {true, "select count(*) from v$log_history", "1"},
        {true, "select t.current_group#, l.status from v$thread t, v$log l where l.group# = t.current_group#", "2|CURRENT"},
    });
}

TEST_F(SimDbaViews, TheSessionsRightsProfilesAndQuotas)
{
    runSteps({
        {false, "select role from session_roles order by 1", "CONNECT; RESOURCE"},
        {true, "select role from session_roles", "DBA"},
        {false, "select count(*) from session_privs where privilege in ('CREATE SESSION', 'CREATE TABLE', 'CREATE VIEW', 'SELECT ANY TABLE')",
         "3"},
        {false, "select privilege from role_sys_privs where role = 'CONNECT' order by 1", "CREATE SESSION; SET CONTAINER"},
        {false, "select owner, table_name, privilege from user_tab_privs_recd order by 2, 3",
         "HR|EMPLOYEES|SELECT; HR|JOBS|INSERT; HR|JOBS|SELECT"},
        {false, "grant select on dept to hr", "no error"},
        {false, "select grantee, table_name, grantor, privilege, grantable from user_tab_privs_made", "HR|DEPT|SCOTT|SELECT|NO"},
        {false, "select resource_name, limit from user_password_limits where resource_name in ('FAILED_LOGIN_ATTEMPTS', "
                "'PASSWORD_LOCK_TIME') order by 1",
         "FAILED_LOGIN_ATTEMPTS|10; PASSWORD_LOCK_TIME|1"},
        {false, "select tablespace_name, max_bytes, sign(bytes) from user_ts_quotas", "USERS|-1|1"},
        {false, "select segment_name, segment_type, tablespace_name from user_segments where segment_name like 'PK%' order by 1",
         "PK_DEPT|INDEX|USERS; PK_EMP|INDEX|USERS"},
        {false, "select count(*) from user_errors", "0"},
        {false, "select count(*) from user_jobs", "0"},
        {false, "select count(*) from user_scheduler_jobs", "0"},
        {false, "select count(*) from dba_profiles", "ORA-00942: table or view does not exist"},
        {true, "select limit from dba_profiles where profile = 'DEFAULT' and resource_name = 'SESSIONS_PER_USER'", "UNLIMITED"},
        {true, "select tablespace_name, username from dba_ts_quotas where username like 'HR%' order by 2, 1",
         "USERS|HR; INDX|HR_ARCHIVE; USERS|HR_ARCHIVE"},
        {true, "select job_name, enabled, state from dba_scheduler_jobs where job_name in ('PURGE_LOG', 'FILE_WATCHER') order by 1",
         "FILE_WATCHER|FALSE|DISABLED; PURGE_LOG|TRUE|SCHEDULED"},
        {true, "select count(*) from dba_jobs", "0"},
    });
}

TEST_F(SimDbaViews, MemoryProcessesAndTheListingOfViews)
{
    runSteps({
        {true, "select name from v$sga order by 1", "Database Buffers; Fixed Size; Redo Buffers; Variable Size"},
        {true, "select (select sum(value) from v$sga) - (select sum(bytes) from v$sgastat) from dual", "0"},
        {true, "select value, unit from v$pgastat where name = 'aggregate PGA target parameter'", "209715200|bytes"},
        {true, "select (select value from v$pgastat where name = 'process count') - (select count(*) from v$session) from dual", "0"},
        // every session has its server process, found as DBAs join them
        {true, "select (select count(*) from v$session s, v$process p where s.paddr = p.addr) - (select count(*) from v$session) from dual",
         "0"},
        {true, "select p.pname from v$session s join v$process p on p.addr = s.paddr where s.program like '%(SMON)'", "SMON"},
        {true, "select b.name from v$bgprocess b, v$process p where b.paddr = p.addr and b.name = 'LGWR'", "LGWR"},
        {true, "select count(*) from v$process where addr = '00'", "1"},
        {false, "select count(*) from v$process", "ORA-00942: table or view does not exist"},
        {false, "select count(*) from dict where table_name in ('USER_TABLES', 'ALL_OBJECTS', 'SESSION_PRIVS', 'DICTIONARY')", "4"},
        {false, "select count(*) from dictionary where table_name like 'DBA%' or table_name like 'V$%'", "0"},
        {true, "select count(*) from dict where table_name in ('DBA_USERS', 'V$SESSION', 'V$PROCESS', 'DBA_PROFILES')", "4"},
    });
}

TEST_F(SimDbaViews, ParametersLimitsRecoveryAndLobs)
{
    runSteps({
        {true, "select value, isspecified from v$spparameter where name = 'db_name'", "DEMO|TRUE"},
        {true, "select value, isspecified from v$spparameter where name = 'open_cursors'", "<null>|FALSE"},
        {true, "select (select count(*) from v$system_parameter) - (select count(*) from v$parameter) from dual", "0"},
        {true, "select resource_name, trim(limit_value) from v$resource_limit where resource_name in ('processes', 'sessions', "
               "'transactions') order by 1",
         "processes|150; sessions|170; transactions|UNLIMITED"},
        {true, "select (select current_utilization from v$resource_limit where resource_name = 'sessions') - "
               "(select count(*) from v$session) from dual",
         "0"},
        {true, "select (select count(*) from v$statname n, v$sysstat s where n.statistic# = s.statistic# and n.name = s.name) - "
               "(select count(*) from v$sysstat) from dual",
         "0"},
        {true, "select count(*) from v$sys_time_model where stat_name in ('DB time', 'DB CPU') and value > 0", "2"},
        {true, "select value from v$osstat where stat_name = 'NUM_CPUS'", "4"},
        {true, "select name, block_size from v$buffer_pool", "DEFAULT|8192"},
        {true, "select (select count(*) from v$backup where status = 'NOT ACTIVE') - (select count(*) from v$datafile) from dual", "0"},
        {true, "select count(*) from v$recover_file", "0"},
        {true, "select count(*) from v$database_block_corruption", "0"},
        {true, "select directory_path from dba_directories where directory_name = 'DATA_PUMP_DIR'", "/u01/app/oracle/admin/DEMO/dpdump/"},
        {false, "create table docs (id number primary key, body clob)", "no error"},
        {false, "select column_name, substr(segment_name, 1, 7), securefile from user_lobs where table_name = 'DOCS'", "BODY|SYS_LOB|YES"},
        {true, "select count(*) from dba_lobs l, dba_objects o where o.owner = l.owner and o.object_name = l.table_name "
               "and l.segment_name like 'SYS_LOB%' || o.object_id || 'C00002$$'",
         "1"},
        {false, "select count(*) from user_db_links", "0"},
        {false, "select count(*) from user_mviews", "0"},
        {false, "select count(*) from user_part_tables", "0"},
        {false, "select count(*) from v$spparameter", "ORA-00942: table or view does not exist"},
        {false, "select count(*) from dba_directories", "ORA-00942: table or view does not exist"},
    });
}

// SELECT ANY DICTIONARY opens the DBA views to a login without the DBA role, from its next logon.
TEST_F(SimDbaViews, SelectAnyDictionaryOpensTheDbaViews)
{
    const auto system = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    EXPECT_EQ(outcomeOf(*logon(), QStringLiteral("select count(*) from dba_users where username = 'SCOTT'")),
              QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_EQ(outcomeOf(*system, QStringLiteral("grant select any dictionary to scott")), QStringLiteral("no error"));
    const auto scott = logon();
    for (const char* sql : {"select count(*) from dba_users where username = 'SCOTT'", "select count(*) from v$session where sid = sys_context('USERENV', 'SID')",
                            "select count(*) from dba_profiles where resource_name = 'IDLE_TIME'"})
        EXPECT_EQ(outcomeOf(*scott, QString::fromUtf8(sql)), QStringLiteral("1")) << sql;
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("select count(*) from hr.jobs where 1 = 0")), QStringLiteral("0"));
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("select count(*) from hr_archive.regions")), QStringLiteral("ORA-00942: table or view does not exist"));
}

}  // namespace
}  // namespace sirol::test
