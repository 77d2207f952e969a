#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "common/db/driver.h"
#include "common/db/error.h"

// The DDL of tables that keeps their constraints: CREATE TABLE with named
// constraints and Oracle's type limits, ALTER TABLE on columns and
// constraints, and the Oracle error of a failed foreign key.
namespace sirol::sim {

struct Connection;
struct Translation;

// Turns on the foreign keys and registers the type-limit functions.
void enableConstraints(Connection& c);

// Rewrites a translated CREATE TABLE so SQLite keeps its constraints under
// Oracle's names (SYS_Cnnnnnnn when unnamed), with its type limits and the
// rounding to its NUMBER columns' scale. Throws DbError for a reference
// Oracle refuses. Leaves other statements alone.
void keepConstraints(Connection& c, const QString& oracleSql, Translation& tr);

// ORA-02291 or ORA-02292 naming the constraint a statement broke: the
// statement runs again with the checks deferred to find it, then is undone.
db::DbError foreignKeyError(Connection& c, const QByteArray& sql, const std::vector<db::BoundParam>& params);

bool isAlterTable(const QString& oracleSql);
bool isDropOrTruncateTable(const QString& oracleSql);

// Before DROP TABLE and TRUNCATE TABLE: a table whose key other tables
// reference is neither dropped (ORA-02449) nor emptied (ORA-02266), so no
// ON DELETE action runs on their rows; DROP TABLE ... CASCADE CONSTRAINTS
// drops those references first and keeps the rows. The statement then runs.
void guardDropOrTruncate(Connection& c, const QString& oracleSql);

struct TableName {
    QString owner, name;
};
// The stored table a DROP TABLE statement removes; nothing for TRUNCATE or a
// table that is not there (the statement then reports it).
std::optional<TableName> droppedTable(Connection& c, const QString& oracleSql);

// Runs ALTER TABLE ... ADD, MODIFY, DROP of columns and constraints,
// ENABLE and DISABLE CONSTRAINT and RENAME COLUMN by building the table
// again. Returns false for forms it leaves to the translator (RENAME TO).
// Throws DbError with Oracle's errors; a failure leaves the table as it was.
bool alterTable(Connection& c, const QString& oracleSql);

}  // namespace sirol::sim
