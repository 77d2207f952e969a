// Views of the instance's settings and state, over its parameters, sessions and counters.
#include "sim/instance_views.h"

#include <QRegularExpression>

#include "sim/dictionary.h"
#include "sim/session.h"

namespace sirol::sim {

namespace {

QString literal(const QString& s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

// A number right-aligned in ten characters, as the limits of v$resource_limit read.
QString padded(const QString& expression) { return QStringLiteral("substr('          ' || (%1), -10, 10)").arg(expression); }

// An empty view with these columns.
QString none(const QStringList& columns)
{
    QStringList cells;
    for (const QString& c : columns) cells << QStringLiteral("NULL AS %1").arg(quotedName(c));
    return QStringLiteral("SELECT %1 WHERE 0").arg(cells.join(QStringLiteral(", ")));
}

}  // namespace

std::vector<DictionaryView> instanceViews(const Connection& c, const QString& service)
{
    std::vector<DictionaryView> out;
    auto view = [&](const QString& name, const QString& body) { out.push_back({name, body}); };
    const QString user = literal(c.user);
    const QString sysstat = QStringLiteral("main.\"V$SYSSTAT\"");
    auto stat = [&](const char* name) { return QStringLiteral("(SELECT VALUE FROM %1 WHERE NAME = '%2')").arg(sysstat, QLatin1String(name)); };

    // Parameters: those set in the server parameter file are the ones not at their defaults.
    view(QStringLiteral("V$SPPARAMETER"),
         QStringLiteral("SELECT '*' AS SID, NAME, CASE TYPE WHEN 1 THEN 'boolean' WHEN 3 THEN 'integer' ELSE 'string' END AS TYPE, "
                        "CASE ISDEFAULT WHEN 'FALSE' THEN VALUE END AS VALUE, CASE ISDEFAULT WHEN 'FALSE' THEN DISPLAY_VALUE END "
                        "AS DISPLAY_VALUE, CASE ISDEFAULT WHEN 'FALSE' THEN 'TRUE' ELSE 'FALSE' END AS ISSPECIFIED, "
                        "CASE ISDEFAULT WHEN 'FALSE' THEN 1 ELSE 0 END AS ORDINAL, NULL AS UPDATE_COMMENT, 0 AS CON_ID "
                        "FROM main.\"V$PARAMETER\""));
    view(QStringLiteral("V$SYSTEM_PARAMETER"), QStringLiteral("SELECT * FROM main.\"V$PARAMETER\""));
    const QString parameter = QStringLiteral("(SELECT VALUE FROM main.\"V$PARAMETER\" WHERE NAME = '%1')");
    view(QStringLiteral("V$RESOURCE_LIMIT"),
         QStringLiteral("SELECT RESOURCE_NAME, CURRENT_UTILIZATION, MAX_UTILIZATION, %1 AS INITIAL_ALLOCATION, %2 AS LIMIT_VALUE, "
                        "0 AS CON_ID FROM (SELECT 1 AS K, 'processes' AS RESOURCE_NAME, (SELECT count(*) FROM main.\"V$SESSION\") + 1 "
                        "AS CURRENT_UTILIZATION, (SELECT count(*) FROM main.\"V$SESSION\") + 5 AS MAX_UTILIZATION, %3 AS INITIAL, %3 AS LIMIT_ "
                        "UNION ALL SELECT 2, 'sessions', (SELECT count(*) FROM main.\"V$SESSION\"), (SELECT count(*) FROM main.\"V$SESSION\") + 4, "
                        "%4, %4 "
                        "UNION ALL SELECT 3, 'transactions', (SELECT count(*) FROM main.\"V$TRANSACTION\"), "
                        "(SELECT count(*) FROM main.\"V$TRANSACTION\") + 3, 187, 'UNLIMITED' "
                        "UNION ALL SELECT 4, 'dml_locks', (SELECT count(*) FROM main.\"ORA$LOCKED_TABLES\"), "
                        "(SELECT count(*) FROM main.\"ORA$LOCKED_TABLES\") + 6, 748, 'UNLIMITED' "
                        "UNION ALL SELECT 5, 'max_rollback_segments', 11, 11, 187, 65535 "
                        "UNION ALL SELECT 6, 'parallel_max_servers', 0, 0, 40, 32767) ORDER BY K")
             .arg(padded(QStringLiteral("INITIAL")), padded(QStringLiteral("LIMIT_")), parameter.arg(QStringLiteral("processes")),
                  parameter.arg(QStringLiteral("sessions"))));
    view(QStringLiteral("V$STATNAME"), QStringLiteral("SELECT \"STATISTIC#\", NAME, CLASS, 2263124246 + 7 * \"STATISTIC#\" AS STAT_ID, "
                                                      "NAME AS DISPLAY_NAME, 0 AS CON_ID FROM %1").arg(sysstat));
    view(QStringLiteral("V$SYS_TIME_MODEL"),
         QStringLiteral("SELECT 0 AS STAT_ID, 'DB time' AS STAT_NAME, %1 * 1500 AS VALUE, 0 AS CON_ID "
                        "UNION ALL SELECT 1, 'DB CPU', %1 * 900, 0 "
                        "UNION ALL SELECT 2, 'sql execute elapsed time', %2 * 1100, 0 "
                        "UNION ALL SELECT 3, 'parse time elapsed', %3 * 60, 0 "
                        "UNION ALL SELECT 4, 'hard parse elapsed time', %4 * 450, 0 "
                        "UNION ALL SELECT 5, 'PL/SQL execution elapsed time', %1 * 40, 0 "
                        "UNION ALL SELECT 6, 'background elapsed time', %5 * 30, 0 "
                        "UNION ALL SELECT 7, 'background cpu time', %5 * 12, 0")
             .arg(stat("user calls"), stat("execute count"), stat("parse count (total)"), stat("parse count (hard)"), stat("redo entries")));
    view(QStringLiteral("V$OSSTAT"),
         QStringLiteral("SELECT STAT_NAME, VALUE, OSSTAT_ID, NULL AS COMMENTS, CUMULATIVE, 0 AS CON_ID FROM ("
                        "SELECT 'NUM_CPUS' AS STAT_NAME, 4 AS VALUE, 0 AS OSSTAT_ID, 'NO' AS CUMULATIVE "
                        "UNION ALL SELECT 'IDLE_TIME', %1 / 2 + 9000000, 1, 'YES' UNION ALL SELECT 'BUSY_TIME', %1 / 10, 2, 'YES' "
                        "UNION ALL SELECT 'USER_TIME', %1 / 14, 3, 'YES' UNION ALL SELECT 'SYS_TIME', %1 / 35, 4, 'YES' "
                        "UNION ALL SELECT 'NUM_CPU_CORES', 4, 16, 'NO' UNION ALL SELECT 'NUM_CPU_SOCKETS', 1, 17, 'NO' "
                        "UNION ALL SELECT 'PHYSICAL_MEMORY_BYTES', 8589934592, 1008, 'NO' UNION ALL SELECT 'LOAD', 0.35, 15, 'NO')")
             .arg(stat("user calls")));
    view(QStringLiteral("V$BUFFER_POOL"),
         QStringLiteral("SELECT 3 AS ID, 'DEFAULT' AS NAME, 8192 AS BLOCK_SIZE, 'STATIC' AS RESIZE_STATE, VALUE / 1048576 AS CURRENT_SIZE, "
                        "VALUE / 8192 AS BUFFERS, VALUE / 1048576 AS TARGET_SIZE, VALUE / 8192 AS TARGET_BUFFERS, 0 AS PREV_SIZE, "
                        "0 AS PREV_BUFFERS, 0 AS LO_BNUM, VALUE / 8192 - 1 AS HI_BNUM, 3 AS LO_SETID, 3 AS HI_SETID, 1 AS SET_COUNT, "
                        "0 AS CON_ID FROM main.\"V$PARAMETER\" WHERE NAME = 'db_cache_size'"));
    view(QStringLiteral("V$LICENSE"),
         QStringLiteral("SELECT 0 AS SESSIONS_MAX, 0 AS SESSIONS_WARNING, n AS SESSIONS_CURRENT, n AS SESSIONS_HIGHWATER, 0 AS USERS_MAX, "
                        "4 AS CPU_COUNT_CURRENT, 4 AS CPU_CORE_COUNT_CURRENT, 1 AS CPU_SOCKET_COUNT_CURRENT, 4 AS CPU_COUNT_HIGHWATER, "
                        "4 AS CPU_CORE_COUNT_HIGHWATER, 1 AS CPU_SOCKET_COUNT_HIGHWATER, 0 AS CON_ID "
                        "FROM (SELECT count(*) AS n FROM main.\"V$SESSION\" WHERE TYPE = 'USER')"));

    // Backup and recovery: no file in backup mode, none to recover, no corruption, no recovery area.
    view(QStringLiteral("V$BACKUP"), QStringLiteral("SELECT FILE_ID AS \"FILE#\", 'NOT ACTIVE' AS STATUS, 0 AS \"CHANGE#\", NULL AS TIME, "
                                                    "0 AS CON_ID FROM SYS.STORAGE_FILES WHERE TEMPORARY = 0"));
    view(QStringLiteral("V$RECOVER_FILE"), none({"FILE#", "ONLINE", "ONLINE_STATUS", "ERROR", "CHANGE#", "TIME", "CON_ID"}));
    view(QStringLiteral("V$DATABASE_BLOCK_CORRUPTION"),
         none({"FILE#", "BLOCK#", "BLOCKS", "CORRUPTION_CHANGE#", "CORRUPTION_TYPE", "CON_ID"}));
    view(QStringLiteral("V$RECOVERY_FILE_DEST"),
         QStringLiteral("SELECT NULL AS NAME, 0 AS SPACE_LIMIT, 0 AS SPACE_USED, 0 AS SPACE_RECLAIMABLE, 0 AS NUMBER_OF_FILES, 0 AS CON_ID"));

    // Directories a new database has.
    const QString base = QStringLiteral("/u01/app/oracle");
    const QString db = QString(service).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")));
    QStringList dirs;
    for (const auto& [name, path] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("DATA_PUMP_DIR"), QStringLiteral("%1/admin/%2/dpdump/").arg(base, db)},
             {QStringLiteral("ORACLE_BASE"), base},
             {QStringLiteral("ORACLE_HOME"), base + QStringLiteral("/product/19.0.0/dbhome_1")},
             {QStringLiteral("OPATCH_LOG_DIR"), base + QStringLiteral("/product/19.0.0/dbhome_1/rdbms/log")},
             {QStringLiteral("XMLDIR"), base + QStringLiteral("/product/19.0.0/dbhome_1/rdbms/xml")}})
        dirs << QStringLiteral("SELECT 'SYS' AS OWNER, %1 AS DIRECTORY_NAME, %2 AS DIRECTORY_PATH, 0 AS ORIGIN_CON_ID")
                    .arg(literal(name), literal(path));
    view(QStringLiteral("DBA_DIRECTORIES"), dirs.join(QStringLiteral(" UNION ALL ")));

