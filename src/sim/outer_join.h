#pragma once

#include <optional>
#include <vector>

#include "sim/dialect.h"

// Oracle's (+) outer-join marks as SQLite's LEFT JOIN.
namespace sirol::sim {

// One query block (SELECT ... FROM ... WHERE ...) whose WHERE marks
// columns with (+): the marked tables become LEFT JOIN sides ordered after
// the tables they join to, their marked terms the ON conditions. Marks may
// stand inside parentheses and BETWEEN, on several tables and conditions.
// Returns nothing when the block has no mark; throws Oracle's error for a
// form Oracle refuses (ORA-01719, ORA-01468, ORA-01416, ORA-25156).
std::optional<std::vector<Node>> outerJoins(const std::vector<Node>& block, const Context& context);

}  // namespace sirol::sim
