#pragma once

#include <optional>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

#include "sim/dictionary.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sirol::sim {

struct Connection;

// One index of a schema, under its SQLite and its Oracle name.
struct CatalogIndex {
    QString name;        // as SQLite knows it: EMP_DEPTNO_IX, sqlite_autoindex_EMP_1
    QString oracleName;  // PK_EMP for the index of a PRIMARY KEY constraint, SYS_Cnnnnnnn when unnamed
    QString table;
    bool unique = false;
    std::optional<QStringList> columns;  // read on first use
};

// What the session knows of one schema's tables, views and indexes. It is
// read from sqlite_master again whenever the schema's version has moved.
struct SchemaCatalog {
    SchemaRef ref;
    long long version = -1;
    QStringList objects;       // tables and views in creation order
    QHash<QString, bool> isView;  // by exact name
    bool indexesRead = false;
    std::vector<CatalogIndex> indexes;
    QHash<QString, int> bySqliteName, byOracleName;
};

// The live catalog of the schemas a session sees, with direct lookups by
// owner and name that do not scan sqlite_master.
class Catalog {
public:
    Catalog(Connection& conn, std::vector<SchemaRef> schemas);
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    const std::vector<SchemaRef>& schemas() const { return schemas_; }
    // The schemas after users were created or dropped: all is read again.
    void setSchemas(std::vector<SchemaRef> schemas);
    // Which schema holds a table or view of this name, from what was last
    // read; main first.
    QString cachedDatabaseOf(const QString& name) const;
    // nullptr when no schema has this owner (upper case, exact).
    SchemaCatalog* byOwner(const QString& owner);
    SchemaCatalog* byDatabase(const QString& database);  // "main" or the attached name, any case
    void refresh(SchemaCatalog& s);
    void readIndexes(SchemaCatalog& s);
    const QStringList& indexColumns(SchemaCatalog& s, CatalogIndex& index);

    struct Column {
        QString name, declared;
        bool notNull = false;
        int cid = 0;
    };
    std::vector<Column> columns(const SchemaCatalog& s, const QString& table);

    // Runs a statement unguarded and returns its rows as text (nulls empty).
    std::vector<QStringList> query(const QString& sql, const QStringList& binds = {});

    // Registers the catalog's virtual tables ("ORA$COLUMNS", "ORA$INDEXES",
    // "ORA$IND_COLUMNS") on the connection.
    void registerTables(sqlite3* db);

private:
    Connection& conn_;
    std::vector<SchemaRef> schemas_;
    std::vector<SchemaCatalog> catalogs_;
    QHash<QString, sqlite3_stmt*> cache_;
    sqlite3_stmt* statement(const QString& sql);
};

// The Oracle name of an index from the CREATE TABLE text of its table.
QString oracleIndexName(const QString& tableSql, const QString& sqliteName, long long rootpage);

}  // namespace sirol::sim
