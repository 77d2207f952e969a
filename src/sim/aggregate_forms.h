#pragma once

#include <vector>

#include "sim/dialect.h"

// Oracle's aggregate and analytic call forms that SQLite has no syntax for,
// rewritten as calls of the instance's own aggregates: f (x) KEEP (DENSE_RANK
// FIRST | LAST ORDER BY ...), PERCENTILE_CONT / PERCENTILE_DISC (p) WITHIN
// GROUP (ORDER BY x), the hypothetical RANK, DENSE_RANK, PERCENT_RANK and
// CUME_DIST (v) WITHIN GROUP (ORDER BY x) and RATIO_TO_REPORT (x) OVER (...).
namespace sirol::sim {

// Rewrites the call whose name is nodes[i] (nodes[i + 1] its arguments) when
// it has one of these forms; returns whether it did. Throws DbError for
// what Oracle refuses.
bool aggregateForm(std::vector<Node>& nodes, size_t i);

}  // namespace sirol::sim
