#pragma once

// Identity columns and DEFAULT ON NULL columns of the demo instance's tables.
// CREATE TABLE takes "GENERATED [ALWAYS | BY DEFAULT [ON NULL]] AS IDENTITY
// [(options)]" as a column default drawn from a system-generated sequence
// (ISEQ$$_n) and keeps the column's kind in the dictionary; INSERT and UPDATE
// naming a GENERATED ALWAYS column fail as in Oracle; an explicit NULL in a
// VALUES list goes to the default of an ON NULL column.
#include <QString>

struct sqlite3;

namespace sirol::sim {

struct Connection;
class SimSession;

// Creates the dictionary table of the generated columns.
void installGeneratedColumns(sqlite3* dictionary);

// CREATE TABLE with an identity or DEFAULT ON NULL column: runs it and
// returns true; false for any other statement.
bool runGeneratedTable(SimSession& session, Connection& c, const QString& sql);

// Before an INSERT or UPDATE runs: ORA-32795 / ORA-32796 for a GENERATED
// ALWAYS column it writes. Returns the statement to run: an explicit NULL
// for an ON NULL column in a VALUES list becomes that column's default.
QString checkedWrite(Connection& c, const QString& sql);

// A dropped table's generated columns and their sequences go with it.
void forgetGeneratedColumns(Connection& c, const QString& owner, const QString& table);

// ALL_TAB_IDENTITY_COLS; and what the column views add: IDENTITY_COLUMN and
// DEFAULT_ON_NULL of the rows of the columns table named as given.
QString identityColumnsView();
QString generatedColumnFlags(const QString& columns);

}  // namespace sirol::sim
