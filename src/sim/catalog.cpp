#include "sim/catalog.h"

#include <optional>
#include <variant>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/constraints.h"
#include "sim/row_table.h"
#include "sim/session.h"

namespace sirol::sim {

namespace {

QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

QString columnText(sqlite3_stmt* st, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, i)) : QString();
}

void bindAll(sqlite3_stmt* st, const QStringList& binds)
{
    for (int i = 0; i < binds.size(); ++i) {
        const QByteArray b = binds[i].toUtf8();
        sqlite3_bind_text(st, i + 1, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
}

}  // namespace

QString oracleIndexName(const QString& tableSql, const QString& sqliteName, long long rootpage)
{
    static const QString prefix = QStringLiteral("sqlite_autoindex_");
    if (!sqliteName.startsWith(prefix)) return sqliteName.toUpper();
    const qsizetype underscore = sqliteName.lastIndexOf(u'_');
    const int n = sqliteName.mid(underscore + 1).toInt();
    const std::vector<KeyConstraint> keys = keyConstraints(tableSql);
    if (n >= 1 && static_cast<size_t>(n) <= keys.size() && !keys[static_cast<size_t>(n - 1)].name.isEmpty())
        return keys[static_cast<size_t>(n - 1)].name;
    return QStringLiteral("SYS_C%1").arg(rootpage, 7, 10, QLatin1Char('0'));
}

Catalog::Catalog(Connection& conn, std::vector<SchemaRef> schemas) : conn_(conn), schemas_(std::move(schemas))
{
    for (const SchemaRef& s : schemas_) {
        SchemaCatalog c;
        c.ref = s;
        catalogs_.push_back(std::move(c));
    }
}

void Catalog::setSchemas(std::vector<SchemaRef> schemas)
{
    for (sqlite3_stmt* st : cache_) sqlite3_finalize(st);
    cache_.clear();
    schemas_ = std::move(schemas);
    catalogs_.clear();
    for (const SchemaRef& s : schemas_) {
        SchemaCatalog c;
        c.ref = s;
        catalogs_.push_back(std::move(c));
    }
}

Catalog::~Catalog()
{
    for (sqlite3_stmt* st : cache_) sqlite3_finalize(st);
}

sqlite3_stmt* Catalog::statement(const QString& sql)
{
    if (sqlite3_stmt* st = cache_.value(sql)) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return st;
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(conn_.db, text.constData(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr)
        != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(conn_.db));
        sqlite3_finalize(st);
        throw db::DbError::ora(600, QStringLiteral("internal error code, arguments: [catalog], [%1]").arg(message));
    }
    cache_.insert(sql, st);
    return st;
}

std::vector<QStringList> Catalog::query(const QString& sql, const QStringList& binds)
{
    const Unguarded unguarded(conn_);
    sqlite3_stmt* st = statement(sql);
    bindAll(st, binds);
    std::vector<QStringList> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) row << columnText(st, i);
        out.push_back(row);
    }
    sqlite3_reset(st);
    if ((rc & 0xff) == SQLITE_INTERRUPT) throw db::DbError::ora(1013, QStringLiteral("user requested cancel of current operation"));
    if (rc != SQLITE_DONE)
        throw db::DbError::ora(600, QStringLiteral("internal error code, arguments: [catalog], [%1]")
                                        .arg(QString::fromUtf8(sqlite3_errmsg(conn_.db))));
    return out;
}

QString Catalog::cachedDatabaseOf(const QString& name) const
{
    for (const SchemaCatalog& s : catalogs_)
        if (s.isView.contains(name)) return s.ref.database;
    return {};
}

SchemaCatalog* Catalog::byOwner(const QString& owner)
{
    for (SchemaCatalog& s : catalogs_)
        if (s.ref.owner == owner) {
            refresh(s);
            return &s;
        }
    return nullptr;
}

SchemaCatalog* Catalog::byDatabase(const QString& database)
{
    for (SchemaCatalog& s : catalogs_)
        if (s.ref.database.compare(database, Qt::CaseInsensitive) == 0) {
            refresh(s);
            return &s;
        }
    return nullptr;
}

