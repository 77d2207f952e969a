#pragma once

#include <vector>

#include <QString>
#include <QStringList>

struct sqlite3;

// The data dictionary of the demo instance: TEMP views over each schema's
// sqlite_master and pragma_table_info, so new tables show up at once.
namespace sirol::sim {

struct SchemaRef {
    QString owner;     // upper-case user name
    QString database;  // "main" for the login's schema, else the attached name
    bool system = false;
};

struct Connection;

// Whether a SYS. or PUBLIC. qualifier may be dropped before this upper-case name.
bool isDictionaryView(const QString& upperName);

// Whether only a login with DBA rights may read the view (upper case): the
// DBA_ views and the dynamic performance views (V$, GV$). Others get
// ORA-00942, as if it were not there.
bool dbaOnlyView(const QString& upperName);

// Whether the login reads the DBA-only views: the DBA role or SELECT ANY DICTIONARY.
bool readsDictionary(const Connection& c);

// One view of the dictionary: its name (upper case) and its SELECT.
struct DictionaryView {
    QString name;
    QString select;
};

// Creates the views as TEMP views of the session, leaving out those its
// login may not read. Every concern that adds views goes through here.
void createViews(Connection& c, const std::vector<DictionaryView>& views);

// Runs the CREATE TABLE IF NOT EXISTS statements of a concern's own
// dictionary tables on the dictionary's handle; ORA-01034 when they fail.
void createDictionaryTables(sqlite3* dictionary, const char* sql);

// The views of the tables, columns, indexes and objects of one session; the
// dictionary database is attached as SYS.
std::vector<DictionaryView> dictionaryViews(const std::vector<SchemaRef>& schemas);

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
