#pragma once

// The public plan table and DBMS_XPLAN.DISPLAY. A login without a PLAN_TABLE
// of its own explains into the public one: each session keeps its rows in a
// TEMP table named PLAN_TABLE (ON COMMIT PRESERVE ROWS), which goes once the
// login has a PLAN_TABLE of its own, as that one comes first by name.
#include <vector>

#include <QString>

struct sqlite3_stmt;

namespace sirol::sim {

struct Connection;
struct Node;
struct PlanRow;
struct Translation;

// Gives the session the public plan table while its login has no
// PLAN_TABLE, and lets go of it once it has; cheap when nothing changed.
void syncPlanTable(Connection& c);

// The public plan table as an SQLite name, made again should a rolled back
// transaction have taken it.
QString publicPlanTable(Connection& c);

// Whether the session writes this TEMP table as its public plan table.
bool isPublicPlanTable(const Connection& c, const QString& table);

// TABLE(DBMS_XPLAN.DISPLAY[(table_name, statement_id, format)]) and
// TABLE(DBMS_XPLAN.DISPLAY_CURSOR[(sql_id, cursor_child_no, format)]) in a
// FROM clause of one nested level, as the instance's table function.
void xplanCalls(std::vector<Node>& nodes);

// Registers that table function on the session's handle.
void registerPlanDisplay(Connection& c);

// The plan of a translated statement as EXPLAIN PLAN writes it, from its
// prepared EXPLAIN QUERY PLAN st, which it finalizes; target is the table a
// DML statement writes. Throws Oracle's error for one that does not run.
std::vector<PlanRow> statementPlan(Connection& c, const Translation& inner, const QString& oracleSql, sqlite3_stmt* st,
                                   const QString& target);

}  // namespace sirol::sim
