#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/keyed_tree.h"

namespace sirol::db {
class Connection;
class Recordset;
}  // namespace sirol::db

namespace sirol::sqltool {

// The nine object categories under the schema root, in tree order.
enum class SchemaCategory { Table, Index, View, Synonyms, Sequences, Cluster, Procedure, Function, Trigger };
inline constexpr int kSchemaCategoryCount = 9;

// Key and text of a category node ("Table", "Index", ...).
QString category_name(SchemaCategory category);
std::array<SchemaCategory, kSchemaCategoryCount> schema_categories();

// The schema root is the first node; the categories follow the 249 nodes of
// the reference, at places 251 to 259.
inline constexpr char kSchemaRootKey[] = "USER";
inline constexpr int kFirstCategoryPlace = 251;
// Removing the node at each of these places in turn takes the nine
// categories with everything under them (places close up behind a removal).
inline constexpr std::array<int, kSchemaCategoryCount> kCategoryRemovalPlaces = {251, 252, 253, 254, 255,
                                                                                   251, 252, 251, 251};

QString schema_root_text(const QString& schema, const QString& service);  // "SCOTT@DEMO"

// ---- clicks ----

// The category tag of a node, given the texts from its root down to it: a
// root gives its own text, a child of a root its text, any deeper node a
// tag that holds a backslash (the path below the root, joined by "\").
QString category_tag(const QStringList& pathTexts);
// The category a click on such a node lists, when the tag names one exactly
// (with case). The function root, "Function", names the Function category.
std::optional<SchemaCategory> clicked_category(const QStringList& pathTexts);

// ---- statements ----

// The listing query of a category: one "?" bound to the schema as typed.
QString list_statement(SchemaCategory category);
// The column query run once per listed table, index or view: "?" for the
// schema, then "?" for the object; empty for the other categories.
QString column_statement(SchemaCategory category);
// Names of the column query's parameters in marker order.
QStringList column_parameters(SchemaCategory category);

// ---- keys ----

// n counts the category's object rows from 0; i is the position of the
// table, index or view whose columns are listed.
QString object_key(SchemaCategory category, const QString& text, size_t n);
QString column_key(SchemaCategory category, const QString& column, size_t i);  // Table, Index, View
QString range_key(const QString& range, size_t n);                            // a sequence's detail
QString event_key(const QString& event, size_t n);                            // a trigger's detail

// ---- listing ----

// A node to add: the last child of parentKey.
using SchemaNode = KeyedTree::Child;

// Sends the category's queries for the schema on the connection, each on a
// new prepared command whose result replaces rs, and returns the nodes they
// give in order of addition: for Table, Index and View all object nodes,
// then each object's columns; for Sequences and Trigger each object followed
// by its one detail. rs is left closed. Throws DbError; on a failure the
// nodes read so far are dropped.
std::vector<SchemaNode> list_schema_objects(SchemaCategory category, const QString& schema,
                                            db::Connection& conn, db::Recordset& rs);

// ---- tool tips ----

// The tree's tool-tip text after the mouse moved: over no node it stays as
// it was; over a node it is the tip of the node's text, or empty.
QString tree_tip_after_move(const std::optional<QString>& nodeText, const QString& currentTip);

}  // namespace sirol::sqltool
