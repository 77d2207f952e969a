#pragma once

#include <vector>

#include "sim/dialect.h"

// The row-limiting clause of a query: OFFSET n ROW[S], FETCH FIRST|NEXT
// [n | n PERCENT] ROW[S] ONLY | WITH TIES, as SQLite's LIMIT and OFFSET.
namespace sirol::sim {

// Rewrites the clause on one nested level, before the other query forms.
// Throws DbError for what Oracle refuses.
void rowLimit(std::vector<Node>& nodes, const Context& context);

}  // namespace sirol::sim
