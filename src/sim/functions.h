#pragma once

#include <QString>

struct sqlite3;

namespace sirol::sim {

// A double as Oracle would print it: plain decimals, shortest form that
// reads back the same, an exponent only for very large or small magnitudes.
QString formatNumber(double d);

// Registers the Oracle functions SQLite lacks (NVL, NVL2, DECODE, INITCAP,
// ORA_CONCAT, ORA_DIV, ORA_SYSDATE, ORA_TYPE) and replaces SUBSTR, INSTR, UPPER and
// LOWER with Oracle's rules.
void registerFunctions(sqlite3* db);

}  // namespace sirol::sim
