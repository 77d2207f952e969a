#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

// Oracle's NUMBER as exact decimal digits. The instance keeps a number as
// SQLite's integer or double where that holds it exactly (up to 15
// significant digits, or any 64-bit integer), and otherwise as a BLOB of
// its decimal text, so that up to 38 significant digits are stored, read
// and compared for equality exactly; arithmetic on such values goes
// through doubles.
namespace sirol::sim {

struct Decimal {
    bool negative = false;
    QByteArray digits;  // significant digits, no leading or trailing zeros; empty for zero
    int exponent = 0;   // the value is 0.digits times 10 to this power

    bool isZero() const { return digits.isEmpty(); }
    // Digits before the decimal point (0 for a value below 1).
    int integerDigits() const { return isZero() ? 0 : std::max(exponent, 0); }
};

// Oracle's number literal: blanks, a sign, digits with one decimal point,
// an exponent; nullopt for anything else.
std::optional<Decimal> parseDecimal(QByteArrayView text);

// Rounded half away from zero to scale places after the point (negative:
// to tens, hundreds...), or to a number of significant digits.
Decimal roundToScale(Decimal d, int scale);
Decimal roundToDigits(Decimal d, int significant);

// The most significant digits a NUMBER holds.
inline constexpr int numberDigits = 38;

// The default text form: digits, a leading minus sign, a decimal point
// ("-12.5", "0.001"); scientific ("1.5E+130") where that would be long.
QByteArray decimalText(const Decimal& d);

// Whether SQLite's integer or double holds the value exactly.
bool fitsEngine(const Decimal& d);

// The value as the instance stores it: integer, double or decimal BLOB.
void resultDecimal(sqlite3_context* ctx, const Decimal& d);

// A stored BLOB that is a decimal number as resultDecimal writes it.
std::optional<Decimal> storedDecimal(QByteArrayView blob);

// The value of any SQLite number, decimal BLOB or number text; nullopt
// for NULL and other values.
std::optional<Decimal> decimalOf(sqlite3_value* v);

// Registers ORA_NUMBER(value): a number text as the instance stores a
// number, other values as given.
void registerExactNumbers(sqlite3* db);

}  // namespace sirol::sim
