#include "sim/hierarchy.h"

namespace sirol::sim {

std::optional<std::vector<Node>> hierarchicalQuery(const std::vector<Node>&, const Context&) { return std::nullopt; }

}  // namespace sirol::sim
