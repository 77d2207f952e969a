// The SQLite module behind the demo instance's computed read-only tables.
#include "sim/row_table.h"

#include <sqlite3.h>

#include "common/db/error.h"

namespace sirol::sim {

namespace {

struct Module {
    const char* declaration;
    std::unique_ptr<RowTable> table;
};

struct VTab {
    sqlite3_vtab base{};
    Module* module = nullptr;
};

struct VCursor {
    sqlite3_vtab_cursor base{};
    std::vector<TableRow> rows;
    size_t at = 0;
};

int xConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    auto* m = static_cast<Module*>(aux);
    const int rc = sqlite3_declare_vtab(db, m->declaration);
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

int xBestIndex(sqlite3_vtab* t, sqlite3_index_info* info)
{
    reinterpret_cast<VTab*>(t)->module->table->plan(*info);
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

int xFilter(sqlite3_vtab_cursor* cur, int idxNum, const char*, int argc, sqlite3_value** argv)
{
    auto* c = reinterpret_cast<VCursor*>(cur);
    Module* m = reinterpret_cast<VTab*>(cur->pVtab)->module;
    c->rows.clear();
    c->at = 0;
    try {
        m->table->rows(idxNum, argc, argv, c->rows);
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
    const TableRow& row = c->rows[c->at];
    if (i < 0 || static_cast<size_t>(i) >= row.size()) return SQLITE_OK;
    const TableCell& cell = row[static_cast<size_t>(i)];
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
    m.xCreate = nullptr;  // eponymous only: usable without CREATE VIRTUAL TABLE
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

void RowTable::plan(sqlite3_index_info& info) const
{
    info.estimatedCost = scanCost_;
    info.estimatedRows = scanRows_;
}

void registerRowTable(sqlite3* db, const char* name, const char* declaration, std::unique_ptr<RowTable> table)
{
    sqlite3_create_module_v2(db, name, &module, new Module{declaration, std::move(table)},
                             [](void* p) { delete static_cast<Module*>(p); });
}

QString argumentText(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

}  // namespace sirol::sim
