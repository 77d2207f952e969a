// Oracle's NUMBER as exact decimal digits: reading, rounding and writing
// them, and how the instance stores them in SQLite.
#include "sim/exact_number.h"

#include <algorithm>
#include <cstdlib>

#include <sqlite3.h>

#include "sim/functions.h"

namespace sirol::sim {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Keeps the first keep significant digits, rounding half away from zero.
Decimal keepDigits(Decimal d, int keep)
{
    if (d.isZero() || keep >= d.digits.size()) return d;
    if (keep < 0) return {};
    const bool up = d.digits[keep] >= '5';
    d.digits.truncate(keep);
    if (up) {
        qsizetype i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i < 0) {
            d.digits.prepend('1');
            ++d.exponent;
        } else {
            ++d.digits[i];
        }
    }
    while (!d.digits.isEmpty() && d.digits.back() == '0') d.digits.chop(1);
    if (d.isZero()) return {};
    return d;
}

// ORA_NUMBER(value)
void fnNumber(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // a text as short as this is exact in SQLite's own conversion
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT || sqlite3_value_bytes(argv[0]) <= 15) return sqlite3_result_value(ctx, argv[0]);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::optional<Decimal> d = parseDecimal(QByteArrayView(text, sqlite3_value_bytes(argv[0])));
    if (!d) return sqlite3_result_value(ctx, argv[0]);  // refused where it is stored
    resultDecimal(ctx, roundToDigits(*d, numberDigits));
}

}  // namespace

std::optional<Decimal> parseDecimal(QByteArrayView text)
{
    qsizetype i = 0, n = text.size();
    while (i < n && isBlank(text[i])) ++i;
    while (n > i && isBlank(text[n - 1])) --n;
    Decimal d;
    if (i < n && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
    QByteArray all;
    int point = -1;
    for (; i < n; ++i) {
        if (isDigit(text[i])) all.append(text[i]);
        else if (text[i] == '.' && point < 0) point = static_cast<int>(all.size());
        else break;
    }
    if (all.isEmpty()) return std::nullopt;
    long long exponent = point < 0 ? all.size() : point;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool minus = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
        if (i >= n) return std::nullopt;
        long long e = 0;
        for (; i < n && isDigit(text[i]); ++i)
            if (e < 1000000) e = e * 10 + (text[i] - '0');
        exponent += minus ? -e : e;
    }
    if (i != n) return std::nullopt;
    qsizetype lead = 0;
    while (lead < all.size() && all[lead] == '0') ++lead;
    all.remove(0, lead);
    exponent -= lead;
    while (!all.isEmpty() && all.back() == '0') all.chop(1);
    if (all.isEmpty()) return Decimal{};
    d.digits = all;
    d.exponent = static_cast<int>(std::clamp(exponent, -1000000LL, 1000000LL));
    return d;
}

Decimal roundToScale(Decimal d, int scale)
{
    const long long keep = static_cast<long long>(d.exponent) + scale;
    return keepDigits(std::move(d), static_cast<int>(std::clamp(keep, -1LL, 1000000LL)));
}

Decimal roundToDigits(Decimal d, int significant) { return keepDigits(std::move(d), significant); }

QByteArray decimalText(const Decimal& d)
{
    if (d.isZero()) return QByteArrayLiteral("0");
    const qsizetype n = d.digits.size();
    const int e = d.exponent;
    QByteArray out = d.negative ? QByteArrayLiteral("-") : QByteArray();
    const qsizetype plainLength = e <= 0 ? 2 - e + n : std::max<qsizetype>(e, n) + (n > e ? 1 : 0);
    if (plainLength > 64) {
        out += d.digits.left(1);
        if (n > 1) out += '.' + d.digits.mid(1);
        return out + 'E' + (e - 1 < 0 ? '-' : '+') + QByteArray::number(std::abs(e - 1));
    }
    if (e <= 0) return out + "0." + QByteArray(-e, '0') + d.digits;
    if (e >= n) return out + d.digits + QByteArray(e - n, '0');
    return out + d.digits.left(e) + '.' + d.digits.mid(e);
}

bool fitsEngine(const Decimal& d)
{
    if (d.digits.size() <= 15) return true;
    if (d.exponent < d.digits.size() || d.exponent > 19) return false;
    const QByteArray whole = d.digits + QByteArray(d.exponent - d.digits.size(), '0');
    if (whole.size() < 19) return true;
    return whole <= (d.negative ? QByteArrayLiteral("9223372036854775808") : QByteArrayLiteral("9223372036854775807"));
}

void resultDecimal(sqlite3_context* ctx, const Decimal& d)
{
    const QByteArray text = decimalText(d);
    if (!fitsEngine(d)) return sqlite3_result_blob(ctx, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (d.exponent >= d.digits.size() && d.exponent <= 19) return sqlite3_result_int64(ctx, std::strtoll(text.constData(), nullptr, 10));
    sqlite3_result_double(ctx, std::strtod(text.constData(), nullptr));
}

std::optional<Decimal> storedDecimal(QByteArrayView blob)
{
    std::optional<Decimal> d = parseDecimal(blob);
    if (!d || fitsEngine(*d) || decimalText(*d) != blob) return std::nullopt;
    return d;
}

std::optional<Decimal> decimalOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return parseDecimal(QByteArray::number(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return parseDecimal(formatNumber(sqlite3_value_double(v)).toLatin1());
    case SQLITE_TEXT: case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
        return parseDecimal(QByteArrayView(p, sqlite3_value_bytes(v)));
    }
    default: return std::nullopt;
    }
}

void registerExactNumbers(sqlite3* db)
{
    sqlite3_create_function_v2(db, "ORA_NUMBER", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, fnNumber, nullptr,
                               nullptr, nullptr);
}

}  // namespace sirol::sim
