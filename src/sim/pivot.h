#pragma once

#include <optional>
#include <vector>

#include <QStringList>

#include "sim/dialect.h"

// PIVOT and UNPIVOT in a FROM clause, rewritten on one nested level as the
// grouped and the cross-joined subqueries SQLite runs.
namespace sirol::sim {

// Replaces each "source PIVOT (...)" and "source UNPIVOT [INCLUDE | EXCLUDE
// NULLS] (...)" of the level. Throws DbError for a clause Oracle refuses.
void pivotClauses(std::vector<Node>& nodes, const Context& context);

// The columns of a FROM item as the session prepares it, after the WITH
// clause of its level (empty, or WITH ... up to the query); none when the
// context cannot tell. Throws Oracle's error for a source that does not prepare.
std::optional<QStringList> sourceColumns(const std::vector<Node>& source, const std::vector<Node>& with, const Context& context);

// The WITH clause that opens a level: its nodes up to the query, or none.
std::vector<Node> withClause(const std::vector<Node>& nodes);

}  // namespace sirol::sim
