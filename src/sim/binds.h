#pragma once

#include "common/db/driver.h"

struct sqlite3_stmt;

// Bound parameters of the demo instance: Oracle values as SQLite binds.
namespace sirol::sim {

// Binds p at the 1-based index; output-only parameters bind NULL, and so
// does an empty string, which Oracle takes for NULL.
void bind(sqlite3_stmt* st, int index, const db::BoundParam& p);

}  // namespace sirol::sim
