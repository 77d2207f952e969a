// The run and explain flows of one editor tab, apart from the window: what
// is sent on the SQL tool's session, in which order, and what the window
// then shows.
#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "sqltool/plan_tree.h"

namespace sirol::db {
class Connection;
class Recordset;
}  // namespace sirol::db

namespace sirol::sqltool {

class ResultGrid;

// ---- opening work ----

// The schemas for the schema box, in the server's order. Throws DbError.
QStringList read_schema_list(db::Connection& conn, db::Recordset& rs);
// Creates PLAN_TABLE in the login schema when the user owns none. Throws
// DbError (a user who may not create it).
void ensure_plan_table(db::Connection& conn, db::Recordset& rs);

// ---- run ----

struct RunOutcome {
    enum class Kind { Rows, Statement, Failed };
    Kind kind = Kind::Rows;
    // The statement's acknowledgement or the failure's description; empty
    // after rows.
    QString message;
};

// Runs the editor's whole text as one command. A query's rows fill grid up
// to the limit read from rowLimitText (read once the header stands); a data
// change first begins the tab's transaction unless inTransaction is set
// already, and sets it. Never throws: a failure comes back as Failed with
// its description, rs closed, and what was done before it kept.
RunOutcome run_text(const QString& text, db::Connection& conn, db::Recordset& rs, const QString& rowLimitText,
                    bool& inTransaction, ResultGrid& grid);

// ---- explain ----

// Explains the text into the plan table and reads the plan back, root
// first. Throws DbError; rs is closed either way.
std::vector<PlanRow> read_plan(const QString& text, db::Connection& conn, db::Recordset& rs);

// A node of the plan tree, in order of addition: the first is the root.
struct PlanNode {
    QString parentKey;  // empty for the root
    QString key, text;
    int image = 0;
    bool red = false;
};
std::vector<PlanNode> plan_nodes(const std::vector<PlanRow>& rows);

}  // namespace sirol::sqltool
