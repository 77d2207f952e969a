// Everyday DBA views over what the instance already keeps: its NLS settings,
// rights, storage and performance figures, under Oracle's names and columns.
#include "sim/dba_views.h"

#include <QStringList>

#include "sim/dictionary.h"
#include "sim/perf_views.h"
#include "sim/session.h"

namespace sirol::sim {

namespace {

QString literal(const QString& s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

// A fixed list of rows as a SELECT with named columns.
QString fixedRows(const QStringList& columns, const std::vector<QStringList>& rows)
{
    QStringList values;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (const QString& cell : row) cells << (cell.isNull() ? QStringLiteral("NULL") : literal(cell));
        values << u'(' + cells.join(QStringLiteral(", ")) + u')';
    }
    QStringList named;
    for (int i = 0; i < columns.size(); ++i) named << QStringLiteral("column%1 AS %2").arg(i + 1).arg(quotedName(columns[i]));
    return QStringLiteral("SELECT %1 FROM (VALUES %2)").arg(named.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

// The NLS settings as the instance has them; the date format is the session's own.
std::vector<QStringList> nlsSettings(bool database)
{
    std::vector<QStringList> rows = {
        {"NLS_LANGUAGE", "AMERICAN"}, {"NLS_TERRITORY", "AMERICA"}, {"NLS_CURRENCY", "$"}, {"NLS_ISO_CURRENCY", "AMERICA"},
        {"NLS_NUMERIC_CHARACTERS", ".,"}, {"NLS_CALENDAR", "GREGORIAN"}, {"NLS_DATE_FORMAT", "DD-MON-RR"},
        {"NLS_DATE_LANGUAGE", "AMERICAN"}, {"NLS_SORT", "BINARY"}, {"NLS_TIME_FORMAT", "HH.MI.SSXFF AM"},
        {"NLS_TIMESTAMP_FORMAT", "DD-MON-RR HH.MI.SSXFF AM"}, {"NLS_TIME_TZ_FORMAT", "HH.MI.SSXFF AM TZR"},
        {"NLS_TIMESTAMP_TZ_FORMAT", "DD-MON-RR HH.MI.SSXFF AM TZR"}, {"NLS_DUAL_CURRENCY", "$"}, {"NLS_COMP", "BINARY"},
        {"NLS_LENGTH_SEMANTICS", "BYTE"}, {"NLS_NCHAR_CONV_EXCP", "FALSE"}};
    if (database)
        rows.insert(rows.end(), {{"NLS_CHARACTERSET", "AL32UTF8"}, {"NLS_NCHAR_CHARACTERSET", "AL16UTF16"}, {"NLS_RDBMS_VERSION", "19.0.0.0.0"}});
    return rows;
}

QString sessionNls()
{
    return QStringLiteral("SELECT PARAMETER, CASE PARAMETER WHEN 'NLS_DATE_FORMAT' THEN SYS_CONTEXT('USERENV', 'NLS_DATE_FORMAT') "
                          "ELSE VALUE END AS VALUE FROM (%1)")
        .arg(fixedRows({"PARAMETER", "VALUE"}, nlsSettings(false)));
}

// The profile every account has.
QString profiles()
{
    std::vector<QStringList> rows;
    const char* const kernel[] = {"COMPOSITE_LIMIT", "SESSIONS_PER_USER", "CPU_PER_SESSION", "CPU_PER_CALL", "LOGICAL_READS_PER_SESSION",
                                  "LOGICAL_READS_PER_CALL", "IDLE_TIME", "CONNECT_TIME", "PRIVATE_SGA"};
    for (const char* r : kernel) rows.push_back({"DEFAULT", r, "KERNEL", "UNLIMITED"});
    const std::pair<const char*, const char*> password[] = {
        {"FAILED_LOGIN_ATTEMPTS", "10"}, {"PASSWORD_LIFE_TIME", "180"}, {"PASSWORD_REUSE_TIME", "UNLIMITED"},
        {"PASSWORD_REUSE_MAX", "UNLIMITED"}, {"PASSWORD_VERIFY_FUNCTION", "NULL"}, {"PASSWORD_LOCK_TIME", "1"},
        {"PASSWORD_GRACE_TIME", "7"}, {"INACTIVE_ACCOUNT_TIME", "UNLIMITED"}};
    for (const auto& [r, limit] : password) rows.push_back({"DEFAULT", r, "PASSWORD", limit});
    for (QStringList& r : rows) r << "NO" << "NO" << "NO" << "YES" << "NO";
    return fixedRows({"PROFILE", "RESOURCE_NAME", "RESOURCE_TYPE", "LIMIT", "COMMON", "INHERITED", "IMPLICIT", "ORACLE_MAINTAINED", "MANDATORY"},
                     rows);
}

QString registry()
{
    std::vector<QStringList> rows = {
        {"CATALOG", "Oracle Database Catalog Views", "SERVER", "SYS", "DBMS_REGISTRY_SYS.VALIDATE_CATALOG", QString()},
        {"CATPROC", "Oracle Database Packages and Types", "SERVER", "SYS", "DBMS_REGISTRY_SYS.VALIDATE_CATPROC", QString()},
        {"RAC", "Oracle Real Application Clusters", "SERVER", "SYS", "DBMS_CLUSTDB.VALIDATE", "CATALOG"},
        {"OWM", "Oracle Workspace Manager", "SERVER", "WMSYS", "VALIDATE_OWM", QString()},
        {"XDB", "Oracle XML Database", "SERVER", "XDB", "DBMS_REGXDB.VALIDATEXDB", QString()},
    };
    for (QStringList& r : rows) {
        const bool rac = r[0] == u"RAC";
        r.insert(2, QStringLiteral("19.0.0.0.0"));
        r.insert(3, QStringLiteral("19.3.0.0.0"));
        r.insert(4, rac ? QStringLiteral("OPTION OFF") : QStringLiteral("VALID"));
        r.insert(6, QStringLiteral("SYS"));
    }
    return QStringLiteral("SELECT COMP_ID, COMP_NAME, VERSION, VERSION_FULL, STATUS, (SELECT min(CREATED) FROM SYS.USERS) AS MODIFIED, "
                          "NAMESPACE, CONTROL, SCHEMA, PROCEDURE, 'DRIVER' AS STARTUP, PARENT_ID, NULL AS OTHER_SCHEMAS FROM (%1)")
        .arg(fixedRows({"COMP_ID", "COMP_NAME", "VERSION", "VERSION_FULL", "STATUS", "NAMESPACE", "CONTROL", "SCHEMA", "PROCEDURE", "PARENT_ID"},
                       rows));
}

// The maintenance jobs a new database runs, owned by SYS.
QString schedulerJobs()
{
    const std::vector<QStringList> rows = {
        {"PURGE_LOG", "PLSQL_BLOCK", "dbms_scheduler.auto_purge(0);", "DAILY_PURGE_SCHEDULE", "NAMED", "TRUE", "SCHEDULED",
         "purge log files of scheduler and job history"},
        {"FILE_WATCHER", "PLSQL_BLOCK", "sys.dbms_isched.file_watch_job;", QString(), "PLSQL", "FALSE", "DISABLED",
         "File watcher job"},
        {"ORA$AUTOTASK_CLEAN", "PLSQL_BLOCK", "ora$age_autotask_data;", "DAILY_PURGE_SCHEDULE", "NAMED", "TRUE", "SCHEDULED",
         "Delete obsolete AUTOTASK repository data"},
        {"HM_CREATE_OFFLINE_DICTIONARY", "STORED_PROCEDURE", "dbms_hm.create_offline_dictionary", "MAINTENANCE_WINDOW_GROUP",
         "WINDOW_GROUP", "FALSE", "DISABLED", "Create offline dictionary in ADR for DRA name translation"},
        {"DRA_REEVALUATE_OPEN_FAILURES", "STORED_PROCEDURE", "dbms_ir.reevaluateopenfailures", "MAINTENANCE_WINDOW_GROUP",
         "WINDOW_GROUP", "TRUE", "SCHEDULED", "Reevaluate open failures for DRA"},
        {"BSLN_MAINTAIN_STATS_JOB", "PLSQL_BLOCK", "dbsnmp.bsln_internal.maintain_statistics;", "BSLN_MAINTAIN_STATS_SCHED", "NAMED",
         "TRUE", "SCHEDULED", "Oracle defined automatic moving window baseline statistics computation job"},
    };
    const QString started = QStringLiteral("(SELECT min(CREATED) FROM SYS.USERS)");
    return QStringLiteral("SELECT 'SYS' AS OWNER, JOB_NAME, NULL AS JOB_SUBNAME, 'REGULAR' AS JOB_STYLE, 'SYS' AS JOB_CREATOR, JOB_TYPE, "
                          "JOB_ACTION, NULL AS PROGRAM_NAME, SCHEDULE_NAME, SCHEDULE_TYPE, %1 AS START_DATE, NULL AS REPEAT_INTERVAL, "
                          "'DEFAULT_JOB_CLASS' AS JOB_CLASS, ENABLED, 'FALSE' AS AUTO_DROP, STATE, "
                          "CASE STATE WHEN 'SCHEDULED' THEN 1 ELSE 0 END AS RUN_COUNT, 0 AS FAILURE_COUNT, "
                          "CASE STATE WHEN 'SCHEDULED' THEN %1 END AS LAST_START_DATE, "
                          "CASE STATE WHEN 'SCHEDULED' THEN datetime(%1, '+1 day') END AS NEXT_RUN_DATE, COMMENTS FROM (%2)")
        .arg(started, fixedRows({"JOB_NAME", "JOB_TYPE", "JOB_ACTION", "SCHEDULE_NAME", "SCHEDULE_TYPE", "ENABLED", "STATE", "COMMENTS"}, rows));
}

QString options()
{
    const char* const on[] = {"Partitioning", "Objects", "Advanced replication", "Bit-mapped indexes", "Connection multiplexing",
                              "Connection pooling", "Database queuing", "Incremental backup and recovery", "Instead-of triggers",
                              "Parallel backup and recovery", "Parallel execution", "Parallel load", "Point-in-time tablespace recovery",
                              "Fine-grained access control", "Proxy authentication/authorization", "Plan Stability", "Online Index Build",
                              "Coalesce Index", "Managed Standby", "Materialized view rewrite", "Database resource manager", "Spatial",
                              "Export transportable tablespaces", "Transparent Application Failover", "Fast-Start Fault Recovery",
                              "Sample Scan", "Java", "OLAP", "Data Mining", "Block Media Recovery", "Flashback Table",
                              "Flashback Database", "Transparent Data Encryption", "Backup Encryption", "Unused Block Compression",
                              "Advanced Compression", "Real Application Testing", "Active Data Guard", "In-Memory Column Store"};
    const char* const off[] = {"Real Application Clusters", "Automatic Storage Management", "Oracle Database Vault", "Oracle Label Security"};
    std::vector<QStringList> rows;
    for (const char* o : on) rows.push_back({o, "TRUE"});
    for (const char* o : off) rows.push_back({o, "FALSE"});
    return QStringLiteral("SELECT PARAMETER, VALUE, 0 AS CON_ID FROM (%1)").arg(fixedRows({"PARAMETER", "VALUE"}, rows));
}

// The background processes and one dedicated server per user session.
QString processes()
{
    return QStringLiteral(
        "SELECT PADDR AS ADDR, PID, CAST(4000 + 17 * SID AS TEXT) AS SOSID, CAST(4000 + 17 * SID AS TEXT) AS SPID, "
        "CAST(4000 + 17 * SID AS TEXT) AS STID, 'PROCESS' AS EXECUTION_TYPE, "
        "CASE TYPE WHEN 'BACKGROUND' THEN substr(PROGRAM, instr(PROGRAM, '(') + 1, 4) END AS PNAME, 'oracle' AS USERNAME, "
        "1 AS \"SERIAL#\", 'UNKNOWN' AS TERMINAL, CASE TYPE WHEN 'BACKGROUND' THEN PROGRAM ELSE 'oracle@' || MACHINE END AS PROGRAM, "
        "NULL AS TRACEID, NULL AS TRACEFILE, CASE TYPE WHEN 'BACKGROUND' THEN '1' END AS BACKGROUND, NULL AS LATCHWAIT, "
        "NULL AS LATCHSPIN, PGA, PGA + 524288 AS PGA_ALLOC_MEM, 0 AS PGA_FREEABLE_MEM, PGA + 1048576 AS PGA_MAX_MEM, 0 AS CON_ID "
        "FROM (SELECT s.*, 1 + row_number() OVER (ORDER BY s.SID) AS PID, 1048576 + 65536 * (s.SID % 7) AS PGA, "
        "s.PADDR FROM main.\"V$SESSION\" s) "
        "UNION ALL SELECT '00', 1, NULL, NULL, NULL, 'NONE', NULL, NULL, 0, NULL, 'PSEUDO', NULL, NULL, NULL, NULL, NULL, "
        "0, 0, 0, 0, 0 ORDER BY 2");
}

QString pgaStat()
{
    return QStringLiteral(
        "SELECT NAME, VALUE, UNIT, 0 AS CON_ID FROM ("
        "SELECT 1 AS K, 'aggregate PGA target parameter' AS NAME, 209715200 AS VALUE, 'bytes' AS UNIT "
        "UNION ALL SELECT 2, 'aggregate PGA auto target', 150994944 - p.USED, 'bytes' FROM p "
        "UNION ALL SELECT 3, 'global memory bound', 41943040, 'bytes' "
        "UNION ALL SELECT 4, 'total PGA inuse', p.USED, 'bytes' FROM p "
        "UNION ALL SELECT 5, 'total PGA allocated', p.USED + p.N * 524288, 'bytes' FROM p "
        "UNION ALL SELECT 6, 'maximum PGA allocated', p.USED + p.N * 1048576, 'bytes' FROM p "
        "UNION ALL SELECT 7, 'total freeable PGA memory', p.N * 65536, 'bytes' FROM p "
        "UNION ALL SELECT 8, 'process count', p.N, NULL FROM p "
        "UNION ALL SELECT 9, 'max processes count', p.N + 4, NULL FROM p "
        "UNION ALL SELECT 10, 'PGA memory freed back to OS', 0, 'bytes' "
        "UNION ALL SELECT 11, 'total PGA used for auto workareas', 0, 'bytes' "
        "UNION ALL SELECT 12, 'over allocation count', 0, NULL "
        "UNION ALL SELECT 13, 'cache hit percentage', 100, 'percent') "
        "ORDER BY K")
        .prepend(QStringLiteral("WITH p AS (SELECT count(*) AS N, sum(1048576 + 65536 * (SID % 7)) AS USED FROM main.\"V$SESSION\") "));
}

QString sga()
{
    return QStringLiteral(
        "SELECT NAME, VALUE, 0 AS CON_ID FROM ("
        "SELECT 1 AS K, 'Fixed Size' AS NAME, sum(CASE WHEN NAME = 'fixed_sga' THEN BYTES ELSE 0 END) AS VALUE FROM main.\"V$SGASTAT\" "
        "UNION ALL SELECT 2, 'Variable Size', sum(CASE WHEN POOL IS NOT NULL THEN BYTES ELSE 0 END) FROM main.\"V$SGASTAT\" "
        "UNION ALL SELECT 3, 'Database Buffers', sum(CASE WHEN NAME = 'buffer_cache' THEN BYTES ELSE 0 END) FROM main.\"V$SGASTAT\" "
        "UNION ALL SELECT 4, 'Redo Buffers', sum(CASE WHEN NAME = 'log_buffer' THEN BYTES ELSE 0 END) FROM main.\"V$SGASTAT\") ORDER BY K");
}

// The quotas granted, and those of each owner on the tablespaces holding
// its segments (unlimited through UNLIMITED TABLESPACE).
QString quotas(const QString& where)
{
    return QStringLiteral("SELECT TABLESPACE_NAME, USERNAME, coalesce(sum(BYTES), 0) AS BYTES, coalesce(max(QUOTA), -1) AS MAX_BYTES, "
                          "coalesce(sum(BLOCKS), 0) AS BLOCKS, CASE WHEN max(QUOTA) >= 0 THEN max(QUOTA) / 8192 ELSE -1 END AS MAX_BLOCKS, "
                          "'NO' AS DROPPED FROM (SELECT TABLESPACE_NAME, OWNER AS USERNAME, BYTES, BLOCKS, NULL AS QUOTA FROM \"ORA$SEGMENTS\" "
                          "WHERE OWNER IN (SELECT USERNAME FROM SYS.USERS) AND OWNER <> 'SYSTEM' "
                          "UNION ALL SELECT TABLESPACE_NAME, USERNAME, NULL, NULL, MAX_BYTES FROM SYS.USER_QUOTAS) WHERE 1 = 1%1 "
                          "GROUP BY TABLESPACE_NAME, USERNAME")
        .arg(where);
}

}  // namespace

std::vector<DictionaryView> dbaViews(const Connection& c, const QString& service)
{
    std::vector<DictionaryView> out;
    auto view = [&](const char* name, const QString& body) { out.push_back({QLatin1String(name), body}); };
    const QString user = literal(c.user);
    const QString started = QStringLiteral("(SELECT min(CREATED) FROM SYS.USERS)");

    view("NLS_SESSION_PARAMETERS", sessionNls());
    view("V$NLS_PARAMETERS", QStringLiteral("SELECT PARAMETER, VALUE, 0 AS CON_ID FROM (%1) UNION ALL SELECT 'NLS_CHARACTERSET', 'AL32UTF8', 0 "
                                            "UNION ALL SELECT 'NLS_NCHAR_CHARACTERSET', 'AL16UTF16', 0").arg(sessionNls()));
    view("NLS_INSTANCE_PARAMETERS", fixedRows({"PARAMETER", "VALUE"}, nlsSettings(false)));
    view("NLS_DATABASE_PARAMETERS", fixedRows({"PARAMETER", "VALUE"}, nlsSettings(true)));
    view("GLOBAL_NAME", QStringLiteral("SELECT %1 AS GLOBAL_NAME").arg(literal(service.toUpper())));
    view("DATABASE_PROPERTIES",
         QStringLiteral("SELECT PROPERTY_NAME, PROPERTY_VALUE, DESCRIPTION FROM (%1) UNION ALL SELECT PARAMETER, VALUE, "
                        "'NLS setting' FROM (%2)")
             .arg(fixedRows({"PROPERTY_NAME", "PROPERTY_VALUE", "DESCRIPTION"},
                            {{"DICT.BASE", "2", "dictionary base tables version #"},
                             {"DEFAULT_TEMP_TABLESPACE", "TEMP", "Name of default temporary tablespace"},
                             {"DEFAULT_PERMANENT_TABLESPACE", "USERS", "Name of default permanent tablespace"},
                             {"DEFAULT_EDITION", "ORA$BASE", "Name of the database default edition"},
                             {"DBTIMEZONE", "+00:00", "DB time zone"},
                             {"DEFAULT_TBS_TYPE", "SMALLFILE", "Default tablespace type"},
                             {"GLOBAL_DB_NAME", service.toUpper(), "Global database name"},
                             {"MAX_STRING_SIZE", "STANDARD", "MAX_STRING_SIZE parameter used for dictionary metadata"}}),
                  fixedRows({"PARAMETER", "VALUE"}, nlsSettings(true))));
    view("PRODUCT_COMPONENT_VERSION",
         fixedRows({"PRODUCT", "VERSION", "VERSION_FULL", "STATUS"},
                   {{"Oracle Database 19c Enterprise Edition ", "19.0.0.0.0", "19.3.0.0.0", "Production"}}));

    // Privileges and roles of the session: the roles enabled at logon and what they give.
    QStringList roles;
    for (const QString& r : c.rights.roles) roles << literal(r);
    roles.sort();
    const QString enabled = roles.isEmpty() ? QStringLiteral("NULL") : roles.join(QStringLiteral(", "));
    view("SESSION_ROLES", QStringLiteral("SELECT ROLE FROM SYS.ROLES WHERE ROLE IN (%1)").arg(enabled));
    view("SESSION_PRIVS", QStringLiteral("SELECT DISTINCT PRIVILEGE FROM SYS.SYS_PRIVS WHERE GRANTEE IN (%1, 'PUBLIC', %2)").arg(user, enabled));
    view("ROLE_SYS_PRIVS", QStringLiteral("SELECT GRANTEE AS ROLE, PRIVILEGE, ADMIN_OPTION, 'NO' AS COMMON, 'NO' AS INHERITED "
                                          "FROM SYS.SYS_PRIVS WHERE GRANTEE IN (%1)").arg(enabled));
    view("ROLE_ROLE_PRIVS", QStringLiteral("SELECT GRANTEE AS ROLE, GRANTED_ROLE, ADMIN_OPTION, 'NO' AS COMMON, 'NO' AS INHERITED "
                                           "FROM SYS.ROLE_PRIVS WHERE GRANTEE IN (%1)").arg(enabled));
    view("ROLE_TAB_PRIVS", QStringLiteral("SELECT GRANTEE AS ROLE, OWNER, TABLE_NAME, NULL AS COLUMN_NAME, PRIVILEGE, GRANTABLE, "
                                          "'NO' AS COMMON, 'NO' AS INHERITED FROM SYS.TAB_PRIVS WHERE GRANTEE IN (%1)").arg(enabled));
    const QString flags = QStringLiteral("GRANTABLE, 'NO' AS HIERARCHY, 'NO' AS COMMON, TYPE, 'NO' AS INHERITED");
    view("USER_TAB_PRIVS_MADE", QStringLiteral("SELECT GRANTEE, TABLE_NAME, GRANTOR, PRIVILEGE, %1 FROM SYS.TAB_PRIVS WHERE OWNER = %2")
                                    .arg(flags, user));
    view("USER_TAB_PRIVS_RECD", QStringLiteral("SELECT OWNER, TABLE_NAME, GRANTOR, PRIVILEGE, %1 FROM SYS.TAB_PRIVS WHERE GRANTEE = %2")
                                    .arg(flags, user));
    view("ALL_TAB_PRIVS_MADE", QStringLiteral("SELECT GRANTEE, OWNER, TABLE_NAME, GRANTOR, PRIVILEGE, %1 FROM SYS.TAB_PRIVS "
                                              "WHERE %2 IN (OWNER, GRANTOR)").arg(flags, user));
    view("ALL_TAB_PRIVS_RECD", QStringLiteral("SELECT GRANTEE, OWNER, TABLE_NAME, GRANTOR, PRIVILEGE, %1 FROM SYS.TAB_PRIVS "
                                              "WHERE GRANTEE IN (%2, 'PUBLIC', %3)").arg(flags, user, enabled));

    view("DBA_PROFILES", profiles());
    view("USER_PASSWORD_LIMITS", QStringLiteral("SELECT RESOURCE_NAME, \"LIMIT\" FROM (%1) WHERE RESOURCE_TYPE = 'PASSWORD'").arg(profiles()));
    view("USER_RESOURCE_LIMITS", QStringLiteral("SELECT RESOURCE_NAME, \"LIMIT\", COMMON, INHERITED, IMPLICIT FROM (%1) "
                                                "WHERE RESOURCE_TYPE = 'KERNEL'").arg(profiles()));
    view("DBA_TS_QUOTAS", quotas(QString()));
    view("USER_TS_QUOTAS", QStringLiteral("SELECT TABLESPACE_NAME, BYTES, MAX_BYTES, BLOCKS, MAX_BLOCKS, DROPPED FROM (%1)")
                               .arg(quotas(QStringLiteral(" AND USERNAME = %1").arg(user))));
    view("USER_SEGMENTS", QStringLiteral("SELECT SEGMENT_NAME, NULL AS PARTITION_NAME, SEGMENT_TYPE, (SELECT CASE SEGMENT_SPACE_MANAGEMENT WHEN 'AUTO' THEN 'ASSM' "
                                         "ELSE 'MSSM' END FROM SYS.STORAGE_TABLESPACES t WHERE t.TABLESPACE_NAME = s.TABLESPACE_NAME) AS SEGMENT_SUBTYPE, "
                                         "TABLESPACE_NAME, BYTES, BLOCKS, EXTENTS, INITIAL_EXTENT, NEXT_EXTENT, 1 AS MIN_EXTENTS, "
                                         "2147483645 AS MAX_EXTENTS, NULL AS PCT_INCREASE, 1 AS FREELISTS, 1 AS FREELIST_GROUPS, "
                                         "'DEFAULT' AS BUFFER_POOL FROM \"ORA$SEGMENTS\" s WHERE OWNER = %1").arg(user));
    view("USER_EXTENTS", QStringLiteral("SELECT SEGMENT_NAME, NULL AS PARTITION_NAME, SEGMENT_TYPE, TABLESPACE_NAME, EXTENT_ID, BYTES, BLOCKS "
                                        "FROM \"ORA$EXTENTS\" WHERE OWNER = %1").arg(user));

    // Compilation errors: a unit that does not compile is refused, so none is kept.
    const QString errors = QStringLiteral("SELECT NULL AS OWNER, NULL AS NAME, NULL AS TYPE, NULL AS SEQUENCE, NULL AS LINE, NULL AS POSITION, "
                                          "NULL AS TEXT, NULL AS ATTRIBUTE, NULL AS MESSAGE_NUMBER WHERE 0");
    view("ALL_ERRORS", errors);
    view("DBA_ERRORS", errors);
    view("USER_ERRORS", QStringLiteral("SELECT NAME, TYPE, SEQUENCE, LINE, POSITION, TEXT, ATTRIBUTE, MESSAGE_NUMBER FROM (%1)").arg(errors));
    // No job has been submitted through DBMS_JOB.
    const QString jobs = QStringLiteral("SELECT NULL AS JOB, NULL AS LOG_USER, NULL AS PRIV_USER, NULL AS SCHEMA_USER, NULL AS LAST_DATE, "
                                        "NULL AS LAST_SEC, NULL AS THIS_DATE, NULL AS THIS_SEC, NULL AS NEXT_DATE, NULL AS NEXT_SEC, "
                                        "NULL AS TOTAL_TIME, NULL AS BROKEN, NULL AS INTERVAL, NULL AS FAILURES, NULL AS WHAT, "
                                        "NULL AS NLS_ENV, NULL AS MISC_ENV, NULL AS INSTANCE WHERE 0");
    view("DBA_JOBS", jobs);
    view("USER_JOBS", jobs);
    view("ALL_JOBS", jobs);
    view("DBA_JOBS_RUNNING", QStringLiteral("SELECT NULL AS SID, NULL AS JOB, NULL AS FAILURES, NULL AS LAST_DATE, NULL AS LAST_SEC, "
                                            "NULL AS THIS_DATE, NULL AS THIS_SEC, NULL AS INSTANCE WHERE 0"));
    view("DBA_SCHEDULER_JOBS", schedulerJobs());
    view("ALL_SCHEDULER_JOBS", QStringLiteral("SELECT * FROM (%1) WHERE %2").arg(schedulerJobs(), readsDictionary(c) ? QStringLiteral("1") : QStringLiteral("0")));
    view("USER_SCHEDULER_JOBS", QStringLiteral("SELECT JOB_NAME, JOB_SUBNAME, JOB_STYLE, JOB_CREATOR, JOB_TYPE, JOB_ACTION, PROGRAM_NAME, "
                                               "SCHEDULE_NAME, SCHEDULE_TYPE, START_DATE, REPEAT_INTERVAL, JOB_CLASS, ENABLED, AUTO_DROP, "
                                               "STATE, RUN_COUNT, FAILURE_COUNT, LAST_START_DATE, NEXT_RUN_DATE, COMMENTS FROM (%1) "
                                               "WHERE OWNER = %2").arg(schedulerJobs(), user));
    view("DBA_REGISTRY", registry());

    view("V$OPTION", options());
    view("V$SGA", sga());
    view("V$PGASTAT", pgaStat());
    view("V$PROCESS", processes());
    view("V$BGPROCESS",
         QStringLiteral("SELECT coalesce(s.PADDR, '00') AS PADDR, 1 AS \"PSERIAL#\", b.NAME, "
                        "b.DESCRIPTION, 0 AS ERROR FROM (%1) b LEFT JOIN main.\"V$SESSION\" s ON s.PROGRAM = 'oracle@demo (' || b.NAME || ')'")
             .arg(fixedRows({"NAME", "DESCRIPTION"},
                            {{"PMON", "process cleanup"}, {"DBW0", "db writer process 0"}, {"LGWR", "Redo etc."},
                             {"CKPT", "checkpoint"}, {"SMON", "System Monitor Process"}, {"RECO", "distributed recovery"},
                             {"ARC0", "Archival Process 0"}, {"MMON", "Manageability Monitor Process"}})));
    view("V$TABLESPACE", QStringLiteral("SELECT rowid - 1 AS \"TS#\", TABLESPACE_NAME AS NAME, CASE CONTENTS WHEN 'TEMPORARY' THEN 'NO' "
                                        "ELSE 'YES' END AS INCLUDED_IN_DATABASE_BACKUP, 'NO' AS BIGFILE, 'YES' AS FLASHBACK_ON, "
                                        "NULL AS ENCRYPT_IN_BACKUP, 0 AS CON_ID FROM SYS.STORAGE_TABLESPACES"));
    view("V$DBFILE", QStringLiteral("SELECT FILE_ID AS \"FILE#\", FILE_NAME AS NAME, 0 AS CON_ID FROM SYS.STORAGE_FILES WHERE TEMPORARY = 0"));
    // Every log switch so far, one row per sequence before the current one.
    view("V$LOG_HISTORY",
         QStringLiteral("WITH RECURSIVE seq (N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM seq "
                        "WHERE N + 1 < (SELECT max(\"SEQUENCE#\") FROM \"ORA$LOG\")) "
                        "SELECT N AS RECID, 1000000000 + N AS STAMP, 1 AS \"THREAD#\", N AS \"SEQUENCE#\", "
                        "1048000 + (N - 1) * 2500 AS \"FIRST_CHANGE#\", %1 AS FIRST_TIME, 1048000 + N * 2500 AS \"NEXT_CHANGE#\", "
                        "1 AS \"RESETLOGS_CHANGE#\", %1 AS RESETLOGS_TIME, 0 AS CON_ID FROM seq "
                        "WHERE (SELECT max(\"SEQUENCE#\") FROM \"ORA$LOG\") > 1")
             .arg(started));
    // The database runs without archiving: no archived logs.
    view("V$ARCHIVED_LOG",
         QStringLiteral("SELECT NULL AS RECID, NULL AS STAMP, NULL AS NAME, NULL AS DEST_ID, NULL AS \"THREAD#\", NULL AS \"SEQUENCE#\", "
                        "NULL AS \"RESETLOGS_CHANGE#\", NULL AS \"FIRST_CHANGE#\", NULL AS FIRST_TIME, NULL AS \"NEXT_CHANGE#\", "
                        "NULL AS NEXT_TIME, NULL AS BLOCKS, NULL AS BLOCK_SIZE, NULL AS ARCHIVED, NULL AS APPLIED, NULL AS DELETED, "
                        "NULL AS STATUS, NULL AS COMPLETION_TIME, NULL AS BACKUP_COUNT WHERE 0"));
    view("V$THREAD",
         QStringLiteral("SELECT 1 AS \"THREAD#\", 'OPEN' AS STATUS, 'PUBLIC' AS ENABLED, (SELECT count(*) FROM \"ORA$LOG\") AS GROUPS, "
                        "%1 AS INSTANCE, %2 AS OPEN_TIME, (SELECT \"GROUP#\" FROM \"ORA$LOG\" WHERE STATUS = 'CURRENT') AS \"CURRENT_GROUP#\", "
                        "(SELECT max(\"SEQUENCE#\") FROM \"ORA$LOG\") AS \"SEQUENCE#\", "
                        "(SELECT \"FIRST_CHANGE#\" FROM \"ORA$LOG\" WHERE STATUS = 'CURRENT') AS \"CHECKPOINT_CHANGE#\", "
                        "%2 AS CHECKPOINT_TIME, 0 AS CON_ID")
             .arg(literal(service.toLower()), started));
    view("V$PWFILE_USERS", QStringLiteral("SELECT 'SYS' AS USERNAME, 'TRUE' AS SYSDBA, 'TRUE' AS SYSOPER, 'FALSE' AS SYSASM, "
                                          "'FALSE' AS SYSBACKUP, 'FALSE' AS SYSDG, 'FALSE' AS SYSKM, 0 AS CON_ID"));
    return out;
}

std::vector<DictionaryView> dictionaryListing(const Connection& c, const std::vector<DictionaryView>& views)
{
    const bool dba = readsDictionary(c);
    QStringList rows;
    for (const char* own : {"DICTIONARY", "DICT"})
        rows << QStringLiteral("(%1, NULL)").arg(literal(QLatin1String(own)));
    QStringList names = perfViewNames();
    for (const DictionaryView& v : views) names << v.name;
    for (const QString& name : names)
        if ((dba || !dbaOnlyView(name)) && !name.startsWith(QStringLiteral("V_$"))) rows << QStringLiteral("(%1, NULL)").arg(literal(name));
    const QString body = QStringLiteral("SELECT column1 AS TABLE_NAME, column2 AS COMMENTS FROM (VALUES %1) ORDER BY 1").arg(rows.join(u','));
    return {{QStringLiteral("DICTIONARY"), body}, {QStringLiteral("DICT"), body}};
}

}  // namespace sirol::sim
