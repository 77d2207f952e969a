#pragma once

#include <vector>

#include "sim/dialect.h"

struct sqlite3;

// DUMP (expr [, format [, start [, length]]]): a value's type code, length
// and bytes as Oracle stores them. The translation knows what the value
// is (a literal, a column of a declared type) and tells the function.
namespace sirol::sim {

// DUMP (x, ...) as ORA_DUMP (x, type, ...) on one level and the expressions
// inside it; type is the Oracle type code the translation knows of x, or 0.
void dumpCalls(std::vector<Node>& nodes, const Context& context);

// Registers ORA_DUMP.
void registerDumpFunction(sqlite3* db);

}  // namespace sirol::sim