void Catalog::refresh(SchemaCatalog& s)
{
    const std::vector<QStringList> v = query(QStringLiteral("PRAGMA %1.schema_version").arg(quoted(s.ref.database)));
    const long long version = v.empty() ? 0 : v.front().value(0).toLongLong();
    if (version == s.version) return;
    SchemaCatalog fresh;
    fresh.ref = s.ref;
    fresh.version = version;
    s = std::move(fresh);
    for (const QStringList& row : query(QStringLiteral("SELECT type, name FROM %1.sqlite_master WHERE type IN ('table', 'view') "
                                                       "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")
                                            .arg(quoted(s.ref.database)))) {
        s.objects << row[1];
        s.isView.insert(row[1], row[0] == u"view");
    }
}

void Catalog::readIndexes(SchemaCatalog& s)
{
    refresh(s);
    if (s.indexesRead) return;
    QHash<QString, QString> tableSql;
    const std::vector<QStringList> rows = query(
        QStringLiteral("SELECT type, name, tbl_name, rootpage, sql FROM %1.sqlite_master WHERE type IN ('table', 'index')")
            .arg(quoted(s.ref.database)));
    for (const QStringList& row : rows)
        if (row[0] == u"table") tableSql.insert(row[1], row[4]);
    for (const QStringList& row : rows) {
        if (row[0] != u"index") continue;
        CatalogIndex index;
        index.name = row[1];
        index.table = row[2];
        const bool automatic = row[4].isEmpty();
        index.unique = automatic || row[4].trimmed().startsWith(QStringLiteral("CREATE UNIQUE"), Qt::CaseInsensitive);
        index.oracleName = oracleIndexName(tableSql.value(row[2]), row[1], row[3].toLongLong());
        s.bySqliteName.insert(index.name.toLower(), static_cast<int>(s.indexes.size()));
        s.byOracleName.insert(index.oracleName, static_cast<int>(s.indexes.size()));
        s.indexes.push_back(index);
    }
    s.indexesRead = true;
}

const QStringList& Catalog::indexColumns(SchemaCatalog& s, CatalogIndex& index)
{
    if (!index.columns) {
        QStringList cols;
        for (const QStringList& row : query(QStringLiteral("SELECT name FROM pragma_index_info(?, ?) ORDER BY seqno"),
                                            {index.name, s.ref.database}))
            cols << row[0].toUpper();
        index.columns = cols;
    }
    return *index.columns;
}

std::vector<Catalog::Column> Catalog::columns(const SchemaCatalog& s, const QString& table)
{
    std::vector<Column> out;
    for (const QStringList& row : query(QStringLiteral("SELECT cid, name, type, \"notnull\" OR pk > 0 FROM pragma_table_info(?, ?)"),
                                        {table, s.ref.database}))
        out.push_back(Column{row[1], row[2], row[3] == u"1", row[0].toInt()});
    return out;
}

// ---- virtual tables ----------------------------------------------------

