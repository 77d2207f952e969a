#pragma once

#include <vector>

#include "sim/dialect.h"

// Errors Oracle's parser raises for a query block before it runs.
namespace sirol::sim {

// A block (SELECT ... [FROM ...]) as written: throws ORA-00923 without FROM,
// ORA-00933 for AS before a table alias, ORA-00937 / ORA-00979 for a
// column beside an aggregate that is not grouped.
void checkQueryBlock(const std::vector<Node>& block);

// Whether name (upper case) is an aggregate function's, Oracle's or one the rewrites call.
bool isAggregateName(const QString& name);

}  // namespace sirol::sim
