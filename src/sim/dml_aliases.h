#pragma once

#include <vector>

#include "sim/dialect.h"

// UPDATE and DELETE with a table alias, as Oracle writes them.
namespace sirol::sim {

// UPDATE t a SET a.x = ... / DELETE [FROM] t a ...: the alias after AS, the
// assigned columns without their qualifier.
void dmlAliases(std::vector<Token>& t);

}  // namespace sirol::sim
