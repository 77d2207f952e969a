#include "sim/storage_model.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include <QDateTime>
#include <QRegularExpression>

#include <sqlite3.h>

#include "common/db/error.h"
#include "platform/clock.h"
#include "sim/catalog.h"
#include "sim/procedures.h"
#include "sim/session.h"

namespace sirol::sim::storage {

using db::BoundParam;
using db::DbError;
using db::Value;

namespace {

// ---- tablespaces and files ---------------------------------------------

struct TablespaceDef {
    const char* name;
    const char* contents;
    const char* segmentSpace;
    const char* allocation;
};

const TablespaceDef kTablespaces[] = {
    {"SYSTEM", "PERMANENT", "MANUAL", "SYSTEM"},
    {"UNDOTBS1", "UNDO", "MANUAL", "SYSTEM"},
    {"TEMP", "TEMPORARY", "MANUAL", "UNIFORM"},
    {"USERS", "PERMANENT", "AUTO", "SYSTEM"},
    {"INDX", "PERMANENT", "MANUAL", "SYSTEM"},
};

struct FileDef {
    int id;
    const char* file;
    const char* tablespace;
    long long bytes;
    bool temporary;
};

// users02 is past 2 GiB, as data files of real instances often are.
const FileDef kFiles[] = {
    {1, "system01.dbf", "SYSTEM", 300LL * 1048576, false},
    {2, "undotbs01.dbf", "UNDOTBS1", 200LL * 1048576, false},
    {3, "users01.dbf", "USERS", 100LL * 1048576, false},
    {4, "users02.dbf", "USERS", 2560LL * 1048576, false},
    {5, "indx01.dbf", "INDX", 50LL * 1048576 + 512 * 1024, false},
    {1, "temp01.dbf", "TEMP", 64LL * 1048576, true},
};

// ---- committed changes, counted per table for the whole process ---------

struct Counts {
    long long deletes = 0;
    long long changes = 0;
};

struct Watch;

struct Store {
    std::mutex mutex;
    std::vector<const Watch*> watches;           // live sessions
    std::map<QString, long long> statements;     // by dictionary
    std::map<QString, Counts> tables;       // dictionary|OWNER|TABLE
    std::map<QString, long long> baseline;  // dictionary|OWNER|INDEX: table deletes at the last rebuild
};

Store& store()
{
    // Never destroyed: sessions still open at exit leave through it.
    static Store* s = new Store;
    return *s;
}

QString tableKey(const Connection& c, const QString& owner, const QString& table)
{
    return c.dictionaryFile + u'|' + owner + u'|' + table.toUpper();
}

struct Watch {
    Connection* c = nullptr;
    std::map<QString, Counts> pending;
    // The table the last change was to: a statement changes its rows one
    // after another, each counted without working out the table's key again.
    std::string lastDatabase, lastTable;
    Counts* last = nullptr;  // null: the last change was not counted (SYS, temp) or none yet
    bool lastKnown = false;
    ~Watch()
    {
        Store& s = store();
        const std::lock_guard lock(s.mutex);
        s.watches.erase(std::remove(s.watches.begin(), s.watches.end(), this), s.watches.end());
    }
};

void onChange(void* p, int op, const char* database, const char* table, sqlite3_int64)
{
    auto* w = static_cast<Watch*>(p);
    if (!w->lastKnown || w->lastDatabase != database || w->lastTable != table) {
        w->lastDatabase = database;
        w->lastTable = table;
        w->lastKnown = true;
        const QString db = QString::fromUtf8(database);
        w->last = db.compare(QStringLiteral("SYS"), Qt::CaseInsensitive) == 0 || db == u"temp"
                      ? nullptr
                      : &w->pending[tableKey(*w->c, w->c->ownerOf(db), QString::fromUtf8(table))];
    }
    if (!w->last) return;
    ++w->last->changes;
    if (op == SQLITE_DELETE) ++w->last->deletes;
}

void forgetPending(Watch& w)
{
    w.pending.clear();
    w.last = nullptr;
    w.lastKnown = false;
}

int onCommit(void* p)
{
    auto* w = static_cast<Watch*>(p);
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    for (const auto& [key, n] : w->pending) {
        s.tables[key].deletes += n.deletes;
        s.tables[key].changes += n.changes;
    }
    forgetPending(*w);
    return 0;
}

void onRollback(void* p) { forgetPending(*static_cast<Watch*>(p)); }

long long tableDeletes(const Connection& c, const QString& owner, const QString& table)
{
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    const auto it = s.tables.find(tableKey(c, owner, table));
    return it == s.tables.end() ? 0 : it->second.deletes;
}

long long& baselineOf(const Connection& c, const QString& owner, const QString& index)
{
    return store().baseline[tableKey(c, owner, index)];
}

void resetDeleted(const Connection& c, const Segment& s)
{
    const long long deletes = tableDeletes(c, s.owner, s.table);
    Store& st = store();
    const std::lock_guard lock(st.mutex);
    baselineOf(c, s.owner, s.name) = deletes;
}

// ---- segments -------------------------------------------------------------

long long blocksFor(long long bytes) { return (bytes + kBlockBytes - 1) / kBlockBytes; }

QString defaultTablespace(const QString& owner)
{
    return owner == u"SYSTEM" || owner == u"SYS" ? QStringLiteral("SYSTEM") : QStringLiteral("USERS");
}

QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

struct State {
    QString tablespace;
    long long allocated = 0;  // 0: the first extent
};

void placeExtents(Segment& s, long long allocatedState)
{
    const long long first = allocatedState > 0 ? allocatedState : kExtentBlocks;
    s.allocated = first;
    if (s.hwm > first) s.allocated += kExtentBlocks * ((s.hwm - first + kExtentBlocks - 1) / kExtentBlocks);
    s.extents.clear();
    for (long long left = s.allocated; left > 0; left -= kExtentBlocks)
        s.extents.push_back(Extent{0, 0, std::min(left, kExtentBlocks)});
}

// Rollback and undo segments of the undo tablespace, and SYSTEM's own.
struct UndoDef {
    const char* name;
    const char* tablespace;
    const char* type;
    long long blocks;
    bool online;
};
const UndoDef kUndo[] = {
    {"SYSTEM", "SYSTEM", "ROLLBACK", 48, true},
    {"_SYSSMU1$", "UNDOTBS1", "TYPE2 UNDO", 32, true},
    {"_SYSSMU2$", "UNDOTBS1", "TYPE2 UNDO", 24, true},
    {"_SYSSMU3$", "UNDOTBS1", "TYPE2 UNDO", 16, true},
    {"_SYSSMU4$", "UNDOTBS1", "TYPE2 UNDO", 16, false},
};

struct FileRow {
    int id;
    QString tablespace;
    long long blocks;
};

std::vector<FileRow> dataFiles(Connection& c)
{
    std::vector<FileRow> out;
    for (const QStringList& r : c.catalog->query(QStringLiteral("SELECT FILE_ID, TABLESPACE_NAME, BYTES FROM SYS.STORAGE_FILES WHERE TEMPORARY = 0 ORDER BY FILE_ID")))
        out.push_back(FileRow{r[0].toInt(), r[1], r[2].toLongLong() / kBlockBytes});
    return out;
}

// Puts every segment's extents into its tablespace's files: segments in
// name order, dealt out over the files in turn, each file filled upwards.
void layOut(Connection& c, std::vector<Segment>& all)
{
    const std::vector<FileRow> files = dataFiles(c);
    std::map<QString, std::vector<size_t>> byTablespace;
    for (size_t i = 0; i < files.size(); ++i) byTablespace[files[i].tablespace].push_back(i);
    std::vector<long long> next(files.size(), 1);
    std::map<QString, size_t> turn;
    std::stable_sort(all.begin(), all.end(), [](const Segment& a, const Segment& b) {
        return std::tie(a.owner, a.name, a.type) < std::tie(b.owner, b.name, b.type);
    });
    for (Segment& s : all) {
        const auto it = byTablespace.find(s.tablespace);
        if (it == byTablespace.end() || it->second.empty()) continue;
        const std::vector<size_t>& own = it->second;
        size_t k = turn[s.tablespace]++ % own.size();
        for (Extent& e : s.extents) {
            // An extent that does not fit goes to the next file with room.
            for (size_t tries = 0; tries < own.size() && next[own[k]] + e.blocks - 1 > files[own[k]].blocks; ++tries)
                k = (k + 1) % own.size();
            e.fileId = files[own[k]].id;
            e.blockId = next[own[k]];
            next[own[k]] += e.blocks;
        }
    }
}

Segment makeSegment(const QString& owner, const QString& name, const QString& type, const QString& tablespace)
{
    Segment s;
    s.owner = owner;
    s.name = name;
    s.type = type;
    s.tablespace = tablespace;
    return s;
}

std::map<QString, State> states(Connection& c)
{
    std::map<QString, State> out;
    for (const QStringList& r : c.catalog->query(
             QStringLiteral("SELECT OWNER, SEGMENT_NAME, SEGMENT_TYPE, TABLESPACE_NAME, ALLOCATED FROM SYS.STORAGE_SEGMENTS")))
        out[r[0] + u'|' + r[1] + u'|' + r[2]] = State{r[3], r[4].toLongLong()};
    return out;
}

std::vector<Segment> build(Connection& c)
{
    std::vector<Segment> all;
    const std::map<QString, State> saved = states(c);
    auto stateOf = [&](const Segment& s) {
        const auto it = saved.find(s.owner + u'|' + s.name + u'|' + s.type);
        return it == saved.end() ? State{} : it->second;
    };
    // A segment without a place of its own is in its owner's default tablespace.
    std::map<QString, QString> defaults;
    for (const QStringList& r : c.catalog->query(QStringLiteral("SELECT USERNAME, DEFAULT_TABLESPACE FROM SYS.ACCOUNTS")))
        defaults[r[0]] = r[1];
    auto defaultOf = [&](const QString& owner) {
        const auto it = defaults.find(owner);
        return it == defaults.end() || it->second.isEmpty() ? defaultTablespace(owner) : it->second;
    };
    for (const SchemaRef& ref : c.catalog->schemas()) {
        SchemaCatalog* sc = c.catalog->byOwner(ref.owner);
        if (!sc) continue;
        c.catalog->readIndexes(*sc);
        std::map<QString, QStringList> pages;  // by lower-case b-tree name
        for (const QStringList& r : c.catalog->query(
                 QStringLiteral("SELECT name, sum(pgsize), sum(ncell), sum(payload), sum(CASE WHEN pagetype = 'internal' THEN pgsize ELSE 0 END), "
                                "max(length(path) - length(replace(path, '/', ''))) FROM dbstat(?) GROUP BY name"),
                 {ref.database}))
            pages[r[0].toLower()] = r;
        auto fill = [&](Segment& s) {
            const QStringList p = pages[s.sqliteName.toLower()];
            if (!p.isEmpty()) {
                s.pageBytes = p[1].toLongLong();
                s.entries = p[2].toLongLong();
                s.payload = p[3].toLongLong();
                s.branchBytes = p[4].toLongLong();
                s.depth = std::max(1, p[5].toInt());
            }
        };
        for (const QString& object : sc->objects) {
            if (sc->isView.value(object)) continue;
            Segment s = makeSegment(ref.owner, object.toUpper(), QStringLiteral("TABLE"), defaultOf(ref.owner));
            s.table = s.name;
            s.database = ref.database;
            s.sqliteName = object;
            fill(s);
            s.hwm = 1 + s.liveBlocks();
            const State st = stateOf(s);
            if (!st.tablespace.isEmpty()) s.tablespace = st.tablespace;
            placeExtents(s, st.allocated);
            all.push_back(std::move(s));
        }
        for (const CatalogIndex& i : sc->indexes) {
            Segment s = makeSegment(ref.owner, i.oracleName, QStringLiteral("INDEX"), defaultOf(ref.owner));
            s.table = i.table.toUpper();
            s.database = ref.database;
            s.sqliteName = i.name;
            fill(s);
            {
                const long long deletes = tableDeletes(c, s.owner, s.table);
                Store& st = store();
                const std::lock_guard lock(st.mutex);
                s.deleted = std::max(0LL, deletes - baselineOf(c, s.owner, s.name));
            }
            s.hwm = 1 + s.liveBlocks() + s.deletedBlocks();
            const State st = stateOf(s);
            if (!st.tablespace.isEmpty()) s.tablespace = st.tablespace;
            placeExtents(s, st.allocated);
            all.push_back(std::move(s));
        }
    }
    for (const UndoDef& u : kUndo) {
        Segment s = makeSegment(QStringLiteral("SYS"), QString::fromLatin1(u.name), QString::fromLatin1(u.type), QString::fromLatin1(u.tablespace));
        s.hwm = u.blocks;
        placeExtents(s, u.blocks);
        all.push_back(std::move(s));
    }
    layOut(c, all);
    return all;
}

// ---- statements -----------------------------------------------------------

const QString kName = QStringLiteral(R"re((?:"((?:[^"]|"")+)"|([A-Za-z][A-Za-z0-9_$#]*)))re");

QString nameFrom(const QRegularExpressionMatch& m, int quotedGroup)
{
    if (m.hasCaptured(quotedGroup) && !m.captured(quotedGroup).isNull())
        return m.captured(quotedGroup).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return m.captured(quotedGroup + 1).toUpper();
}

// The index a maintenance statement names, with Oracle's errors for one the
// login may not touch.
Segment indexFor(Connection& c, const QString& owner, const QString& name)
{
    const std::optional<Segment> s = findSegment(c, owner, name, QStringLiteral("INDEX"));
    if (!s) throw DbError::ora(1418, QStringLiteral("specified index does not exist"));
    if (owner != c.user && !c.dba) throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
    return *s;
}

void saveState(Connection& c, const Segment& s, long long allocated)
{
    c.catalog->query(QStringLiteral("INSERT INTO SYS.STORAGE_SEGMENTS (OWNER, SEGMENT_NAME, SEGMENT_TYPE, TABLESPACE_NAME, ALLOCATED) "
                                    "VALUES (?, ?, ?, ?, ?) ON CONFLICT (OWNER, SEGMENT_NAME, SEGMENT_TYPE) DO UPDATE SET "
                                    "ALLOCATED = excluded.ALLOCATED"),
                     {s.owner, s.name, s.type, s.tablespace, QString::number(allocated)});
}

void validateStructure(Connection& c, const Segment& s)
{
    const long long lfRows = s.entries + s.deleted;
    const long long entry = s.entryBytes();
    const long long brBlks = s.depth > 1 ? std::max(1LL, blocksFor(s.branchBytes)) : 0;
    const long long lfBlks = std::max(1LL, s.liveBlocks() + s.deletedBlocks() - brBlks);
    const long long brRows = brBlks > 0 ? lfBlks - 1 : 0;
    const long long lfBlkLen = 7996, brBlkLen = 8028;
    long long distinct = 0, mostRepeated = 0;
    SchemaCatalog* sc = c.catalog->byOwner(s.owner);
    if (sc) {
        for (CatalogIndex& i : sc->indexes) {
            if (i.oracleName != s.name) continue;
            QStringList cols;
            for (const QString& col : c.catalog->indexColumns(*sc, i)) cols << quoted(col);
            if (cols.isEmpty()) break;
            const auto r = c.catalog->query(QStringLiteral("SELECT count(*), coalesce(max(n), 0) FROM (SELECT count(*) AS n FROM %1.%2 GROUP BY %3)")
                                                .arg(quoted(s.database), quoted(i.table), cols.join(u',')));
            if (!r.empty()) {
                distinct = r[0][0].toLongLong();
                mostRepeated = r[0][1].toLongLong();
            }
            break;
        }
    }
    const long long btree = lfBlks * lfBlkLen + brBlks * brBlkLen;
    const long long used = lfRows * entry + brRows * entry;
    const QStringList values = {
        QString::number(s.depth), QString::number(s.allocated), s.name, QString::number(lfRows), QString::number(lfBlks),
        QString::number(lfRows * entry), QString::number(lfBlkLen), QString::number(brRows), QString::number(brBlks),
        QString::number(brRows * entry), QString::number(brBlkLen), QString::number(s.deleted), QString::number(s.deleted * entry),
        QString::number(distinct), QString::number(mostRepeated), QString::number(btree), QString::number(used),
        QString::number(btree > 0 ? (100 * used + btree / 2) / btree : 0),
        QString::number(distinct > 0 ? s.entries / distinct : 0),
        QString::number(s.depth + (distinct > 0 ? (s.entries / distinct + 1) / 2 : 0))};
    c.catalog->query(QStringLiteral("DELETE FROM temp.INDEX_STATS"));
    c.catalog->query(QStringLiteral("INSERT INTO temp.INDEX_STATS (HEIGHT, BLOCKS, NAME, LF_ROWS, LF_BLKS, LF_ROWS_LEN, LF_BLK_LEN, "
                                    "BR_ROWS, BR_BLKS, BR_ROWS_LEN, BR_BLK_LEN, DEL_LF_ROWS, DEL_LF_ROWS_LEN, DISTINCT_KEYS, "
                                    "MOST_REPEATED_KEY, BTREE_SPACE, USED_SPACE, PCT_USED, ROWS_PER_KEY, BLKS_GETS_PER_ACCESS, "
                                    "PRE_ROWS, PRE_ROWS_LEN, OPT_CMPR_COUNT, OPT_CMPR_PCTSAVE) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0)"),
                     values);
}

// ---- dbms_space -----------------------------------------------------------

[[noreturn]] void wrongArguments(const char* procedure)
{
    const QString at = QStringLiteral("ORA-06550: line 1, column 7:\n");
    throw DbError(at + QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'\n").arg(QLatin1String(procedure)) + at
                      + QStringLiteral("PL/SQL: Statement ignored"),
                  6550);
}

Connection& connectionOf(ProcedureContext& ctx)
{
    auto* s = dynamic_cast<SimSession*>(&ctx);
    if (!s) throw DbError::ora(600, QStringLiteral("internal error code, arguments: [dbms_space]"));
    return s->simConnection();
}

// The segment a dbms_space call names, with the package's errors.
Segment spaceSegment(ProcedureContext& ctx, std::vector<BoundParam>& args)
{
    Connection& c = connectionOf(ctx);
    const QString owner = args[0].value.toString(), name = args[1].value.toString();
    const QString type = args[2].value.toString().trimmed().toUpper();
    if (type != u"INDEX" && type != u"TABLE") throw DbError::ora(942, QStringLiteral("table or view does not exist"));
    const std::optional<Segment> s = findSegment(c, owner, name, type);
    if (!s) throw DbError::ora(942, QStringLiteral("table or view does not exist"));
    if (owner != c.user && !c.dba) throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
    return *s;
}

QString segmentSpace(Connection& c, const QString& tablespace)
{
    const auto r = c.catalog->query(QStringLiteral("SELECT SEGMENT_SPACE_MANAGEMENT FROM SYS.STORAGE_TABLESPACES WHERE TABLESPACE_NAME = ?"),
                                    {tablespace});
    return r.empty() ? QStringLiteral("MANUAL") : r[0][0];
}

void put(BoundParam& p, long long v) { p.value = Value::number(v); }

void unusedSpace(ProcedureContext& ctx, std::vector<BoundParam>& args)
{
    if (args.size() != 10 && args.size() != 11) wrongArguments("UNUSED_SPACE");
    const Segment s = spaceSegment(ctx, args);
    put(args[3], s.allocated);
    put(args[4], s.allocated * kBlockBytes);
    put(args[5], s.unusedBlocks());
    put(args[6], s.unusedBlocks() * kBlockBytes);
    // The extent holding the last used block, and that block's place in it.
    long long below = 0;
    for (const Extent& e : s.extents) {
        if (below + e.blocks >= s.hwm) {
            put(args[7], e.fileId);
            put(args[8], e.blockId);
            put(args[9], s.hwm - below);
            return;
        }
        below += e.blocks;
    }
}

void freeBlocks(ProcedureContext& ctx, std::vector<BoundParam>& args)
{
    if (args.size() < 5 || args.size() > 7) wrongArguments("FREE_BLOCKS");
    const Segment s = spaceSegment(ctx, args);
    if (segmentSpace(connectionOf(ctx), s.tablespace) == u"AUTO")
        throw DbError::ora(10618, QStringLiteral("Operation not allowed on this segment"));
    // Blocks emptied by deleted entries are back on the free list.
    put(args[4], s.deletedBlocks());
}

void spaceUsage(ProcedureContext& ctx, std::vector<BoundParam>& args)
{
    if (args.size() != 15 && args.size() != 16) wrongArguments("SPACE_USAGE");
    const Segment s = spaceSegment(ctx, args);
    if (segmentSpace(connectionOf(ctx), s.tablespace) != u"AUTO")
        throw DbError::ora(10614, QStringLiteral("Operation not allowed on this segment"));
    long long fs[4] = {0, 0, 0, 0};
    long long full = std::max(0LL, s.liveBlocks() - 1);
    if (s.type == u"INDEX") {
        // An index block holds entries (full) or is free for reuse (FS2).
        full = s.liveBlocks();
        fs[1] = s.deletedBlocks();
    } else if (s.liveBlocks() > 0) {
        // The last block of the live entries is the one left part empty.
        const long long inLast = s.pageBytes - (s.liveBlocks() - 1) * kBlockBytes;
        const double free = 1.0 - static_cast<double>(inLast) / static_cast<double>(kBlockBytes);
        if (free <= 0.0) ++full;
        else ++fs[std::min(3, static_cast<int>(free * 4.0))];
    }
    put(args[3], 0);
    put(args[4], 0);
    for (int k = 0; k < 4; ++k) {
        put(args[static_cast<size_t>(5 + 2 * k)], fs[k]);
        put(args[static_cast<size_t>(6 + 2 * k)], fs[k] * kBlockBytes);
    }
    put(args[13], full);
    put(args[14], full * kBlockBytes);
}

}  // namespace

long long Segment::liveBlocks() const { return blocksFor(pageBytes); }

long long Segment::entryBytes() const
{
    // Key and rowid, plus the two bytes of an entry's header.
    return entries > 0 ? std::max(1LL, (payload + entries / 2) / entries) + 2 : 12;
}

long long Segment::deletedBlocks() const { return type == u"INDEX" ? blocksFor(deleted * entryBytes()) : 0; }

void installStorage(sqlite3* dictionary, const QString& service)
{
    auto exec = [&](const QString& sql) {
        char* err = nullptr;
        if (sqlite3_exec(dictionary, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString why = QString::fromUtf8(err ? err : "unknown error");
            sqlite3_free(err);
            throw DbError(QStringLiteral("ORA-01034: ORACLE not available\n%1").arg(why), 1034);
        }
    };
    exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS STORAGE_TABLESPACES (TABLESPACE_NAME TEXT PRIMARY KEY, CONTENTS TEXT, "
        "SEGMENT_SPACE_MANAGEMENT TEXT, ALLOCATION_TYPE TEXT);"
        "CREATE TABLE IF NOT EXISTS STORAGE_FILES (FILE_ID INTEGER, FILE_NAME TEXT, TABLESPACE_NAME TEXT, BYTES INTEGER, "
        "TEMPORARY INTEGER, PRIMARY KEY (TEMPORARY, FILE_ID));"
        "CREATE TABLE IF NOT EXISTS STORAGE_SEGMENTS (OWNER TEXT, SEGMENT_NAME TEXT, SEGMENT_TYPE TEXT, TABLESPACE_NAME TEXT, "
        "ALLOCATED INTEGER, PRIMARY KEY (OWNER, SEGMENT_NAME, SEGMENT_TYPE))"));
    for (const TablespaceDef& t : kTablespaces)
        exec(QStringLiteral("INSERT OR IGNORE INTO STORAGE_TABLESPACES VALUES ('%1', '%2', '%3', '%4')")
                 .arg(QLatin1String(t.name), QLatin1String(t.contents), QLatin1String(t.segmentSpace), QLatin1String(t.allocation)));
    const QString folder = QStringLiteral("/u01/oradata/%1/").arg(QString(service).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]"))));
    for (const FileDef& f : kFiles)
        exec(QStringLiteral("INSERT OR IGNORE INTO STORAGE_FILES VALUES (%1, '%2', '%3', %4, %5)")
                 .arg(f.id)
                 .arg(folder + QLatin1String(f.file), QLatin1String(f.tablespace))
                 .arg(f.bytes)
                 .arg(f.temporary ? 1 : 0));
}

void watchChanges(Connection& c)
{
    auto w = std::make_shared<Watch>();
    w->c = &c;
    sqlite3_update_hook(c.db, onChange, w.get());
    sqlite3_commit_hook(c.db, onCommit, w.get());
    sqlite3_rollback_hook(c.db, onRollback, w.get());
    {
        Store& s = store();
        const std::lock_guard lock(s.mutex);
        s.watches.push_back(w.get());
    }
    c.storageWatch = w;
}

std::vector<Segment> segments(Connection& c) { return build(c); }

std::optional<Segment> findSegment(Connection& c, const QString& owner, const QString& name, const QString& type)
{
    for (Segment& s : build(c))
        if (s.owner == owner && s.name == name && s.type == type) return std::move(s);
    return std::nullopt;
}

std::vector<Extent> freeExtents(Connection& c, const std::vector<Segment>& all)
{
    std::map<int, long long> top;
    for (const Segment& s : all)
        for (const Extent& e : s.extents) top[e.fileId] = std::max(top[e.fileId], e.blockId + e.blocks);
    std::vector<Extent> out;
    for (const FileRow& f : dataFiles(c)) {
        const long long from = top.count(f.id) ? top[f.id] : 1;
        if (from <= f.blocks) out.push_back(Extent{f.id, from, f.blocks - from + 1});
    }
    return out;
}

bool runStorageStatement(SimSession& session, Connection& c, const QString& sql)
{
    noteStatement(c);
    // Most statements are neither: the first word tells.
    const QStringView head = QStringView(sql).trimmed().left(8);
    if (!head.startsWith(u"ANALYZE", Qt::CaseInsensitive) && !head.startsWith(u"ALTER", Qt::CaseInsensitive)) return false;
    static const QRegularExpression analyze(
        QStringLiteral(R"re(^\s*ANALYZE\s+INDEX\s+%1(?:\s*\.\s*%1)?\s+(VALIDATE\s+STRUCTURE|COMPUTE\s+STATISTICS)\s*;?\s*$)re").arg(kName),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression alter(
        QStringLiteral(R"re(^\s*ALTER\s+INDEX\s+%1(?:\s*\.\s*%1)?\s+(REBUILD|COALESCE|ALLOCATE\s+EXTENT|DEALLOCATE\s+UNUSED)\s*;?\s*$)re")
            .arg(kName),
        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = analyze.match(sql);
    const bool isAnalyze = m.hasMatch();
    if (!isAnalyze) m = alter.match(sql);
    if (!m.hasMatch()) return false;
    const bool qualified = !m.captured(3).isNull() || !m.captured(4).isNull();
    const QString owner = qualified ? nameFrom(m, 1) : c.user;
    const QString name = qualified ? nameFrom(m, 3) : nameFrom(m, 1);
    const QString action = m.captured(5).simplified().toUpper();
    session.commit();  // both are DDL to Oracle
    const Segment s = indexFor(c, owner, name);
    if (action == u"VALIDATE STRUCTURE") {
        validateStructure(c, s);
    } else if (action == u"COMPUTE STATISTICS") {
        // Nothing to gather: the figures are read live.
    } else if (action == u"REBUILD") {
        const QString sql = QStringLiteral("REINDEX %1.%2").arg(quoted(s.database), quoted(s.sqliteName));
        c.catalog->query(sql);
        resetDeleted(c, s);
        saveState(c, s, 0);
    } else if (action == u"COALESCE") {
        resetDeleted(c, s);
        saveState(c, s, s.allocated);
    } else if (action == u"ALLOCATE EXTENT") {
        saveState(c, s, s.allocated + kExtentBlocks);
    } else {
        saveState(c, s, s.hwm);
    }
    return true;
}

void notePlacement(Connection& c, const QString& sql)
{
    static const QRegularExpression create(
        QStringLiteral(R"re(^\s*CREATE\s+(?:UNIQUE\s+)?INDEX\s+%1(?:\s*\.\s*%1)?\s+ON\s+%1(?:\s*\.\s*%1)?)re").arg(kName),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression clause(QStringLiteral(R"re(\bTABLESPACE\s+%1)re").arg(kName), QRegularExpression::CaseInsensitiveOption);
    if (!QStringView(sql).trimmed().startsWith(u"CREATE", Qt::CaseInsensitive) || !sql.contains(QLatin1String("INDEX"), Qt::CaseInsensitive))
        return;
    const QRegularExpressionMatch m = create.match(sql);
    if (!m.hasMatch()) return;
    const bool qualified = !m.captured(3).isNull() || !m.captured(4).isNull();
    const QString owner = qualified ? nameFrom(m, 1) : c.user;
    const QString name = qualified ? nameFrom(m, 3) : nameFrom(m, 1);
    const bool tableQualified = !m.captured(7).isNull() || !m.captured(8).isNull();
    const QString table = tableQualified ? nameFrom(m, 7) : nameFrom(m, 5);
    QString tablespace;
    if (const QRegularExpressionMatch t = clause.match(sql, m.capturedEnd()); t.hasMatch()) {
        tablespace = nameFrom(t, 1);
        const auto known = c.catalog->query(QStringLiteral("SELECT 1 FROM SYS.STORAGE_TABLESPACES WHERE TABLESPACE_NAME = ? "
                                                           "AND CONTENTS = 'PERMANENT'"),
                                            {tablespace});
        if (known.empty()) throw DbError::ora(959, QStringLiteral("tablespace '%1' does not exist").arg(tablespace));
    }
    if (SchemaCatalog* sc = c.catalog->byOwner(owner)) {
        c.catalog->readIndexes(*sc);
        if (sc->byOracleName.contains(name)) return;  // the CREATE will fail on the name
    }
    c.catalog->query(QStringLiteral("DELETE FROM SYS.STORAGE_SEGMENTS WHERE OWNER = ? AND SEGMENT_NAME = ? AND SEGMENT_TYPE = 'INDEX'"),
                     {owner, name});
    if (!tablespace.isEmpty())
        c.catalog->query(QStringLiteral("INSERT INTO SYS.STORAGE_SEGMENTS (OWNER, SEGMENT_NAME, SEGMENT_TYPE, TABLESPACE_NAME, ALLOCATED) "
                                        "VALUES (?, ?, 'INDEX', ?, 0)"),
                         {owner, name, tablespace});
    const long long deletes = tableDeletes(c, owner, table);
    Store& st = store();
    const std::lock_guard lock(st.mutex);
    baselineOf(c, owner, name) = deletes;
}

QStringList sessionTables()
{
    return {QStringLiteral(
        "CREATE TEMP TABLE INDEX_STATS (HEIGHT INTEGER, BLOCKS INTEGER, NAME TEXT, PARTITION_NAME TEXT, LF_ROWS INTEGER, "
        "LF_BLKS INTEGER, LF_ROWS_LEN INTEGER, LF_BLK_LEN INTEGER, BR_ROWS INTEGER, BR_BLKS INTEGER, BR_ROWS_LEN INTEGER, "
        "BR_BLK_LEN INTEGER, DEL_LF_ROWS INTEGER, DEL_LF_ROWS_LEN INTEGER, DISTINCT_KEYS INTEGER, MOST_REPEATED_KEY INTEGER, "
        "BTREE_SPACE INTEGER, USED_SPACE INTEGER, PCT_USED INTEGER, ROWS_PER_KEY INTEGER, BLKS_GETS_PER_ACCESS INTEGER, "
        "PRE_ROWS INTEGER, PRE_ROWS_LEN INTEGER, OPT_CMPR_COUNT INTEGER, OPT_CMPR_PCTSAVE INTEGER)")};
}

void registerSpaceProcedures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerProcedure(QStringLiteral("DBMS_SPACE.UNUSED_SPACE"), unusedSpace);
        registerProcedure(QStringLiteral("DBMS_SPACE.FREE_BLOCKS"), freeBlocks);
        registerProcedure(QStringLiteral("DBMS_SPACE.SPACE_USAGE"), spaceUsage);
    });
}

Activity activity(Connection& c)
{
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    Activity a;
    const QString prefix = c.dictionaryFile + u'|';
    for (const auto& [key, counts] : s.tables)
        if (key.startsWith(prefix)) a.changes += counts.changes;
    a.statements = s.statements[c.dictionaryFile];
    for (const Watch* w : s.watches)
        if (w->c->dictionaryFile == c.dictionaryFile) a.openTransactions.push_back(!w->pending.empty() && !sqlite3_get_autocommit(w->c->db));
    return a;
}

void noteStatement(Connection& c)
{
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    ++s.statements[c.dictionaryFile];
}

const std::vector<UndoSegment>& undoSegments()
{
    static const std::vector<UndoSegment> all = [] {
        std::vector<UndoSegment> out;
        int id = 0;
        for (const UndoDef& u : kUndo)
            out.push_back(UndoSegment{QString::fromLatin1(u.name), QString::fromLatin1(u.tablespace), QString::fromLatin1(u.type), u.blocks,
                                      u.online, id++});
        return out;
    }();
    return all;
}

std::vector<DataFileRow> files(Connection& c)
{
    std::vector<DataFileRow> out;
    for (const QStringList& r : c.catalog->query(
             QStringLiteral("SELECT FILE_ID, FILE_NAME, TABLESPACE_NAME, BYTES, TEMPORARY FROM SYS.STORAGE_FILES ORDER BY TEMPORARY, FILE_ID")))
        out.push_back(DataFileRow{r[0].toInt(), r[1], r[2], r[3].toLongLong(), r[4] == u"1"});
    return out;
}

}  // namespace sirol::sim::storage
