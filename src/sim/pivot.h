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

// The columns of a FROM item, as the session prepares it; none when it does
// not prepare or the context cannot tell.
std::optional<QStringList> sourceColumns(const std::vector<Node>& source, const Context& context);

}  // namespace sirol::sim
