#include "sim/grouping_sets.h"

namespace sirol::sim {

std::optional<std::vector<Node>> groupingSets(const std::vector<Node>&) { return std::nullopt; }

}  // namespace sirol::sim
