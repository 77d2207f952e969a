#pragma once

#include <vector>

#include <QString>
#include <QStringList>

// The data dictionary of the demo instance: TEMP views over each schema's
// sqlite_master and pragma_table_info, so new tables show up at once.
namespace sirol::sim {

struct SchemaRef {
    QString owner;     // upper-case user name
    QString database;  // "main" for the login's schema, else the attached name
    bool system = false;
};

// Whether a SYS. or PUBLIC. qualifier may be dropped before this upper-case name.
bool isDictionaryView(const QString& upperName);

// CREATE TEMP VIEW statements for one session; the dictionary database is
// attached as SYS.
QStringList dictionaryViews(const std::vector<SchemaRef>& schemas);

// Oracle's view of a declared column type, as all_tab_columns shows it.
struct OracleType {
    QString name;            // NUMBER, VARCHAR2, DATE, ...
    int length = 0;          // DATA_LENGTH
    int precision = -1;      // -1: null
    int scale = -1;          // -1: null
};
OracleType oracleType(const QString& declared);

// PRIMARY KEY and UNIQUE constraints as a CREATE TABLE text declares them,
// in the order SQLite numbers their indexes.
struct KeyConstraint {
    QString name;  // upper case as written; empty when unnamed
    QStringList columns;
};
std::vector<KeyConstraint> keyConstraints(const QString& createSql);

}  // namespace sirol::sim
