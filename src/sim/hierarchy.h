#pragma once

#include <optional>
#include <vector>

#include "sim/dialect.h"

// Oracle's hierarchical queries as SQLite's recursive common table expressions.
namespace sirol::sim {

// A query block with CONNECT BY: START WITH rows first, then the rows whose
// PRIOR terms match a row of the level above, with LEVEL,
// SYS_CONNECT_BY_PATH, CONNECT_BY_ROOT, CONNECT_BY_ISLEAF and ORDER SIBLINGS
// BY. Returns nothing for a block without CONNECT BY.
std::optional<std::vector<Node>> hierarchicalQuery(const std::vector<Node>& block, const Context& context);

}  // namespace sirol::sim