    // The LOB columns, each with its segment and index named as Oracle names them.
    const QString lobs = QStringLiteral(
        "SELECT c.OWNER, c.TABLE_NAME, c.COLUMN_NAME, 'SYS_LOB' || substr('0000000000' || o.OBJECT_ID, -10, 10) || 'C' || "
        "substr('00000' || c.COLUMN_ID, -5, 5) || '$$' AS SEGMENT_NAME, t.TABLESPACE_NAME, 'SYS_IL' || "
        "substr('0000000000' || o.OBJECT_ID, -10, 10) || 'C' || substr('00000' || c.COLUMN_ID, -5, 5) || '$$' AS INDEX_NAME, "
        "8192 AS CHUNK, NULL AS PCTVERSION, 900 AS RETENTION, NULL AS FREEPOOLS, 'NO' AS CACHE, 'YES' AS LOGGING, 'NO' AS ENCRYPT, "
        "'NO' AS COMPRESSION, 'NO' AS DEDUPLICATION, 'YES' AS IN_ROW, 'ENDIAN NEUTRAL' AS FORMAT, 'NO' AS PARTITIONED, "
        "'YES' AS SECUREFILE FROM ALL_TAB_COLUMNS c JOIN ALL_OBJECTS o ON o.OWNER = c.OWNER AND o.OBJECT_NAME = c.TABLE_NAME "
        "AND o.OBJECT_TYPE = 'TABLE' JOIN ALL_TABLES t ON t.OWNER = c.OWNER AND t.TABLE_NAME = c.TABLE_NAME "
        "WHERE c.DATA_TYPE IN ('CLOB', 'BLOB', 'NCLOB')");
    view(QStringLiteral("DBA_LOBS"), lobs);
    view(QStringLiteral("ALL_LOBS"), lobs);
    view(QStringLiteral("USER_LOBS"), QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, SEGMENT_NAME, TABLESPACE_NAME, INDEX_NAME, CHUNK, "
                                                     "PCTVERSION, RETENTION, FREEPOOLS, CACHE, LOGGING, ENCRYPT, COMPRESSION, "
                                                     "DEDUPLICATION, IN_ROW, FORMAT, PARTITIONED, SECUREFILE FROM (%1) WHERE OWNER = %2")
                                          .arg(lobs, user));

    // What the instance has none of, in each form.
    const std::pair<const char*, QStringList> empty[] = {
        {"DB_LINKS", {"OWNER", "DB_LINK", "USERNAME", "HOST", "CREATED"}},
        {"MVIEWS", {"OWNER", "MVIEW_NAME", "CONTAINER_NAME", "QUERY", "REFRESH_MODE", "REFRESH_METHOD", "LAST_REFRESH_DATE", "STALENESS"}},
        {"PART_TABLES", {"OWNER", "TABLE_NAME", "PARTITIONING_TYPE", "SUBPARTITIONING_TYPE", "PARTITION_COUNT", "DEF_TABLESPACE_NAME"}},
        {"TAB_PARTITIONS", {"TABLE_OWNER", "TABLE_NAME", "PARTITION_NAME", "HIGH_VALUE", "PARTITION_POSITION", "TABLESPACE_NAME", "NUM_ROWS"}},
        {"TAB_MODIFICATIONS", {"TABLE_OWNER", "TABLE_NAME", "PARTITION_NAME", "INSERTS", "UPDATES", "DELETES", "TIMESTAMP", "TRUNCATED"}},
    };
    for (const auto& [suffix, columns] : empty) {
        view(QStringLiteral("DBA_") + QLatin1String(suffix), none(columns));
        view(QStringLiteral("ALL_") + QLatin1String(suffix), none(columns));
        QStringList own = columns;
        own.removeFirst();  // the owner column, which USER_ leaves out
        view(QStringLiteral("USER_") + QLatin1String(suffix), none(own));
    }
    return out;
}

}  // namespace sirol::sim