namespace {

using Cell = TableCell;
using Row = TableRow;

struct TableDef {
    const char* name;
    const char* declaration;  // CREATE TABLE x(...)
    int ownerColumn, nameColumn;  // equality on these is answered directly
    // Appends the rows of one schema; name is set when the query fixed it.
    void (*fill)(Catalog&, SchemaCatalog&, const QString* name, std::vector<Row>&);
};

void fillColumns(Catalog& cat, SchemaCatalog& s, const QString* name, std::vector<Row>& out)
{
    auto one = [&](const QString& table) {
        const auto it = s.isView.constFind(table);
        if (it == s.isView.constEnd()) return;
        for (const Catalog::Column& c : cat.columns(s, table))
            out.push_back({s.ref.owner, table, c.name.toUpper(), c.declared, static_cast<long long>(c.notNull),
                           static_cast<long long>(c.cid + 1), QString(*it ? QStringLiteral("VIEW") : QStringLiteral("TABLE"))});
    };
    if (name) one(*name);
    else
        for (const QString& t : s.objects) one(t);
}

void fillIndexes(Catalog& cat, SchemaCatalog& s, const QString* name, std::vector<Row>& out)
{
    cat.readIndexes(s);
    auto one = [&](const CatalogIndex& i) {
        out.push_back({s.ref.owner, i.oracleName, s.ref.owner, i.table,
                       QString(i.unique ? QStringLiteral("UNIQUE") : QStringLiteral("NONUNIQUE")), i.name});
    };
    if (name) {
        if (const auto it = s.byOracleName.constFind(*name); it != s.byOracleName.constEnd()) one(s.indexes[static_cast<size_t>(*it)]);
    } else {
        for (const CatalogIndex& i : s.indexes) one(i);
    }
}

void fillIndexColumns(Catalog& cat, SchemaCatalog& s, const QString* name, std::vector<Row>& out)
{
    cat.readIndexes(s);
    auto one = [&](CatalogIndex& i) {
        const QStringList& cols = cat.indexColumns(s, i);
        for (int k = 0; k < cols.size(); ++k) out.push_back({s.ref.owner, i.oracleName, s.ref.owner, i.table, cols[k],
                                                             static_cast<long long>(k + 1)});
    };
    if (name) {
        if (const auto it = s.byOracleName.constFind(*name); it != s.byOracleName.constEnd()) one(s.indexes[static_cast<size_t>(*it)]);
    } else {
        for (CatalogIndex& i : s.indexes) one(i);
    }
}

// The constraints of one schema's tables, or of one table, from their CREATE TABLE texts.
std::vector<std::pair<QString, TableDefinition>> schemaTables(Catalog& cat, SchemaCatalog& s, const QString* table)
{
    std::vector<std::pair<QString, TableDefinition>> out;
    QString sql = QStringLiteral("SELECT name, sql FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")
                      .arg(quoted(s.ref.database));
    QStringList binds;
    if (table) {
        sql += QStringLiteral(" AND name = ?");
        binds << *table;
    }
    for (const QStringList& row : cat.query(sql, binds))
        if (std::optional<TableDefinition> t = parseTable(row[1])) out.emplace_back(row[0], std::move(*t));
    return out;
}

// The name of the key a foreign key references: the parent's primary key, or its unique key on those columns.
QString referencedKey(const std::vector<std::pair<QString, TableDefinition>>& tables, Catalog& cat, SchemaCatalog& s,
                      const ConstraintDefinition& f)
{
    auto find = [&](const TableDefinition& parent) {
        for (const ConstraintDefinition& k : parent.constraints) {
            if (k.kind == ConstraintDefinition::Kind::PrimaryKey && f.refColumns.isEmpty()) return k.name;
            if ((k.kind == ConstraintDefinition::Kind::PrimaryKey || k.kind == ConstraintDefinition::Kind::Unique)
                && !f.refColumns.isEmpty() && sameColumns(k.columns, f.refColumns))
                return k.name;
        }
        return QString();
    };
    for (const auto& [name, t] : tables)
        if (name.compare(f.refTable, Qt::CaseInsensitive) == 0) return find(t);
    const QString parent = f.refTable;
    for (const auto& [name, t] : schemaTables(cat, s, &parent)) return find(t);
    return {};
}

void fillConstraints(Catalog& cat, SchemaCatalog& s, const QString* table, std::vector<Row>& out)
{
    using Kind = ConstraintDefinition::Kind;
    const auto tables = schemaTables(cat, s, table);
    for (const auto& [name, t] : tables)
        for (const ConstraintDefinition& k : t.constraints) {
            const bool key = k.kind == Kind::PrimaryKey || k.kind == Kind::Unique;
            const bool reference = k.kind == Kind::Foreign;
            out.push_back({s.ref.owner, name, k.name.toUpper(), k.oracleType(), k.searchCondition(),
                           reference ? Cell(s.ref.owner) : Cell(), reference ? Cell(referencedKey(tables, cat, s, k).toUpper()) : Cell(),
                           reference ? Cell(k.onDelete.isEmpty() ? QStringLiteral("NO ACTION") : k.onDelete) : Cell(),
                           QString(k.enabled ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")),
                           QString(k.enabled ? QStringLiteral("VALIDATED") : QStringLiteral("NOT VALIDATED")),
                           QString(k.name.startsWith(QStringLiteral("SYS_C")) ? QStringLiteral("GENERATED NAME") : QStringLiteral("USER NAME")),
                           key && k.enabled ? Cell(s.ref.owner) : Cell(), key && k.enabled ? Cell(k.name.toUpper()) : Cell()});
        }
}

void fillConstraintColumns(Catalog& cat, SchemaCatalog& s, const QString* table, std::vector<Row>& out)
{
    for (const auto& [name, t] : schemaTables(cat, s, table))
        for (const ConstraintDefinition& k : t.constraints)
            for (int i = 0; i < k.columns.size(); ++i) {
                const bool check = k.kind == ConstraintDefinition::Kind::Check || k.kind == ConstraintDefinition::Kind::NotNull;
                out.push_back({s.ref.owner, name, k.name.toUpper(), k.columns[i].toUpper(),
                               check ? Cell() : Cell(static_cast<long long>(i + 1))});
            }
}

const TableDef tableDefs[] = {
    {"ORA$CONSTRAINTS",
     "CREATE TABLE x(OWNER, TABLE_NAME, CONSTRAINT_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, DELETE_RULE, "
     "STATUS, VALIDATED, GENERATED, INDEX_OWNER, INDEX_NAME)",
     0, 1, fillConstraints},
    {"ORA$CONS_COLUMNS", "CREATE TABLE x(OWNER, TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME, POSITION)", 0, 1, fillConstraintColumns},
    {"ORA$COLUMNS", "CREATE TABLE x(OWNER, TABLE_NAME, COLUMN_NAME, DECLARED, NOT_NULL, COLUMN_ID, OBJECT_TYPE)", 0, 1, fillColumns},
    {"ORA$INDEXES", "CREATE TABLE x(OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, UNIQUENESS, SQLITE_NAME)", 0, 1, fillIndexes},
    {"ORA$IND_COLUMNS", "CREATE TABLE x(INDEX_OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, COLUMN_NAME, COLUMN_POSITION)", 0, 1,
     fillIndexColumns},
};

class CatalogTable : public RowTable {
public:
    CatalogTable(Catalog& catalog, const TableDef& def) : catalog_(catalog), def_(def) {}

    void plan(sqlite3_index_info& info) const override
    {
        int ownerAt = -1, nameAt = -1;
        for (int i = 0; i < info.nConstraint; ++i) {
            const auto& c = info.aConstraint[i];
            if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
            if (c.iColumn == def_.ownerColumn && ownerAt < 0) ownerAt = i;
            if (c.iColumn == def_.nameColumn && nameAt < 0) nameAt = i;
        }
        int arg = 0;
        info.idxNum = 0;
        if (ownerAt >= 0) {
            info.aConstraintUsage[ownerAt].argvIndex = ++arg;
            info.idxNum |= 1;
        }
        if (nameAt >= 0) {
            info.aConstraintUsage[nameAt].argvIndex = ++arg;
            info.idxNum |= 2;
        }
        static const double costs[] = {1e6, 1e4, 100, 1};
        info.estimatedCost = costs[info.idxNum];
        info.estimatedRows = static_cast<sqlite3_int64>(costs[info.idxNum]);
    }

    void rows(int idxNum, int argc, sqlite3_value** argv, std::vector<Row>& out) override
    {
        int arg = 0;
        std::optional<QString> owner, name;
        if ((idxNum & 1) && arg < argc) owner = argumentText(argv[arg++]);
        if ((idxNum & 2) && arg < argc) name = argumentText(argv[arg++]);
        for (const SchemaRef& ref : catalog_.schemas()) {
            if (owner && ref.owner != *owner) continue;
            if (SchemaCatalog* s = catalog_.byOwner(ref.owner)) def_.fill(catalog_, *s, name ? &*name : nullptr, out);
        }
    }

private:
    Catalog& catalog_;
    const TableDef& def_;
};

}  // namespace

void Catalog::registerTables(sqlite3* db)
{
    for (const TableDef& def : tableDefs)
        registerRowTable(db, def.name, def.declaration, std::make_unique<CatalogTable>(*this, def));
}

}  // namespace sirol::sim
