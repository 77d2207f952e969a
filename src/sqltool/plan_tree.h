#pragma once

#include <QString>

namespace sirol::sqltool {

// The plan table is emptied with a DELETE, so an explain never commits the
// tabs' open changes, and read by column name in id order, so a plan table
// of another layout still reads right and the root comes first.
inline constexpr char kClearPlanTable[] = "delete from plan_table";
inline constexpr char kReadPlanTable[] =
    "select operation, options, object_owner, object_name, optimizer, id, parent_id, cost, cardinality, bytes "
    "from plan_table order by id";
inline constexpr int kPlanFieldCount = 10;  // the columns kReadPlanTable selects, in PlanRow's order

QString explain_statement(const QString& editorText);  // "Explain plan for", LF, the text

// One row of the plan table, each value in its text form ("" for null).
struct PlanRow {
    QString operation, options, object_owner, object_name, optimizer;
    QString id, parent_id, cost, cardinality, bytes;
};

// Image numbers of the plan trees.
namespace plan_image {
constexpr int Statement = 1;  // the root and any other operation
constexpr int TableAccess = 2;
constexpr int Index = 3;
constexpr int Sort = 4;
}  // namespace plan_image

// first: the row is the plan's first (its root); the root shows no figures,
// takes image 1 and is never red.
QString plan_node_text(const PlanRow& row, bool first);
int plan_node_image(const PlanRow& row, bool first);
bool plan_node_red(const PlanRow& row, bool first);  // a full table scan
QString plan_node_key(const QString& id);            // "0Tree"

}  // namespace sirol::sqltool
