#pragma once

#include <optional>

#include <QString>

#include "sim/stored_time.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

// The demo instance's TIMESTAMP and INTERVAL functions: SYSTIMESTAMP and
// LOCALTIMESTAMP (as ORA_SYSTIMESTAMP, ORA_LOCALTIMESTAMP), TO_TIMESTAMP,
// TO_TIMESTAMP_TZ, FROM_TZ, SYS_EXTRACT_UTC, SESSIONTIMEZONE and DBTIMEZONE (as
// ORA_SESSIONTIMEZONE, ORA_DBTIMEZONE), NUMTODSINTERVAL, NUMTOYMINTERVAL, TO_DSINTERVAL,
// TO_YMINTERVAL and CAST to a time type (as ORA_CAST_TIME), and the parts
// of +, -, EXTRACT and TO_CHAR that meet such values.
namespace sirol::sim {

struct Connection;

// Conversions without a format model read the session's NLS formats. Also
// registers ORA_CONCAT again, showing timestamps and intervals as the session
// does: call it after registerFunctions.
void registerTimeFunctions(Connection& c);

// A stored timestamp, or nothing when the value is not one.
std::optional<Timestamp> timestampOf(sqlite3_value* v);

// a + b (sign 1) or a - b (sign -1) where either is a timestamp or an
// interval: sets the result and returns true; false leaves it to the
// arithmetic of dates and numbers.
bool timeArithmetic(sqlite3_context* ctx, sqlite3_value** argv, int sign);
// An interval divided by a number; false when the dividend is no interval.
bool timeDivision(sqlite3_context* ctx, sqlite3_value** argv);
// An interval times a number, either way round; false when neither is an interval.
bool timeMultiplication(sqlite3_context* ctx, sqlite3_value** argv);
// EXTRACT (field FROM v) of a timestamp or interval; false for other values.
bool timeExtract(sqlite3_context* ctx, const QString& field, sqlite3_value* v);
// TO_CHAR of a timestamp or interval; false for other values.
bool timeToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv);

}  // namespace sirol::sim
