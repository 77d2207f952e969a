#include "sim/perf_views.h"

#include <map>
#include <variant>
#include <vector>

#include <QString>
#include <sqlite3.h>

#include "platform/clock.h"
#include "sim/dictionary.h"
#include "sim/perf_model.h"
#include "sim/row_table.h"
#include "sim/sql_trace.h"

namespace sirol::sim {

namespace {

using Cell = TableCell;
using Row = TableRow;
using Snapshot = PerfModel::Snapshot;

QString address(int sid, const char* kind) { return QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(sid * 4096 + 0x3A1000, 8, 16, QChar(u'0')).toUpper(); }
// The address of a session's server process, as v$process.addr shows it.
QString processAddress(int sid) { return QStringLiteral("%1").arg(sid * 8192 + 0x7B2000, 8, 16, QChar(u'0')).toUpper(); }
QString stamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

std::vector<Row> parameters(const Snapshot& s)
{
    std::vector<Row> out;
    std::int64_t num = 1;
    for (const auto& [name, value] : s.parameters) {
        const bool number = !value.isEmpty() && value.front().isDigit();
        out.push_back({num++, name, std::int64_t(number ? 3 : 2), value, value,
                       QString(name == u"shared_pool_size" || name == u"db_name" ? QStringLiteral("FALSE") : QStringLiteral("TRUE"))});
    }
    return out;
}

std::vector<Row> sgastat(const Snapshot& s)
{
    std::vector<Row> out;
    for (const SgaComponent& c : s.sga) out.push_back({c.pool.isEmpty() ? Cell{} : Cell{c.pool}, c.name, c.bytes});
    return out;
}

double ratio(std::int64_t hits, std::int64_t all) { return all == 0 ? 1.0 : static_cast<double>(hits) / static_cast<double>(all); }

std::vector<Row> librarycache(const Snapshot& s)
{
    std::vector<Row> out;
    for (const LibraryNamespace& n : s.library)
        out.push_back({n.name, n.gets, n.gethits, ratio(n.gethits, n.gets), n.pins, n.pinhits, ratio(n.pinhits, n.pins), n.reloads,
                       n.invalidations});
    return out;
}

std::vector<Row> rowcache(const Snapshot& s)
{
    std::vector<Row> out;
    for (const RowCacheEntry& e : s.rowcache)
        out.push_back({std::int64_t(e.number), QStringLiteral("PARENT"), e.parameter, e.count, e.count, e.gets, e.getmisses,
                       e.modifications});
    return out;
}

std::vector<Row> sysstat(const Snapshot& s)
{
    std::vector<Row> out;
    for (const SysStat& st : s.sysstat) out.push_back({std::int64_t(st.number), st.name, std::int64_t(st.statClass), st.value});
    return out;
}

// One session's statistics: what it counted itself, and for the figures
// nobody counts what follows from its work.
void sessionStats(const PerfSession& p, const std::vector<SysStat>& names, std::vector<Row>& out)
{
    std::map<QString, std::int64_t> own;
    for (const SysStat& st : names) {
        const auto it = p.stats.find(st.number);
        own[st.name] = it == p.stats.end() ? 0 : it->second;
    }
    const bool user = !p.username.isEmpty();
    const std::int64_t cursors = std::min<std::int64_t>(own[QStringLiteral("opened cursors cumulative")], 100);
    const std::int64_t pga = (user ? 1700000 : 3200000 + p.sid * 65536) + cursors * 16384;
    const std::int64_t uga = (user ? 900000 : 400000) + cursors * 8192;
    own[QStringLiteral("logons cumulative")] = user ? 1 : 0;
    own[QStringLiteral("logons current")] = user ? 1 : 0;
    own[QStringLiteral("opened cursors current")] = user ? 1 : 0;
    own[QStringLiteral("CPU used by this session")] +=
        (own[QStringLiteral("execute count")] + own[QStringLiteral("session logical reads")] / 20) / 10;
    own[QStringLiteral("session pga memory")] = pga;
    own[QStringLiteral("session pga memory max")] = pga + 131072;
    own[QStringLiteral("session uga memory")] = uga;
    own[QStringLiteral("session uga memory max")] = uga + 65536;
    for (const SysStat& st : names) out.push_back({std::int64_t(p.sid), std::int64_t(st.number), own[st.name], std::int64_t(0)});
}

std::vector<Row> mystat(const Snapshot& s)
{
    std::vector<Row> out;
    for (const PerfSession& p : s.sessions)
        if (p.sid == s.ownSid) sessionStats(p, s.sysstat, out);
    return out;
}

std::vector<Row> sesstat(const Snapshot& s)
{
    std::vector<Row> out;
    for (const PerfSession& p : s.sessions) sessionStats(p, s.sysstat, out);
    return out;
}

std::vector<Row> transactions(const Snapshot& s)
{
    std::vector<Row> out;
    for (const PerfSession& p : s.sessions) {
        if (!p.inTransaction) continue;
        out.push_back({address(p.sid, "T"), std::int64_t(1 + p.sid % 10), std::int64_t(p.sid % 48), std::int64_t(p.serial * 31 + 1000),
                       QStringLiteral("ACTIVE"), p.transactionStart.toString(QStringLiteral("MM/dd/yy HH:mm:ss")),
                       address(p.sid, ""), std::int64_t(1 + p.transactionRows / 20), p.transactionRows});
    }
    return out;
}

// What a session waits for now, as v$session and v$session_wait show it.
struct Wait {
    const char* event;
    const char* waitClass;
    const char* state;
};

Wait waitOf(const PerfSession& p, int ownSid)
{
    if (p.sid == ownSid) return {"SQL*Net message to client", "Network", "WAITED SHORT TIME"};
    if (p.background) {
        if (p.program.contains(QStringLiteral("PMON"))) return {"pmon timer", "Idle", "WAITING"};
        if (p.program.contains(QStringLiteral("SMON"))) return {"smon timer", "Idle", "WAITING"};
        return {"rdbms ipc message", "Idle", "WAITING"};
    }
    if (p.active) return {"db file sequential read", "User I/O", "WAITING"};
    return {"SQL*Net message from client", "Idle", "WAITING"};
}

// The hash value within a sql_id: its low 32 bits.
Cell hashOf(const QString& sqlId)
{
    if (sqlId.isEmpty()) return std::int64_t(0);
    static const QString alphabet = QStringLiteral("0123456789abcdfghjkmnpqrstuvwxyz");
    std::uint64_t n = 0;
    for (const QChar ch : sqlId) n = (n << 5) | static_cast<std::uint64_t>(std::max<qsizetype>(0, alphabet.indexOf(ch)));
    return static_cast<std::int64_t>(n & 0xFFFFFFFFu);
}

Cell textOrNull(const QString& s) { return s.isEmpty() ? Cell{} : Cell{s}; }

std::vector<Row> sessions(const Snapshot& s)
{
    std::vector<Row> out;
    const QDateTime now = clock().now();
    for (const PerfSession& p : s.sessions) {
        const bool active = p.background || p.active || p.sid == s.ownSid;
        const bool running = p.active || p.sid == s.ownSid;
        const Wait w = waitOf(p, s.ownSid);
        const QDateTime since = p.lastCall.isValid() ? p.lastCall : p.logonTime;
        const std::int64_t idle = running ? 0 : std::max<std::int64_t>(0, since.secsTo(now));
        const QString sqlId = running ? p.sqlId : QString();
        const QString prevSqlId = running ? p.prevSqlId : p.sqlId;
        out.push_back({address(p.sid, ""), std::int64_t(p.sid), std::int64_t(p.serial),
                       p.username.isEmpty() ? Cell{} : Cell{p.username}, std::int64_t(p.username.isEmpty() ? 0 : 5 + p.sid),
                       QString(p.killed ? QStringLiteral("KILLED") : active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")), p.osuser, p.machine, p.program,
                       QString(p.background ? QStringLiteral("BACKGROUND") : QStringLiteral("USER")), stamp(p.logonTime),
                       QString(p.sqlTrace ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")), processAddress(p.sid),
                       textOrNull(sqlId), textOrNull(prevSqlId), hashOf(sqlId), hashOf(prevSqlId),
                       QString(p.username.isEmpty() ? QStringLiteral("SYS") : p.username), std::int64_t(running ? 3 : 0),
                       QStringLiteral("DEDICATED"), QString::number(4000 + 17 * p.sid), QStringLiteral("pts/0"),
                       textOrNull(p.background ? QString() : p.program), QString(QLatin1String(w.event)),
                       QString(QLatin1String(w.waitClass)), QString(QLatin1String(w.state)), idle, std::int64_t(running ? -1 : 0), idle,
                       p.inTransaction ? Cell{address(p.sid, "T")} : Cell{}, QStringLiteral("SYS$USERS"), Cell{},
                       QStringLiteral("NO HOLDER"), Cell{}, std::int64_t(-1), Cell{}, Cell{}});
    }
    return out;
}

std::vector<Row> lockedTables(const Snapshot& s)
{
    std::vector<Row> out;
    for (const PerfSession& p : s.sessions)
        for (const QString& t : p.lockedTables) out.push_back({std::int64_t(p.sid), t.section(u'.', 0, 0), t.section(u'.', 1)});
    return out;
}

std::vector<Row> sqlArea(const Snapshot& s)
{
    std::vector<Row> out;
    out.reserve(s.sqlArea.size());
    for (const SqlAreaEntry& e : s.sqlArea) {
        const std::int64_t cpu = e.bufferGets * 12 + e.executions * 40;
        out.push_back({e.sqlId, std::int64_t(e.hashValue), QStringLiteral("%1").arg(e.hashValue, 16, 16, QChar(u'0')).toUpper(), e.text,
                       e.parsingUser, std::int64_t(e.commandType), e.executions, e.parseCalls, e.rowsProcessed, e.bufferGets, e.diskReads,
                       e.sharableMem, e.loads, e.firstLoad.toString(QStringLiteral("yyyy-MM-dd/HH:mm:ss")), stamp(e.lastActive), cpu,
                       cpu + e.diskReads * 900});
    }
    return out;
}

struct ViewDef {
    const char* name;
    const char* declaration;
    std::vector<Row> (*fill)(const Snapshot&);
    bool sqlArea = false;  // reads the shared pool's statements
    bool dbaOnly = false;
};

const ViewDef viewDefs[] = {
    {"V$PARAMETER", "CREATE TABLE x(NUM INTEGER, NAME VARCHAR2, TYPE INTEGER, VALUE VARCHAR2, DISPLAY_VALUE VARCHAR2, ISDEFAULT VARCHAR2)",
     parameters},
    {"V$SGASTAT", "CREATE TABLE x(POOL VARCHAR2, NAME VARCHAR2, BYTES INTEGER)", sgastat},
    {"V$LIBRARYCACHE",
     "CREATE TABLE x(NAMESPACE VARCHAR2, GETS INTEGER, GETHITS INTEGER, GETHITRATIO NUMBER, PINS INTEGER, PINHITS INTEGER, "
     "PINHITRATIO NUMBER, RELOADS INTEGER, INVALIDATIONS INTEGER)",
     librarycache},
    {"V$ROWCACHE",
     "CREATE TABLE x(\"CACHE#\" INTEGER, TYPE VARCHAR2, PARAMETER VARCHAR2, COUNT INTEGER, USAGE INTEGER, GETS INTEGER, "
     "GETMISSES INTEGER, MODIFICATIONS INTEGER)",
     rowcache},
    {"V$SYSSTAT", "CREATE TABLE x(\"STATISTIC#\" INTEGER, NAME VARCHAR2, CLASS INTEGER, VALUE INTEGER)", sysstat},
    {"V$MYSTAT", "CREATE TABLE x(SID INTEGER, \"STATISTIC#\" INTEGER, VALUE INTEGER, CON_ID INTEGER)", mystat},
    {"V$SESSTAT", "CREATE TABLE x(SID INTEGER, \"STATISTIC#\" INTEGER, VALUE INTEGER, CON_ID INTEGER)", sesstat},
    {"V$TRANSACTION",
     "CREATE TABLE x(ADDR VARCHAR2, XIDUSN INTEGER, XIDSLOT INTEGER, XIDSQN INTEGER, STATUS VARCHAR2, START_TIME VARCHAR2, "
     "SES_ADDR VARCHAR2, USED_UBLK INTEGER, USED_UREC INTEGER)",
     transactions},
    {"V$SESSION",
     "CREATE TABLE x(SADDR VARCHAR2, SID INTEGER, \"SERIAL#\" INTEGER, USERNAME VARCHAR2, \"USER#\" INTEGER, STATUS VARCHAR2, "
     "OSUSER VARCHAR2, MACHINE VARCHAR2, PROGRAM VARCHAR2, TYPE VARCHAR2, LOGON_TIME DATE, SQL_TRACE VARCHAR2, PADDR VARCHAR2, "
     "SQL_ID VARCHAR2, PREV_SQL_ID VARCHAR2, SQL_HASH_VALUE INTEGER, PREV_HASH_VALUE INTEGER, SCHEMANAME VARCHAR2, COMMAND INTEGER, "
     "SERVER VARCHAR2, PROCESS VARCHAR2, TERMINAL VARCHAR2, MODULE VARCHAR2, EVENT VARCHAR2, WAIT_CLASS VARCHAR2, STATE VARCHAR2, "
     "SECONDS_IN_WAIT INTEGER, WAIT_TIME INTEGER, LAST_CALL_ET INTEGER, TADDR VARCHAR2, SERVICE_NAME VARCHAR2, BLOCKING_SESSION INTEGER, "
     "BLOCKING_SESSION_STATUS VARCHAR2, LOCKWAIT VARCHAR2, \"ROW_WAIT_OBJ#\" INTEGER, ACTION VARCHAR2, CLIENT_INFO VARCHAR2)",
     sessions},
    // the shared pool's statements, which the v$sql views show
    {"ORA$SQLAREA",
     "CREATE TABLE x(SQL_ID VARCHAR2, HASH_VALUE INTEGER, ADDRESS VARCHAR2, SQL_FULLTEXT VARCHAR2, PARSING_SCHEMA_NAME VARCHAR2, "
     "COMMAND_TYPE INTEGER, EXECUTIONS INTEGER, PARSE_CALLS INTEGER, ROWS_PROCESSED INTEGER, BUFFER_GETS INTEGER, DISK_READS INTEGER, "
     "SHARABLE_MEM INTEGER, LOADS INTEGER, FIRST_LOAD_TIME VARCHAR2, LAST_ACTIVE_TIME DATE, CPU_TIME INTEGER, ELAPSED_TIME INTEGER)",
     sqlArea, true, true},
    // the tables each open transaction has changed, which the lock views show
    {"ORA$LOCKED_TABLES", "CREATE TABLE x(SID INTEGER, OWNER VARCHAR2, OBJECT_NAME VARCHAR2)", lockedTables, false, true},
};

class PerfTable : public RowTable {
public:
    PerfTable(std::shared_ptr<PerfModel> model, const ViewDef& def, int ownSid) : model_(std::move(model)), def_(def), ownSid_(ownSid)
    {
        scanCost_ = 100;
        scanRows_ = 30;
    }
    void rows(int, int, sqlite3_value**, std::vector<Row>& out) override
    {
        Snapshot s = model_->snapshot(ownSid_);
        if (def_.sqlArea) s.sqlArea = model_->sqlArea();
        out = def_.fill(s);
    }

private:
    std::shared_ptr<PerfModel> model_;
    const ViewDef& def_;
    int ownSid_;
};

}  // namespace

QStringList perfViewNames()
{
    QStringList out;
    for (const ViewDef& def : viewDefs)
        if (!def.dbaOnly) out << QString::fromLatin1(def.name);
    return out;
}

void registerPerfViews(sqlite3* db, std::shared_ptr<PerfModel> model, int ownSid, bool dba)
{
    registerTraceProcedures();
    for (const ViewDef& def : viewDefs) {
        if (!dba && (def.dbaOnly || dbaOnlyView(QString::fromLatin1(def.name)))) continue;
        registerRowTable(db, def.name, def.declaration, std::make_unique<PerfTable>(model, def, ownSid));
    }
}

}  // namespace sirol::sim
