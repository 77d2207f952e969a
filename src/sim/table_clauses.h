#pragma once

#include <vector>

#include "sim/dialect.h"

// What may follow a table in a FROM clause besides its alias: SAMPLE, and
// the flashback query's AS OF, rewritten on one nested level.
namespace sirol::sim {

// "table SAMPLE [BLOCK] (percent [, groups]) [SEED (n)]" as a subquery that
// keeps about that share of the rows. "table AS OF TIMESTAMP | SCN ..."
// fails as Oracle does when no undo holds the table's past: the instance
// keeps none. Throws DbError for what Oracle refuses.
void tableClauses(std::vector<Node>& nodes, const Context& context);

}  // namespace sirol::sim
