#pragma once

#include <QString>

struct sqlite3;

// The sizes the demo instance takes: bounds on statement text, nesting and
// values, so that no statement can exhaust the stack or the memory of the
// program before the time-out could stop it. Oracle's own limits guide them.
namespace sirol::sim {

// Characters of one statement or script the instance reads.
inline constexpr qsizetype kMaxStatementLength = 4 * 1024 * 1024;
// Levels of parentheses in one statement (Oracle nests subqueries 255 deep).
inline constexpr int kMaxNesting = 255;
// Bytes of one text or binary value, and of a translated statement.
inline constexpr int kMaxValueBytes = 16 * 1024 * 1024;

// Throws the Oracle error for a text longer than kMaxStatementLength.
void checkStatementLength(const QString& sql);
// Throws the Oracle error for nesting deeper than kMaxNesting.
[[noreturn]] void nestingTooDeep();

// Applies the value and statement bounds to an SQLite handle.
void limitSizes(sqlite3* db);

}  // namespace sirol::sim
