#include "sim/perf_views.h"

#include <variant>
#include <vector>

#include <QString>
#include <sqlite3.h>

#include "sim/dictionary.h"
#include "sim/perf_model.h"
#include "sim/sql_trace.h"

namespace sirol::sim {

namespace {

using Cell = std::variant<std::monostate, std::int64_t, double, QString>;
using Row = std::vector<Cell>;
using Snapshot = PerfModel::Snapshot;

QString address(int sid, const char* kind) { return QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(sid * 4096 + 0x3A1000, 8, 16, QChar(u'0')).toUpper(); }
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
                       QString(active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")), p.osuser, p.machine, p.program,
                       QString(p.background ? QStringLiteral("BACKGROUND") : QStringLiteral("USER")), stamp(p.logonTime),
                       QString(p.sqlTrace ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED"))});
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
     "OSUSER VARCHAR2, MACHINE VARCHAR2, PROGRAM VARCHAR2, TYPE VARCHAR2, LOGON_TIME DATE, SQL_TRACE VARCHAR2)",
     sessions},
};

struct Module {
    std::shared_ptr<PerfModel> model;
    const ViewDef* def;
    int ownSid;
};

struct VTab {
    sqlite3_vtab base{};
    Module* module = nullptr;
};

struct VCursor {
    sqlite3_vtab_cursor base{};
    std::vector<Row> rows;
    size_t at = 0;
};

int xConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    auto* m = static_cast<Module*>(aux);
    const int rc = sqlite3_declare_vtab(db, m->def->declaration);
    if (rc != SQLITE_OK) return rc;
    auto* t = new VTab;
    t->module = m;
    *out = &t->base;
    return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab* t)
{
    delete reinterpret_cast<VTab*>(t);
    return SQLITE_OK;
}

int xBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    info->estimatedCost = 100;
    info->estimatedRows = 30;
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = &(new VCursor)->base;
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* c)
{
    delete reinterpret_cast<VCursor*>(c);
    return SQLITE_OK;
}

int xFilter(sqlite3_vtab_cursor* cur, int, const char*, int, sqlite3_value**)
{
    auto* c = reinterpret_cast<VCursor*>(cur);
    Module* m = reinterpret_cast<VTab*>(cur->pVtab)->module;
    c->rows = m->def->fill(m->model->snapshot(m->ownSid));
    c->at = 0;
    return SQLITE_OK;
}

int xNext(sqlite3_vtab_cursor* cur)
{
    ++reinterpret_cast<VCursor*>(cur)->at;
    return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor* cur)
{
    const auto* c = reinterpret_cast<VCursor*>(cur);
    return c->at >= c->rows.size();
}

int xColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i)
{
    const auto* c = reinterpret_cast<VCursor*>(cur);
    const Row& row = c->rows[c->at];
    if (i < 0 || static_cast<size_t>(i) >= row.size()) return SQLITE_OK;
    const Cell& cell = row[static_cast<size_t>(i)];
    if (const auto* n = std::get_if<std::int64_t>(&cell)) {
        sqlite3_result_int64(ctx, *n);
    } else if (const auto* d = std::get_if<double>(&cell)) {
        sqlite3_result_double(ctx, *d);
    } else if (const auto* s = std::get_if<QString>(&cell); s && !s->isEmpty()) {
        const QByteArray b = s->toUtf8();
        sqlite3_result_text(ctx, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    return SQLITE_OK;
}

int xRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid)
{
    *rowid = static_cast<sqlite3_int64>(reinterpret_cast<VCursor*>(cur)->at);
    return SQLITE_OK;
}

sqlite3_module makeModule()
{
    sqlite3_module m{};
    m.xCreate = nullptr;  // eponymous only
    m.xConnect = xConnect;
    m.xBestIndex = xBestIndex;
    m.xDisconnect = xDisconnect;
    m.xDestroy = xDisconnect;
    m.xOpen = xOpen;
    m.xClose = xClose;
    m.xFilter = xFilter;
    m.xNext = xNext;
    m.xEof = xEof;
    m.xColumn = xColumn;
    m.xRowid = xRowid;
    return m;
}

const sqlite3_module module = makeModule();

}  // namespace

void registerPerfViews(sqlite3* db, std::shared_ptr<PerfModel> model, int ownSid, bool dba)
{
    registerTraceProcedures();
    for (const ViewDef& def : viewDefs) {
        if (!dba && dbaOnlyView(QString::fromLatin1(def.name))) continue;
        sqlite3_create_module_v2(db, def.name, &module, new Module{model, &def, ownSid},
                                 [](void* p) { delete static_cast<Module*>(p); });
    }
}

}  // namespace sirol::sim
