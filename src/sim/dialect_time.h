#pragma once

#include <vector>

#include "sim/dialect.h"

// The Oracle-dialect layer's rewrites for TIMESTAMP and INTERVAL: literals,
// SYSTIMESTAMP and its kin, CAST to a time type, and the column types of
// CREATE TABLE spelled so that SQLite keeps them.
namespace sirol::sim {

// TIMESTAMP '...', INTERVAL '...' qualifier, SYSTIMESTAMP, CURRENT_TIMESTAMP,
// LOCALTIMESTAMP or CURRENT_DATE at in[i]: appends the rewrite to out, moves i
// to the last token it took and returns true; false when in[i] is none of
// them. Throws DbError for a literal Oracle would refuse.
bool rewriteTimeToken(const std::vector<Token>& in, size_t& i, std::vector<Token>& out);

// CAST (x AS DATE | TIMESTAMP ... | INTERVAL ...) as ORA_CAST_TIME (x, 'type'),
// x AT TIME ZONE zone and x AT LOCAL as ORA_AT_ZONE (x, zone).
std::vector<Token> rewriteTimeForms(const std::vector<Token>& in);

// TIMESTAMP(p) WITH [LOCAL] TIME ZONE and INTERVAL YEAR(p) TO MONTH / DAY(p)
// TO SECOND(s) in column definitions t[from, to) as TIMESTAMP_TZ(p),
// TIMESTAMP_LTZ(p), INTERVAL_YM(p), INTERVAL_DS(p, s). Returns the new end.
size_t reshapeTimeTypes(std::vector<Token>& t, size_t from, size_t to);

// INSERT INTO t [(columns)] VALUES (...) and UPDATE t SET c = ...: a value
// written to a TIMESTAMP or INTERVAL column is cast to the column's type, so
// that every value of the column is stored in one form and compares right.
void castTimeWrites(std::vector<Node>& level, const Context& context);

}  // namespace sirol::sim
