#include "sim/perf_views.h"

#include <variant>
#include <vector>

#include <QString>
#include <sqlite3.h>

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

std::vector<Row> sessions(const Snapshot& s)
{
    std::vector<Row> out;
    for (const PerfSession& p : s.sessions) {
        const bool active = p.background || p.active || p.sid == s.ownSid;
        out.push_back({address(p.sid, ""), std::int64_t(p.sid), std::int64_t(p.serial),
                       p.username.isEmpty() ? Cell{} : Cell{p.username}, std::int64_t(p.username.isEmpty() ? 0 : 5 + p.sid),
                       QString(p.killed ? QStringLiteral("KILLED") : active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")), p.osuser, p.machine, p.program,
                       QString(p.background ? QStringLiteral("BACKGROUND") : QStringLiteral("USER")), stamp(p.logonTime),
                       QString(p.sqlTrace ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")), processAddress(p.sid)});
    }
    return out;
}

struct ViewDef {
    const char* name;
    const char* declaration;
    std::vector<Row> (*fill)(const Snapshot&);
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
    {"V$TRANSACTION",
     "CREATE TABLE x(ADDR VARCHAR2, XIDUSN INTEGER, XIDSLOT INTEGER, XIDSQN INTEGER, STATUS VARCHAR2, START_TIME VARCHAR2, "
     "SES_ADDR VARCHAR2, USED_UBLK INTEGER, USED_UREC INTEGER)",
     transactions},
    {"V$SESSION",
     "CREATE TABLE x(SADDR VARCHAR2, SID INTEGER, \"SERIAL#\" INTEGER, USERNAME VARCHAR2, \"USER#\" INTEGER, STATUS VARCHAR2, "
     "OSUSER VARCHAR2, MACHINE VARCHAR2, PROGRAM VARCHAR2, TYPE VARCHAR2, LOGON_TIME DATE, SQL_TRACE VARCHAR2, PADDR VARCHAR2)",
     sessions},
};

class PerfTable : public RowTable {
public:
    PerfTable(std::shared_ptr<PerfModel> model, const ViewDef& def, int ownSid) : model_(std::move(model)), def_(def), ownSid_(ownSid)
    {
        scanCost_ = 100;
        scanRows_ = 30;
    }
    void rows(int, int, sqlite3_value**, std::vector<Row>& out) override { out = def_.fill(model_->snapshot(ownSid_)); }

private:
    std::shared_ptr<PerfModel> model_;
    const ViewDef& def_;
    int ownSid_;
};

}  // namespace

QStringList perfViewNames()
{
    QStringList out;
    for (const ViewDef& def : viewDefs) out << QString::fromLatin1(def.name);
    return out;
}

void registerPerfViews(sqlite3* db, std::shared_ptr<PerfModel> model, int ownSid, bool dba)
{
    registerTraceProcedures();
    for (const ViewDef& def : viewDefs) {
        if (!dba && dbaOnlyView(QString::fromLatin1(def.name))) continue;
        registerRowTable(db, def.name, def.declaration, std::make_unique<PerfTable>(model, def, ownSid));
    }
}

}  // namespace sirol::sim
