#pragma once

// Global temporary tables of the demo instance. The definition is a table of
// its owner's schema, as the dictionary and DDL see it, which holds no rows;
// each session of the owner reads and writes a TEMP table of the same name
// of its own, which SQLite finds first for an unqualified name. ON COMMIT
// DELETE ROWS empties it when the session's transaction ends.
#include <QString>

struct sqlite3;

namespace sirol::sim {

struct Connection;
class SimSession;

// Creates the dictionary table of the temporary tables.
void installTemporaryTables(sqlite3* dictionary);

// CREATE GLOBAL TEMPORARY TABLE: runs it and returns true; false for any
// other statement.
bool runTemporaryTable(SimSession& session, Connection& c, const QString& sql);

// Gives the session its own copy of each temporary table of its login that
// it lacks, and lets go of those dropped since; cheap when nothing changed.
void syncTemporaryTables(Connection& c);

// The rows of ON COMMIT DELETE ROWS tables go: the session's transaction ends.
void endTransactionRows(Connection& c);

// Before DROP TABLE: the session's own copy goes first, so the statement
// reaches the definition; after it, the dictionary entry goes too.
void dropTemporaryCopy(Connection& c, const QString& owner, const QString& table);
void forgetTemporaryTable(Connection& c, const QString& owner, const QString& table);

// Whether the session holds its own copy of this table of its login.
bool isTemporaryCopy(const Connection& c, const QString& table);

// A closed session's copies are gone with its handle.
void forgetTemporarySession(const Connection& c);

// TEMPORARY and DURATION of the table views, for the tables of sqlite_master
// aliased m of the owner given as an SQL literal.
QString temporaryColumns(const QString& ownerLiteral);

}  // namespace sirol::sim
