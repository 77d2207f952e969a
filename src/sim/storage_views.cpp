#include "sim/storage_views.h"

#include <functional>
#include <variant>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/dictionary.h"
#include "sim/seed.h"
#include "sim/session.h"
#include "sim/storage_model.h"

namespace sirol::sim {

namespace {

using Cell = std::variant<std::monostate, long long, QString>;
using Row = std::vector<Cell>;

struct TableDef {
    const char* name;
    const char* declaration;
    std::function<void(Connection&, std::vector<Row>&)> fill;
};

void fillSegments(Connection& c, std::vector<Row>& out)
{
    for (const storage::Segment& s : storage::segments(c)) {
        const storage::Extent first = s.extents.empty() ? storage::Extent{} : s.extents.front();
        out.push_back({s.owner, s.name, s.type, s.tablespace, static_cast<long long>(first.fileId), first.blockId,
                       s.allocated * storage::kBlockBytes, s.allocated, static_cast<long long>(s.extents.size()),
                       first.blocks * storage::kBlockBytes, storage::kExtentBlocks * storage::kBlockBytes});
    }
}

void fillExtents(Connection& c, std::vector<Row>& out)
{
    for (const storage::Segment& s : storage::segments(c)) {
        long long id = 0;
        for (const storage::Extent& e : s.extents)
            out.push_back({s.owner, s.name, s.type, s.tablespace, id++, static_cast<long long>(e.fileId), e.blockId,
                           e.blocks * storage::kBlockBytes, e.blocks});
    }
}

void fillFreeSpace(Connection& c, std::vector<Row>& out)
{
    const std::vector<storage::Segment> all = storage::segments(c);
    for (const storage::Extent& e : storage::freeExtents(c, all))
        out.push_back({static_cast<long long>(e.fileId), e.blockId, e.blocks * storage::kBlockBytes, e.blocks});
}

const TableDef tableDefs[] = {
    {"ORA$SEGMENTS",
     "CREATE TABLE x(OWNER, SEGMENT_NAME, SEGMENT_TYPE, TABLESPACE_NAME, HEADER_FILE, HEADER_BLOCK, BYTES, BLOCKS, EXTENTS, "
     "INITIAL_EXTENT, NEXT_EXTENT)",
     fillSegments},
    {"ORA$EXTENTS", "CREATE TABLE x(OWNER, SEGMENT_NAME, SEGMENT_TYPE, TABLESPACE_NAME, EXTENT_ID, FILE_ID, BLOCK_ID, BYTES, BLOCKS)",
     fillExtents},
    {"ORA$FREE_SPACE", "CREATE TABLE x(FILE_ID, BLOCK_ID, BYTES, BLOCKS)", fillFreeSpace},
};

struct Module {
    Connection* c;
    const TableDef* def;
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
    info->estimatedCost = 1e4;
    info->estimatedRows = 1000;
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
    c->rows.clear();
    c->at = 0;
    try {
        m->def->fill(*m->c, c->rows);
    } catch (const db::DbError& e) {
        sqlite3_free(cur->pVtab->zErrMsg);
        cur->pVtab->zErrMsg = sqlite3_mprintf("%s", e.description().toUtf8().constData());
        return SQLITE_ERROR;
    }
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
    if (const auto* n = std::get_if<long long>(&cell)) {
        sqlite3_result_int64(ctx, *n);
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
    m.xConnect = xConnect;  // eponymous only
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

QString literal(const QString& s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

// Where an index of this owner lives unless it was created elsewhere.
const char* const kDefaultTablespace = "CASE %1 WHEN 'SYSTEM' THEN 'SYSTEM' ELSE 'USERS' END";

}  // namespace

void registerStorageTables(Connection& c)
{
    for (const TableDef& def : tableDefs)
        sqlite3_create_module_v2(c.db, def.name, &module, new Module{&c, &def}, [](void* p) { delete static_cast<Module*>(p); });
}

std::vector<DictionaryView> storageViews(const std::vector<SchemaRef>& schemas, const std::vector<SeedUser>& users)
{
    QString own;
    for (const SchemaRef& s : schemas)
        if (s.database == u"main") own = s.owner;
    std::vector<DictionaryView> out;
    auto view = [&](const QString& name, const QString& body) { out.push_back(DictionaryView{name, body}); };
    const QString tablespaceColumns = QStringLiteral(
        "TABLESPACE_NAME, 8192 AS BLOCK_SIZE, 65536 AS INITIAL_EXTENT, NULL AS NEXT_EXTENT, 1 AS MIN_EXTENTS, "
        "2147483645 AS MAX_EXTENTS, NULL AS PCT_INCREASE, 65536 AS MIN_EXTLEN, 'ONLINE' AS STATUS, CONTENTS, "
        "CASE CONTENTS WHEN 'TEMPORARY' THEN 'NOLOGGING' ELSE 'LOGGING' END AS LOGGING, 'NO' AS FORCE_LOGGING, "
        "'LOCAL' AS EXTENT_MANAGEMENT, ALLOCATION_TYPE, SEGMENT_SPACE_MANAGEMENT FROM SYS.STORAGE_TABLESPACES");
    view(QStringLiteral("USER_TABLESPACES"), QStringLiteral("SELECT ") + tablespaceColumns);
    view(QStringLiteral("USER_INDEXES"),
         QStringLiteral("SELECT INDEX_NAME, INDEX_TYPE, TABLE_OWNER, TABLE_NAME, TABLE_TYPE, UNIQUENESS, COMPRESSION, TABLESPACE_NAME, "
                        "PCT_FREE, STATUS, NUM_ROWS, LAST_ANALYZED, PARTITIONED FROM ALL_INDEXES WHERE OWNER = %1")
             .arg(literal(own)));

    QStringList locked;
    for (const SeedUser& u : users)
        if (u.locked) locked << literal(u.name);
    view(QStringLiteral("DBA_USERS"),
         QStringLiteral("SELECT USERNAME, USER_ID, NULL AS PASSWORD, CASE WHEN USERNAME IN (%1) THEN 'LOCKED' ELSE 'OPEN' END "
                        "AS ACCOUNT_STATUS, CASE WHEN USERNAME IN (%1) THEN CREATED END AS LOCK_DATE, NULL AS EXPIRY_DATE, "
                        "%2 AS DEFAULT_TABLESPACE, 'TEMP' AS TEMPORARY_TABLESPACE, CREATED, 'DEFAULT' AS PROFILE FROM SYS.USERS")
             .arg(locked.isEmpty() ? QStringLiteral("NULL") : locked.join(QStringLiteral(", ")),
                  QString::fromLatin1(kDefaultTablespace).arg(QStringLiteral("USERNAME"))));
    view(QStringLiteral("DBA_TABLESPACES"), QStringLiteral("SELECT ") + tablespaceColumns);
    const QString fileColumns = QStringLiteral(
        "FILE_NAME, FILE_ID, TABLESPACE_NAME, BYTES, BYTES / 8192 AS BLOCKS, 'AVAILABLE' AS STATUS, FILE_ID AS RELATIVE_FNO, "
        "'NO' AS AUTOEXTENSIBLE, 0 AS MAXBYTES, 0 AS MAXBLOCKS, 0 AS INCREMENT_BY, BYTES - 65536 AS USER_BYTES, "
        "BYTES / 8192 - 8 AS USER_BLOCKS FROM SYS.STORAGE_FILES");
    view(QStringLiteral("DBA_DATA_FILES"), QStringLiteral("SELECT %1 WHERE TEMPORARY = 0").arg(fileColumns));
    view(QStringLiteral("DBA_TEMP_FILES"), QStringLiteral("SELECT %1 WHERE TEMPORARY = 1").arg(fileColumns));
    view(QStringLiteral("DBA_FREE_SPACE"),
         QStringLiteral("SELECT f.TABLESPACE_NAME, s.FILE_ID, s.BLOCK_ID, s.BYTES, s.BLOCKS, s.FILE_ID AS RELATIVE_FNO "
                        "FROM \"ORA$FREE_SPACE\" s JOIN SYS.STORAGE_FILES f ON f.FILE_ID = s.FILE_ID AND f.TEMPORARY = 0"));
    view(QStringLiteral("DBA_SEGMENTS"),
         QStringLiteral("SELECT OWNER, SEGMENT_NAME, NULL AS PARTITION_NAME, SEGMENT_TYPE, TABLESPACE_NAME, HEADER_FILE, HEADER_BLOCK, "
                        "BYTES, BLOCKS, EXTENTS, INITIAL_EXTENT, NEXT_EXTENT, 1 AS MIN_EXTENTS, "
                        "CASE WHEN SEGMENT_TYPE IN ('ROLLBACK', 'TYPE2 UNDO') THEN 32765 ELSE 2147483645 END AS MAX_EXTENTS, "
                        "NULL AS PCT_INCREASE, 1 AS FREELISTS, 1 AS FREELIST_GROUPS, HEADER_FILE AS RELATIVE_FNO, "
                        "'DEFAULT' AS BUFFER_POOL FROM \"ORA$SEGMENTS\""));
    view(QStringLiteral("DBA_EXTENTS"),
         QStringLiteral("SELECT OWNER, SEGMENT_NAME, NULL AS PARTITION_NAME, SEGMENT_TYPE, TABLESPACE_NAME, EXTENT_ID, FILE_ID, "
                        "BLOCK_ID, BYTES, BLOCKS, FILE_ID AS RELATIVE_FNO FROM \"ORA$EXTENTS\""));
    return out;
}

}  // namespace sirol::sim
