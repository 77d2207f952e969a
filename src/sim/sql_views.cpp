// The v$sql and wait views as SQL over the performance model's own tables.
#include "sim/sql_views.h"

#include <QStringList>

#include "sim/dictionary.h"

namespace sirol::sim {

namespace {

// The columns v$sql and v$sqlarea share, over one row of the shared pool.
const char* const kSqlColumns =
    "substr(a.SQL_FULLTEXT, 1, 1000) AS SQL_TEXT, a.SQL_FULLTEXT, a.SQL_ID, a.SHARABLE_MEM, 0 AS PERSISTENT_MEM, "
    "a.SHARABLE_MEM / 2 AS RUNTIME_MEM, 0 AS SORTS, 1 AS LOADED_VERSIONS, 0 AS OPEN_VERSIONS, 0 AS USERS_OPENING, "
    "CASE a.COMMAND_TYPE WHEN 3 THEN a.EXECUTIONS + a.ROWS_PROCESSED / 15 ELSE 0 END AS FETCHES, a.EXECUTIONS, "
    "CASE a.COMMAND_TYPE WHEN 3 THEN a.EXECUTIONS ELSE 0 END AS END_OF_FETCH_COUNT, "
    "(SELECT count(*) FROM main.\"V$SESSION\" s WHERE s.SQL_ID = a.SQL_ID) AS USERS_EXECUTING, a.LOADS, a.FIRST_LOAD_TIME, "
    "0 AS INVALIDATIONS, a.PARSE_CALLS, a.DISK_READS, 0 AS DIRECT_WRITES, a.BUFFER_GETS, 0 AS APPLICATION_WAIT_TIME, "
    "0 AS CONCURRENCY_WAIT_TIME, 0 AS CLUSTER_WAIT_TIME, a.DISK_READS * 900 AS USER_IO_WAIT_TIME, 0 AS PLSQL_EXEC_TIME, "
    "0 AS JAVA_EXEC_TIME, a.ROWS_PROCESSED, a.COMMAND_TYPE, 'ALL_ROWS' AS OPTIMIZER_MODE, 1 + a.BUFFER_GETS / (a.EXECUTIONS + 1) "
    "AS OPTIMIZER_COST, u.USER_ID AS PARSING_USER_ID, u.USER_ID AS PARSING_SCHEMA_ID, a.PARSING_SCHEMA_NAME, 0 AS KEPT_VERSIONS, "
    "a.ADDRESS, a.HASH_VALUE, a.HASH_VALUE AS OLD_HASH_VALUE, CASE WHEN a.COMMAND_TYPE IN (2, 3, 6, 7) THEN a.HASH_VALUE / 7 "
    "ELSE 0 END AS PLAN_HASH_VALUE, 'SYS$USERS' AS SERVICE, NULL AS MODULE, NULL AS ACTION, a.CPU_TIME, a.ELAPSED_TIME, "
    "a.FIRST_LOAD_TIME AS LAST_LOAD_TIME, a.LAST_ACTIVE_TIME, 0 AS CON_ID";

// The waits the instance knows, with the statistic their counts follow
// (its value times the factor) and the time of one wait in microseconds.
struct EventDef {
    const char* name;
    const char* waitClass;
    int classNumber;
    const char* statistic;
    double factor;
    int micros;
    const char* p1;
    const char* p2;
    const char* p3;
};

const EventDef kEvents[] = {
    {"db file sequential read", "User I/O", 8, "physical reads", 0.7, 450, "file#", "block#", "blocks"},
    {"db file scattered read", "User I/O", 8, "physical reads", 0.04, 1900, "file#", "block#", "blocks"},
    {"direct path read", "User I/O", 8, "table scans (long tables)", 3.0, 2600, "file number", "first dba", "block cnt"},
    {"log file sync", "Commit", 5, "user commits", 1.0, 1200, "buffer#", "sync scn", ""},
    {"log file parallel write", "System I/O", 9, "redo entries", 0.05, 800, "files", "blocks", "requests"},
    {"db file parallel write", "System I/O", 9, "physical writes", 0.1, 1500, "requests", "interrupt", "timeout"},
    {"control file sequential read", "System I/O", 9, "user commits", 0.02, 300, "file#", "block#", "blocks"},
    {"log buffer space", "Configuration", 2, "redo log space requests", 1.0, 9000, "", "", ""},
    {"log file switch completion", "Configuration", 2, "redo log space requests", 0.1, 40000, "", "", ""},
    {"latch: shared pool", "Concurrency", 4, "parse count (hard)", 0.002, 700, "address", "number", "why"},
    {"library cache: mutex X", "Concurrency", 4, "parse count (hard)", 0.001, 300, "idn", "value", "where"},
    {"buffer busy waits", "Concurrency", 4, "db block changes", 0.00001, 1100, "file#", "block#", "class#"},
    {"enq: TX - row lock contention", "Application", 1, "user commits", 0.001, 250000, "name|mode", "usn<<16 | slot", "sequence"},
    {"SQL*Net message to client", "Network", 7, "user calls", 1.0, 2, "driver id", "#bytes", ""},
    {"SQL*Net more data to client", "Network", 7, "user calls", 0.05, 30, "driver id", "#bytes", ""},
    {"SQL*Net message from client", "Idle", 6, "user calls", 1.0, 60000, "driver id", "#bytes", ""},
    {"rdbms ipc message", "Idle", 6, "user commits", 0.5, 900000, "timeout", "", ""},
    {"pmon timer", "Idle", 6, "user commits", 0.01, 3000000, "duration", "", ""},
    {"smon timer", "Idle", 6, "user commits", 0.001, 300000000, "sleep time", "failed", ""},
};

QString literal(const char* s) { return u'\'' + QString::fromLatin1(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

// The event list as rows: EVENT#, NAME, WAIT_CLASS, WAIT_CLASS#, STATISTIC, FACTOR, MICROS, P1, P2, P3.
QString eventRows()
{
    QStringList rows;
    int number = 0;
    for (const EventDef& e : kEvents)
        rows << QStringLiteral("(%1, %2, %3, %4, %5, %6, %7, %8, %9, %10)")
                    .arg(number++)
                    .arg(literal(e.name), literal(e.waitClass))
                    .arg(e.classNumber)
                    .arg(literal(e.statistic))
                    .arg(e.factor, 0, 'g', 10)
                    .arg(e.micros)
                    .arg(literal(e.p1), literal(e.p2), literal(e.p3));
    return QStringLiteral("SELECT column1 AS \"EVENT#\", column2 AS NAME, column3 AS WAIT_CLASS, column4 AS \"WAIT_CLASS#\", "
                          "column5 AS STATISTIC, column6 AS FACTOR, column7 AS MICROS, column8 AS P1, column9 AS P2, column10 AS P3 "
                          "FROM (VALUES %1)")
        .arg(rows.join(QStringLiteral(", ")));
}

// Stable identifiers of an event and of its class, as Oracle numbers them.
const char* const kEventId = "(1000000 + 7919 * e.\"EVENT#\")";
const char* const kClassId = "(1893977000 + 17 * e.\"WAIT_CLASS#\")";

}  // namespace

std::vector<DictionaryView> sqlViews()
{
    std::vector<DictionaryView> out;
    auto view = [&](const char* name, const QString& body) {
        out.push_back({QLatin1String(name), body});
        out.push_back({QStringLiteral("V_$") + QLatin1String(name).mid(2), body});
    };
    const QString pool = QStringLiteral("FROM main.\"ORA$SQLAREA\" a LEFT JOIN SYS.USERS u ON u.USERNAME = a.PARSING_SCHEMA_NAME");
    view("V$SQL", QStringLiteral("SELECT %1, 0 AS CHILD_NUMBER, a.ADDRESS AS CHILD_ADDRESS, 'N' AS IS_OBSOLETE, 'Y' AS IS_SHAREABLE %2")
                      .arg(QLatin1String(kSqlColumns), pool));
    view("V$SQLAREA", QStringLiteral("SELECT %1, 1 AS VERSION_COUNT %2").arg(QLatin1String(kSqlColumns), pool));
    view("V$SQLSTATS", QStringLiteral("SELECT substr(a.SQL_FULLTEXT, 1, 1000) AS SQL_TEXT, a.SQL_FULLTEXT, a.SQL_ID, a.LAST_ACTIVE_TIME, "
                                      "CASE WHEN a.COMMAND_TYPE IN (2, 3, 6, 7) THEN a.HASH_VALUE / 7 ELSE 0 END AS PLAN_HASH_VALUE, "
                                      "a.PARSE_CALLS, a.DISK_READS, a.BUFFER_GETS, a.ROWS_PROCESSED, a.EXECUTIONS, a.LOADS, "
                                      "a.CPU_TIME, a.ELAPSED_TIME, a.SHARABLE_MEM, 0 AS CON_ID FROM main.\"ORA$SQLAREA\" a"));
    // The text in pieces of 64 characters, in order of PIECE.
    const QString pieces = QStringLiteral(
        "WITH RECURSIVE p (ADDRESS, HASH_VALUE, SQL_ID, COMMAND_TYPE, PIECE, REST) AS ("
        "SELECT ADDRESS, HASH_VALUE, SQL_ID, COMMAND_TYPE, 0, SQL_FULLTEXT FROM main.\"ORA$SQLAREA\" "
        "UNION ALL SELECT ADDRESS, HASH_VALUE, SQL_ID, COMMAND_TYPE, PIECE + 1, substr(REST, 65) FROM p WHERE length(REST) > 64) "
        "SELECT ADDRESS, HASH_VALUE, SQL_ID, COMMAND_TYPE, PIECE, %1 AS SQL_TEXT, 0 AS CON_ID FROM p");
    view("V$SQLTEXT", pieces.arg(QStringLiteral("replace(replace(substr(REST, 1, 64), char(10), ' '), char(9), ' ')")));
    view("V$SQLTEXT_WITH_NEWLINES", pieces.arg(QStringLiteral("substr(REST, 1, 64)")));

    const QString events = eventRows();
    view("V$EVENT_NAME", QStringLiteral("SELECT e.\"EVENT#\", %1 AS EVENT_ID, e.NAME, nullif(e.P1, '') AS PARAMETER1, "
                                        "nullif(e.P2, '') AS PARAMETER2, nullif(e.P3, '') AS PARAMETER3, %2 AS WAIT_CLASS_ID, "
                                        "e.\"WAIT_CLASS#\", e.WAIT_CLASS, 0 AS CON_ID FROM (%3) e")
                             .arg(QLatin1String(kEventId), QLatin1String(kClassId), events));
    // Counts follow the statistics they go with; times are counts by the time of one wait.
    view("V$SYSTEM_EVENT",
         QStringLiteral("SELECT NAME AS EVENT, TOTAL_WAITS, 0 AS TOTAL_TIMEOUTS, TIME_WAITED_MICRO / 10000 AS TIME_WAITED, "
                        "round(CAST(MICROS AS REAL) / 10000, 2) AS AVERAGE_WAIT, TIME_WAITED_MICRO, TOTAL_WAITS AS TOTAL_WAITS_FG, "
                        "0 AS TOTAL_TIMEOUTS_FG, TIME_WAITED_MICRO / 10000 AS TIME_WAITED_FG, "
                        "round(CAST(MICROS AS REAL) / 10000, 2) AS AVERAGE_WAIT_FG, TIME_WAITED_MICRO AS TIME_WAITED_MICRO_FG, "
                        "EVENT_ID, WAIT_CLASS_ID, \"WAIT_CLASS#\", WAIT_CLASS, 0 AS CON_ID FROM ("
                        "SELECT e.*, %1 AS EVENT_ID, %2 AS WAIT_CLASS_ID, 1 + CAST(s.VALUE * e.FACTOR AS INTEGER) AS TOTAL_WAITS, "
                        "(1 + CAST(s.VALUE * e.FACTOR AS INTEGER)) * e.MICROS AS TIME_WAITED_MICRO "
                        "FROM (%3) e LEFT JOIN main.\"V$SYSSTAT\" s ON s.NAME = e.STATISTIC)")
             .arg(QLatin1String(kEventId), QLatin1String(kClassId), events));
    view("V$SESSION_WAIT",
         QStringLiteral("SELECT s.SID, (s.SID * 131 + s.LAST_CALL_ET) % 65536 AS \"SEQ#\", s.EVENT, nullif(e.P1, '') AS P1TEXT, "
                        "CASE WHEN e.P1 LIKE 'file%' THEN 4 WHEN e.P1 = 'driver id' THEN 1413697536 ELSE 0 END AS P1, "
                        "nullif(e.P2, '') AS P2TEXT, CASE WHEN e.P2 LIKE 'block%' THEN 1000 + s.SID * 8 WHEN e.P2 = '#bytes' THEN 1 ELSE 0 END "
                        "AS P2, nullif(e.P3, '') AS P3TEXT, CASE WHEN e.P3 = 'blocks' THEN 1 ELSE 0 END AS P3, %1 AS WAIT_CLASS_ID, "
                        "e.\"WAIT_CLASS#\", s.WAIT_CLASS, s.WAIT_TIME, s.SECONDS_IN_WAIT, s.STATE, "
                        "CASE s.STATE WHEN 'WAITING' THEN s.SECONDS_IN_WAIT * 1000000 + e.MICROS / 2 ELSE e.MICROS END AS WAIT_TIME_MICRO, "
                        "-1 AS TIME_REMAINING_MICRO, CASE s.STATE WHEN 'WAITING' THEN 0 ELSE 120 END AS TIME_SINCE_LAST_WAIT_MICRO, "
                        "0 AS CON_ID FROM main.\"V$SESSION\" s LEFT JOIN (%2) e ON e.NAME = s.EVENT")
             .arg(QLatin1String(kClassId), events));
    return out;
}

}  // namespace sirol::sim
