#pragma once

#include <vector>

#include "sim/dialect.h"

namespace sirol::sim {

// CREATE INDEX [s.]i ON s.t (...): SQLite names the schema on the index only,
// so the table's owner moves onto an unqualified index name and leaves the
// table. An index owned elsewhere than its table stays as written.
void moveIndexTableOwner(std::vector<Token>& t);

}  // namespace sirol::sim
