#include "sim/perf_model.h"

#include <algorithm>
#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/clock.h"
#include "sim/workload.h"

namespace sirol::sim {

namespace {

constexpr std::int64_t kDefaultPool = 48LL * 1024 * 1024;
constexpr int kFirstUserSid = 7;

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

std::map<QString, std::shared_ptr<PerfModel>>& registry()
{
    static std::map<QString, std::shared_ptr<PerfModel>> r;
    return r;
}

}  // namespace

std::shared_ptr<PerfModel> PerfModel::forFolder(const QString& folder, const PerfSettings& settings)
{
    const QString key = QFileInfo(folder).absoluteFilePath();
    const std::lock_guard lock(registryMutex());
    auto& slot = registry()[key];
    if (!slot) slot = std::make_shared<PerfModel>(key, settings);
    return slot;
}

PerfModel::PerfModel(QString folder, PerfSettings settings) : folder_(std::move(folder)), settings_(std::move(settings))
{
    poolBytes_ = settings_.sharedPoolParameter > 0 ? settings_.sharedPoolParameter : kDefaultPool;
    fixedBytes_ = poolBytes_ * 18 / 100;

    for (const char* n : {"SQL AREA", "TABLE/PROCEDURE", "BODY", "TRIGGER", "INDEX", "CLUSTER", "OBJECT", "PIPE"})
        library_.push_back({QString::fromLatin1(n)});
    // Counters as an instance that has run for a while has them, some past 2^31.
    ns("SQL AREA").pins = 3000000123LL;
    ns("SQL AREA").pinhits = 2994000000LL;
    ns("SQL AREA").reloads = 1800000;
    ns("SQL AREA").gets = 1200000000LL;
    ns("SQL AREA").gethits = 1190000000LL;
    ns("TABLE/PROCEDURE").pins = 800000000LL;
    ns("TABLE/PROCEDURE").pinhits = 799000000LL;
    ns("TABLE/PROCEDURE").reloads = 200000;
    ns("TABLE/PROCEDURE").gets = 400000000LL;
    ns("TABLE/PROCEDURE").gethits = 399500000LL;
    ns("BODY").pins = 5000000;
    ns("BODY").pinhits = 4999000;
    ns("TRIGGER").pins = 120000;
    ns("TRIGGER").pinhits = 119990;

    int number = 0;
    for (const char* p : {"dc_free_extents", "dc_used_extents", "dc_segments", "dc_tablespaces", "dc_tablespace_quotas",
                          "dc_files", "dc_users", "dc_rollback_segments", "dc_objects", "dc_object_ids", "dc_sequences",
                          "dc_histogram_defs", "dc_profiles"})
        rowcache_.push_back({number++, QString::fromLatin1(p)});
    cache("dc_objects").gets = 2500000000LL;
    cache("dc_objects").getmisses = 9000000;
    cache("dc_users").gets = 900000000LL;
    cache("dc_users").getmisses = 2000;
    cache("dc_tablespaces").gets = 300000000LL;
    cache("dc_tablespaces").getmisses = 40;
    cache("dc_segments").gets = 150000000LL;
    cache("dc_segments").getmisses = 400000;
    cache("dc_histogram_defs").gets = 70000000LL;
    cache("dc_histogram_defs").getmisses = 1500000;
    for (RowCacheEntry& e : rowcache_) e.count = 100 + e.number * 37;

    struct Def {
        int number;
        const char* name;
        int statClass;
        std::int64_t start;
    };
    static const Def defs[] = {
        {0, "logons cumulative", 1, 18234},
        {1, "logons current", 1, 0},
        {2, "opened cursors cumulative", 1, 90000000},
        {3, "opened cursors current", 1, 40},
        {4, "user commits", 1, 12500000},
        {5, "user rollbacks", 1, 30000},
        {6, "user calls", 1, 260000000},
        {7, "recursive calls", 1, 700000000},
        {9, "session logical reads", 1, 0},
        {12, "CPU used by this session", 1, 9200000},
        {20, "session uga memory", 1, 21000000},
        {21, "session uga memory max", 1, 38000000},
        {25, "session pga memory", 1, 52000000},
        {26, "session pga memory max", 1, 61000000},
        {38, "db block gets", 8, 1900000000LL},
        {39, "consistent gets", 8, 6100000000LL},
        {40, "physical reads", 8, 95000000},
        {41, "db block changes", 8, 2600000000LL},
        {44, "physical writes", 8, 21000000},
        {100, "redo entries", 2, 1300000000LL},
        {101, "redo size", 2, 410000000000LL},
        {103, "redo buffer allocation retries", 2, 52000},
        {107, "redo log space requests", 2, 1200},
        {130, "table scans (short tables)", 64, 8000000},
        {131, "table scans (long tables)", 64, 90000},
        {150, "table fetch by rowid", 64, 500000000},
        {170, "parse count (total)", 64, 95000000},
        {171, "parse count (hard)", 64, 4100000},
        {172, "execute count", 64, 300000000},
        {180, "sorts (memory)", 64, 7000000},
        {181, "sorts (disk)", 64, 320},
        {185, "bytes sent via SQL*Net to client", 1, 90000000000LL},
    };
    for (const Def& d : defs) sysstat_.push_back({d.number, QString::fromLatin1(d.name), d.statClass, d.start});
    stat("session logical reads").value = stat("db block gets").value + stat("consistent gets").value;

    // A shared pool about half full of statements cached before anyone looked.
    const std::int64_t warm = poolBytes_ * 30 / 100;
    for (std::size_t k = 1; k <= 64; ++k) cached_[k] = {warm / 64, useClock_++};
    cachedBytes_ = warm / 64 * 64;

    for (const char* p : {"PMON", "DBW0", "LGWR", "CKPT", "SMON", "RECO"}) {
        PerfSession& s = addSession(QString(), QStringLiteral("oracle@demo (%1)").arg(QLatin1String(p)), false);
        s.background = true;
    }
    if (settings_.workloadUsers.isEmpty()) settings_.workloadUsers << QStringLiteral("SCOTT");
    workload_ = std::make_unique<Workload>(*this);
}

PerfModel::~PerfModel() = default;

PerfSession* PerfModel::find(int sid)
{
    const auto it = sessions_.find(sid);
    return it == sessions_.end() ? nullptr : &it->second;
}

int PerfModel::freeSid() const
{
    int sid = 1;
    while (sessions_.count(sid)) ++sid;
    return sid;
}

PerfSession& PerfModel::addSession(const QString& user, const QString& program, bool simulated)
{
    int sid = freeSid();
    if (!user.isEmpty() && sid < kFirstUserSid) {
        sid = kFirstUserSid;
        while (sessions_.count(sid)) ++sid;
    }
    PerfSession s;
    s.sid = sid;
    long long& serial = serials_[sid];
    serial = serial == 0 ? 1 + (sid * 7) % 13 : serial + 1;
    s.serial = serial;
    s.username = user;
    s.program = program;
    s.simulated = simulated;
    s.osuser = user.isEmpty() ? QStringLiteral("oracle") : user.toLower();
    s.machine = QStringLiteral("demo");
    s.logonTime = clock().now();
    if (!user.isEmpty()) {
        ++stat("logons cumulative").value;
        ++stat("logons current").value;
    }
    return sessions_[sid] = s;
}

PerfSession PerfModel::openSession(const QString& user, const QString& program)
{
    const std::lock_guard lock(mutex_);
    advanceTo(clock().millis());
    return addSession(user, program, false);
}

void PerfModel::closeSession(int sid)
{
    const std::lock_guard lock(mutex_);
    PerfSession* s = find(sid);
    if (!s) return;
    if (s->sqlTrace) setSqlTrace(s->sid, s->serial, false);
    if (!s->username.isEmpty()) --stat("logons current").value;
    sessions_.erase(sid);
}

void PerfModel::beginCall(int sid)
{
    const std::lock_guard lock(mutex_);
    advanceTo(clock().millis());
    if (PerfSession* s = find(sid)) {
        s->active = true;
        s->lastCall = clock().now();
        count(s, "user calls");
    }
}

void PerfModel::endCall(int sid)
{
    const std::lock_guard lock(mutex_);
    if (PerfSession* s = find(sid)) s->active = false;
}

void PerfModel::advanceTo(std::int64_t millis)
{
    const std::lock_guard lock(mutex_);
    const std::int64_t second = millis / 1000;
    if (!lastMillis_) {
        lastMillis_ = millis;
        return;
    }
    std::int64_t from = *lastMillis_ / 1000;
    if (second <= from) return;
    from = std::max(from, second - 60);  // an idle hour is not replayed
    for (std::int64_t s = from + 1; s <= second; ++s) workload_->step(s);
    lastMillis_ = millis;
}

SysStat& PerfModel::stat(const char* name)
{
    const QLatin1String wanted(name);  // its length counted once, not per entry
    for (SysStat& s : sysstat_)
        if (s.name == wanted) return s;
    sysstat_.push_back({static_cast<int>(sysstat_.size()) + 200, QString::fromLatin1(name), 1, 0});
    return sysstat_.back();
}

LibraryNamespace& PerfModel::ns(const char* name)
{
    const QLatin1String wanted(name);
    for (LibraryNamespace& n : library_)
        if (n.name == wanted) return n;
    return library_.front();
}

RowCacheEntry& PerfModel::cache(const char* parameter)
{
    const QLatin1String wanted(parameter);
    for (RowCacheEntry& e : rowcache_)
        if (e.parameter == wanted) return e;
    return rowcache_.front();
}

void PerfModel::freeMemory(std::int64_t wanted)
{
    // Ages out the least recently used statements until the free share is back.
    std::vector<std::pair<std::uint64_t, std::size_t>> byAge;
    byAge.reserve(cached_.size());
    for (const auto& [hash, entry] : cached_) byAge.push_back({entry.second, hash});
    std::sort(byAge.begin(), byAge.end());
    const std::int64_t target = poolBytes_ * 22 / 100;
    for (const auto& [use, hash] : byAge) {
        if (poolBytes_ - fixedBytes_ - cachedBytes_ - wanted >= target) break;
        cachedBytes_ -= cached_[hash].first;
        cached_.erase(hash);
        sqlArea_.agedOut(hash);
        if (agedOut_.insert(hash).second) agedOrder_.push_back(hash);
        while (agedOrder_.size() > 20000) {
            agedOut_.erase(agedOrder_.front());
            agedOrder_.pop_front();
        }
    }
}

SqlAreaEntry* PerfModel::parse(const QString& text, std::int64_t bytes, int tables, PerfSession* by)
{
    const std::size_t hash = std::hash<QString>{}(text) | 0x100;  // clear of the warm-up entries
    LibraryNamespace& area = ns("SQL AREA");
    LibraryNamespace& objects = ns("TABLE/PROCEDURE");
    ++area.gets;
    ++area.pins;
    objects.gets += tables;
    objects.pins += tables;
    objects.pinhits += tables;
    count(by, "parse count (total)");
    count(by, "execute count");
    count(by, "opened cursors cumulative");
    cache("dc_users").gets += 1;
    cache("dc_objects").gets += tables;
    // The statement's own figures, and the session's current statement.
    const auto executed = [&](SqlAreaEntry* e) {
        if (!e) return e;
        ++e->executions;
        ++e->parseCalls;
        e->bufferGets += 3 + 4LL * tables;
        e->lastActive = clock().now();
        if (by) {
            by->prevSqlId = by->sqlId;
            by->sqlId = e->sqlId;
            by->sqlKey = hash;
        }
        return e;
    };
    const auto it = cached_.find(hash);
    if (it != cached_.end()) {
        ++area.gethits;
        ++area.pinhits;
        it->second.second = useClock_++;
        return executed(sqlArea_.find(hash));
    }
    // A hard parse: the text goes into the shared pool; one that was aged
    // out before comes back as a reload.
    count(by, "parse count (hard)");
    cache("dc_objects").getmisses += 1;
    if (agedOut_.erase(hash)) ++area.reloads;
    if (poolBytes_ - fixedBytes_ - cachedBytes_ - bytes < poolBytes_ * 4 / 100) freeMemory(bytes);
    cached_[hash] = {bytes, useClock_++};
    cachedBytes_ += bytes;
    SqlAreaEntry& e = sqlArea_.loaded(hash, text, by && !by->username.isEmpty() ? by->username : QStringLiteral("SYS"), bytes, clock().now());
    e.diskReads += 1 + tables;
    return executed(&e);
}

void PerfModel::count(PerfSession* by, const char* name, std::int64_t value)
{
    SysStat& s = stat(name);
    s.value += value;
    if (by) by->stats[s.number] += value;
}

void PerfModel::read(std::int64_t blocks, double missShare, PerfSession* by)
{
    if (blocks <= 0) return;
    count(by, "consistent gets", blocks);
    count(by, "session logical reads", blocks);
    missCarry_ += static_cast<double>(blocks) * std::clamp(missShare, 0.0, 1.0);
    const auto physical = static_cast<std::int64_t>(missCarry_);
    missCarry_ -= static_cast<double>(physical);
    count(by, "physical reads", std::min(physical, blocks));
}

void PerfModel::change(std::int64_t rows, double retryShare, PerfSession* by)
{
    if (rows <= 0) return;
    count(by, "db block gets", 2 * rows + 1);
    count(by, "session logical reads", 2 * rows + 1);
    count(by, "db block changes", 2 * rows);
    const std::int64_t entries = 2 * rows + 1;
    count(by, "redo entries", entries);
    count(by, "redo size", entries * 190);
    retryCarry_ += static_cast<double>(entries) * std::clamp(retryShare, 0.0, 1.0);
    const auto retries = static_cast<std::int64_t>(retryCarry_);
    retryCarry_ -= static_cast<double>(retries);
    stat("redo buffer allocation retries").value += std::min(retries, entries);
}

void PerfModel::trace(PerfSession& s, const QString& text)
{
    if (!s.sqlTrace || s.traceFile.isEmpty()) return;
    QFile f(s.traceFile);
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    const QByteArray sql = text.toUtf8();
    f.write(QStringLiteral("PARSING IN CURSOR len=%1 tim=%2\n").arg(sql.size()).arg(clock().now().toString(Qt::ISODate)).toUtf8());
    f.write(sql);
    f.write("\nEND OF STMT\n");
}

void PerfModel::statement(int sid, const QString& text)
{
    const std::lock_guard lock(mutex_);
    PerfSession* s = find(sid);
    parse(text, 1024 + 4 * text.size(), 1, s);
    read(3, 0.02, s);
    if (s) trace(*s, text);
}

// The rows of a session's last statement count in its shared pool entry.
void PerfModel::countRows(int sid, std::int64_t rows, std::int64_t gets)
{
    if (PerfSession* s = find(sid))
        if (SqlAreaEntry* e = s->sqlKey ? sqlArea_.find(s->sqlKey) : nullptr) {
            e->rowsProcessed += rows;
            e->bufferGets += gets;
        }
}

void PerfModel::rowsRead(int sid, std::int64_t rows)
{
    const std::lock_guard lock(mutex_);
    read((rows + 19) / 20, 0.02, find(sid));
    countRows(sid, rows, (rows + 19) / 20);
}

void PerfModel::rowsChanged(int sid, std::int64_t rows)
{
    const std::lock_guard lock(mutex_);
    change(rows, 0.0, find(sid));
    countRows(sid, rows, 2 * rows + 1);
    if (PerfSession* s = find(sid); s && s->inTransaction) s->transactionRows += rows;
}

void PerfModel::transaction(int sid, bool open, bool rolledBack)
{
    const std::lock_guard lock(mutex_);
    PerfSession* s = find(sid);
    if (!s || s->inTransaction == open) return;
    s->inTransaction = open;
    s->lockedTables.clear();
    if (open) {
        s->transactionStart = clock().now();
        s->transactionRows = 0;
    } else {
        count(s, rolledBack ? "user rollbacks" : "user commits");
    }
}

void PerfModel::endTransaction(int sid, bool rolledBack)
{
    const std::lock_guard lock(mutex_);
    PerfSession* s = find(sid);
    if (!s) return;
    if (s->inTransaction) transaction(sid, false, rolledBack);
    else count(s, rolledBack ? "user rollbacks" : "user commits");
}

void PerfModel::lockTable(int sid, const QString& owner, const QString& table)
{
    const std::lock_guard lock(mutex_);
    PerfSession* s = find(sid);
    const QString name = owner + u'.' + table;
    if (s && s->inTransaction && !owner.isEmpty() && !table.isEmpty() && !s->lockedTables.contains(name)) s->lockedTables << name;
}

PerfModel::Kill PerfModel::kill(long long sid, long long serial, int ownSid)
{
    const std::lock_guard lock(mutex_);
    PerfSession* s = sid > 0 && sid <= 1000000 ? find(static_cast<int>(sid)) : nullptr;
    if (!s || s->serial != serial) return Kill::NoSuchSession;
    if (s->background) return Kill::Background;
    if (s->sid == ownSid) return Kill::Own;
    if (s->simulated) {
        if (!s->username.isEmpty()) --stat("logons current").value;
        sessions_.erase(s->sid);
    } else {
        s->killed = true;
    }
    return Kill::Done;
}

bool PerfModel::killed(int sid)
{
    const std::lock_guard lock(mutex_);
    const PerfSession* s = find(sid);
    return s && s->killed;
}

bool PerfModel::setSqlTrace(long long sid, long long serial, bool on)
{
    const std::lock_guard lock(mutex_);
    PerfSession* s = sid > 0 && sid <= 1000000 ? find(static_cast<int>(sid)) : nullptr;
    if (!s || s->serial != serial) return false;
    if (on == s->sqlTrace) return true;
    const QString stamp = clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (on) {
        const QString dir = folder_ + QStringLiteral("/trace");
        QDir().mkpath(dir);
        s->traceFile = QStringLiteral("%1/%2_ora_%3_%4_%5.trc")
                           .arg(dir, settings_.instanceName.toLower())
                           .arg(s->sid)
                           .arg(s->serial)
                           .arg(++traceFiles_);
        QFile f(s->traceFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            f.write(QStringLiteral("Trace file %1\nDemo instance %2\n*** SESSION ID:(%3.%4) %5\n*** SQL TRACE ENABLED\n")
                        .arg(s->traceFile, settings_.instanceName)
                        .arg(s->sid)
                        .arg(s->serial)
                        .arg(stamp)
                        .toUtf8());
        s->sqlTrace = true;
    } else {
        QFile f(s->traceFile);
        if (f.open(QIODevice::Append | QIODevice::Text))
            f.write(QStringLiteral("*** %1 SQL TRACE DISABLED\n").arg(stamp).toUtf8());
        s->sqlTrace = false;
        s->traceFile.clear();
    }
    return true;
}

std::vector<SqlAreaEntry> PerfModel::sqlArea()
{
    const std::lock_guard lock(mutex_);
    return sqlArea_.entries();
}

PerfModel::Snapshot PerfModel::snapshot(int ownSid)
{
    const std::lock_guard lock(mutex_);
    Snapshot out;
    out.ownSid = ownSid;
    for (const auto& [sid, s] : sessions_) out.sessions.push_back(s);
    out.library = library_;
    out.rowcache = rowcache_;
    out.sysstat = sysstat_;
    std::sort(out.sysstat.begin(), out.sysstat.end(), [](const SysStat& a, const SysStat& b) { return a.number < b.number; });

    // The shared pool's parts add up to its size; free memory is the rest.
    const std::int64_t sqlArea = cachedBytes_ * 70 / 100;
    const std::int64_t library = cachedBytes_ - sqlArea;
    const std::int64_t misc = fixedBytes_ * 45 / 100, dictionary = fixedBytes_ * 35 / 100;
    const std::int64_t rowCache = fixedBytes_ - misc - dictionary;
    const QString shared = QStringLiteral("shared pool");
    out.sga = {{QString(), QStringLiteral("fixed_sga"), 1286144},
               {QString(), QStringLiteral("buffer_cache"), 100663296},
               {QString(), QStringLiteral("log_buffer"), 524288},
               {shared, QStringLiteral("miscellaneous"), misc},
               {shared, QStringLiteral("dictionary cache"), dictionary},
               {shared, QStringLiteral("row cache"), rowCache},
               {shared, QStringLiteral("library cache"), library},
               {shared, QStringLiteral("sql area"), sqlArea},
               {shared, QStringLiteral("free memory"), poolBytes_ - fixedBytes_ - cachedBytes_},
               {QStringLiteral("large pool"), QStringLiteral("free memory"), 4194304},
               {QStringLiteral("java pool"), QStringLiteral("free memory"), 8388608}};

    const bool automatic = settings_.sharedPoolParameter <= 0;
    out.parameters = {
        {QStringLiteral("processes"), QStringLiteral("150")},
        {QStringLiteral("sessions"), QStringLiteral("170")},
        {QStringLiteral("sga_target"), automatic ? QStringLiteral("209715200") : QStringLiteral("0")},
        {QStringLiteral("shared_pool_size"), QString::number(automatic ? 0 : poolBytes_)},
        {QStringLiteral("large_pool_size"), QStringLiteral("4194304")},
        {QStringLiteral("java_pool_size"), QStringLiteral("8388608")},
        {QStringLiteral("db_block_size"), QStringLiteral("8192")},
        {QStringLiteral("db_cache_size"), QStringLiteral("100663296")},
        {QStringLiteral("log_buffer"), QStringLiteral("524288")},
        {QStringLiteral("open_cursors"), QStringLiteral("300")},
        {QStringLiteral("db_name"), settings_.instanceName},
        {QStringLiteral("instance_name"), settings_.instanceName.toLower()},
        {QStringLiteral("compatible"), QStringLiteral("8.1.7")},
        {QStringLiteral("user_dump_dest"), folder_ + QStringLiteral("/trace")},
        {QStringLiteral("sql_trace"), QStringLiteral("FALSE")},
        {QStringLiteral("timed_statistics"), QStringLiteral("TRUE")},
    };
    return out;
}

}  // namespace sirol::sim
