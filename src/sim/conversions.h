#pragma once

#include <vector>

#include "sim/dialect.h"

// Oracle's implicit conversions where a literal meets a column of another
// type: a text compared with (or stored into) a DATE column is read in the
// session's date format, one compared with a NUMBER column must be a
// number (ORA-01722), and a text column compared with a number is read as
// a number.
namespace sirol::sim {

void convertLiterals(std::vector<Node>& level, const Context& context);

// Number literals past what SQLite's integers and doubles hold exactly
// become the instance's exact form of them, a sign before them included.
void exactNumbers(std::vector<Node>& level);

}  // namespace sirol::sim
