#pragma once

#include <vector>

#include <QString>

#include "sim/dialect.h"

// The emitter of the Oracle-dialect layer: writes nested, rewritten tokens
// out as SQLite text, turning Oracle's query forms (see query_forms.h), ||,
// division and column headings on the way.
namespace sirol::sim {

// SQLite text of one statement level and the groups inside it.
QString emitLevel(const std::vector<Node>& nodes, const Context& context);

}  // namespace sirol::sim
