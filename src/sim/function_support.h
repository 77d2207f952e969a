#pragma once

#include <optional>
#include <variant>

#include <QDateTime>
#include <QString>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

// What the demo instance's SQL functions share: Oracle's reading of SQLite
// values, results with Oracle's rules, dates as the instance stores them
// ("YYYY-MM-DD HH24:MI:SS" texts) and date format models.
namespace sirol::sim {

bool isNull(sqlite3_value* v);
// Whether any of the arguments is NULL.
bool anyNull(int argc, sqlite3_value** argv);
bool isNumeric(sqlite3_value* v);
// The text Oracle would convert a value to; a null QString for NULL.
QString textOf(sqlite3_value* v);
// Oracle has no empty strings: an empty result is NULL.
void resultText(sqlite3_context* ctx, const QString& s);
// Registers fn under name for each count of arguments from least to most (-1, -1: any count).
void addFunction(sqlite3* db, const char* name, int least, int most, void (*fn)(sqlite3_context*, int, sqlite3_value**),
                 bool deterministic = true);
// Fails the call with "ORA-nnnnn: text".
void resultError(sqlite3_context* ctx, int code, const char* text);

// A stored date, or nothing when the value is not one.
std::optional<QDateTime> dateOf(sqlite3_value* v);
void resultDate(sqlite3_context* ctx, const QDateTime& dt);

extern const char* const monthNames[12];  // JANUARY ...
extern const char* const dayNames[7];     // SUNDAY ...

// A date by a format model; nothing for a model Oracle would not know.
std::optional<QString> formatDate(const QDateTime& dt, const QString& format);
// Reads text by a date format model; an Oracle error code on failure.
std::variant<QDateTime, int> parseDate(const QString& text, const QString& format);
const char* dateError(int code);  // the text of parseDate's error codes
// TRUNC (round false) or ROUND of a date to a format unit; nothing for a unit Oracle would not know.
std::optional<QDateTime> dateUnit(const QDateTime& dt, const QString& unit, bool round);

}  // namespace sirol::sim
