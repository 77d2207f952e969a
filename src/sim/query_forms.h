#pragma once

#include <vector>

#include "sim/dialect.h"

// Oracle's query forms that SQLite spells otherwise or lacks, rewritten on
// one nested level before it is emitted: the row-limiting clause (see
// row_limit.h), MINUS, FOR UPDATE, Oracle's NULL ordering, > ANY / > ALL, ROWNUM, (+) outer
// joins, hierarchical queries, ROLLUP / CUBE / GROUPING SETS, and the
// implicit conversions of a text compared with a number or a date.
namespace sirol::sim {

// Throws DbError for what Oracle refuses.
std::vector<Node> queryForms(const std::vector<Node>& level, const Context& context);

}  // namespace sirol::sim
