#pragma once

#include <optional>
#include <vector>

#include "sim/dialect.h"

// GROUP BY ROLLUP, CUBE and GROUPING SETS as a union of plain groupings.
namespace sirol::sim {

// A query block whose GROUP BY holds ROLLUP, CUBE or GROUPING SETS: one
// grouping per set, the columns left out of a set NULL and GROUPING(col) 1
// for them. Returns nothing for any other block.
std::optional<std::vector<Node>> groupingSets(const std::vector<Node>& block);

}  // namespace sirol::sim
