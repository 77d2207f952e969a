#include "sim/functions.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <optional>
#include <variant>

#include <QDateTime>

#include <sqlite3.h>

#include "platform/clock.h"
#include "sim/dictionary.h"
#include "sim/exact_number.h"
#include "sim/function_support.h"
#include "sim/functions_time.h"
#include "sim/number_format.h"
#include "sim/stored_date.h"

namespace sirol::sim {

QString formatNumber(double given, double* readsAs)
{
    if (readsAs) *readsAs = given;
    if (std::isnan(given)) return QStringLiteral("NaN");
    if (std::isinf(given)) return given > 0 ? QStringLiteral("~") : QStringLiteral("-~");
    // A double holds 15 significant decimal digits; what lies beyond is binary drift (0.1 + 0.2).
    char digits[32];
    double d = given;
    const auto rounded = std::to_chars(digits, digits + sizeof digits, given, std::chars_format::general, 15);
    std::from_chars(digits, rounded.ptr, d);
    if (readsAs) *readsAs = d;
    if (d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(static_cast<long long>(d));
    char buf[400];
    const double mag = std::fabs(d);
    const bool plain = mag >= 1e-10 && mag < 1e20;
    const auto r = std::to_chars(buf, buf + sizeof buf, d, plain ? std::chars_format::fixed : std::chars_format::scientific);
    QString s = QString::fromLatin1(buf, r.ptr - buf);
    if (plain) return s;
    // 1.5e+30 -> 1.5E+30, 1e-07 -> 1E-7
    const qsizetype e = s.indexOf(u'e');
    QString mantissa = s.left(e);
    QString exp = s.mid(e + 1);
    const QChar sign = exp[0];
    exp = exp.mid(1);
    while (exp.size() > 1 && exp[0] == u'0') exp.remove(0, 1);
    return mantissa + u'E' + sign + exp;
}

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) return true;
    return false;
}

void addFunction(sqlite3* db, const char* name, int least, int most, void (*fn)(sqlite3_context*, int, sqlite3_value**),
                 bool deterministic)
{
    for (int n = least; n <= most; ++n)
        sqlite3_create_function_v2(db, name, n, SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0), nullptr, fn, nullptr, nullptr,
                                   nullptr);
}

// The text Oracle would convert a value to; a null QString for NULL.
QString textOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return formatNumber(sqlite3_value_double(v));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

// Oracle has no empty strings: an empty result is NULL.
void resultText(sqlite3_context* ctx, const QString& s)
{
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

bool isNumeric(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

namespace {

// DECODE's comparison: NULL matches NULL; numbers compare as numbers.
bool same(sqlite3_value* a, sqlite3_value* b)
{
    if (isNull(a) || isNull(b)) return isNull(a) && isNull(b);
    if (isNumeric(a) || isNumeric(b)) {
        bool okA = true, okB = true;
        const double x = isNumeric(a) ? sqlite3_value_double(a) : textOf(a).trimmed().toDouble(&okA);
        const double y = isNumeric(b) ? sqlite3_value_double(b) : textOf(b).trimmed().toDouble(&okB);
        if (okA && okB) return x == y;
    }
    return textOf(a) == textOf(b);
}

void fnConcat(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) && isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, textOf(argv[0]) + textOf(argv[1]));
}

void fnDiv(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && timeDivision(ctx, argv)) return;
    const double den = sqlite3_value_double(argv[1]);
    if (den == 0) {
        sqlite3_result_error(ctx, "ORA-01476: divisor is equal to zero", -1);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const sqlite3_int64 n = sqlite3_value_int64(argv[0]);
        const sqlite3_int64 d = sqlite3_value_int64(argv[1]);
        if (d != -1 && n % d == 0) return sqlite3_result_int64(ctx, n / d);
    }
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) / den);
}

// As SQLite multiplies, integers while the product fits; an interval by a number is an interval.
void fnMul(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    if ((sqlite3_value_type(argv[0]) == SQLITE_TEXT || sqlite3_value_type(argv[1]) == SQLITE_TEXT) && timeMultiplication(ctx, argv)) return;
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_numeric_type(argv[1]) == SQLITE_INTEGER) {
        sqlite3_int64 product = 0;
        if (!__builtin_mul_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &product))
            return sqlite3_result_int64(ctx, product);
    }
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) * sqlite3_value_double(argv[1]));
}

void fnNvl(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_value(ctx, isNull(argv[0]) ? argv[1] : argv[0]);
}

void fnNvl2(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_value(ctx, isNull(argv[0]) ? argv[2] : argv[1]);
}

void fnDecode(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 3) {
        sqlite3_result_error(ctx, "ORA-00938: not enough arguments for function", -1);
        return;
    }
    for (int i = 1; i + 1 < argc; i += 2)
        if (same(argv[0], argv[i])) {
            sqlite3_result_value(ctx, argv[i + 1]);
            return;
        }
    if (argc % 2 == 0)
        sqlite3_result_value(ctx, argv[argc - 1]);
    else
        sqlite3_result_null(ctx);
}

void fnInitcap(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    QString s = textOf(argv[0]).toLower();
    bool start = true;
    for (QChar& c : s) {
        if (start && c.isLetter()) c = c.toUpper();
        start = !c.isLetterOrNumber();
    }
    resultText(ctx, s);
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv) { resultText(ctx, textOf(argv[0]).toUpper()); }
void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv) { resultText(ctx, textOf(argv[0]).toLower()); }

void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]);
    long long pos = static_cast<long long>(std::trunc(sqlite3_value_double(argv[1])));
    if (pos == 0) pos = 1;
    const long long start = pos > 0 ? pos - 1 : s.size() + pos;
    if (start < 0 || start >= s.size()) return sqlite3_result_null(ctx);
    long long len = s.size() - start;
    if (argc == 3) len = std::min(len, static_cast<long long>(std::trunc(sqlite3_value_double(argv[2]))));
    if (len < 1) return sqlite3_result_null(ctx);
    resultText(ctx, s.mid(start, len));
}

void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]);
    const QString sub = textOf(argv[1]);
    const long long pos = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    const long long nth = argc > 3 ? sqlite3_value_int64(argv[3]) : 1;
    if (nth < 1) {
        sqlite3_result_error(ctx, "ORA-01428: argument is out of range", -1);
        return;
    }
    qsizetype found = -1;
    if (pos > 0) {
        qsizetype from = pos - 1;
        for (long long k = 0; k < nth && from <= s.size(); ++k) {
            found = s.indexOf(sub, from);
            if (found < 0) break;
            from = found + 1;
        }
    } else if (pos < 0) {
        qsizetype from = s.size() + pos;
        for (long long k = 0; k < nth && from >= 0; ++k) {
            found = s.lastIndexOf(sub, from);
            if (found < 0) break;
            from = found - 1;
        }
    }
    sqlite3_result_int64(ctx, found < 0 ? 0 : found + 1);
}

void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, sirol::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void fnType(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const OracleType t = oracleType(textOf(argv[0]));
    const QString part = textOf(argv[1]);
    int n = -1;
    if (part == u"TYPE") return resultText(ctx, t.name);
    if (part == u"LENGTH") n = t.length;
    else if (part == u"PRECISION") n = t.precision;
    else if (part == u"SCALE") n = t.scale;
    if (n < 0)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int(ctx, n);
}

}  // namespace

// ---- dates and format models ---------------------------------------------

std::optional<QDateTime> dateOf(sqlite3_value* v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) return std::nullopt;
    const std::optional<StoredDate> d = readStoredDate(sqlite3_value_text(v), sqlite3_value_bytes(v));
    if (d) return wallClock(d->day, d->time);
    // a timestamp serves where a date is wanted, without its fractional seconds
    if (const auto t = timestampOf(v)) return wallClock(t->day, QTime(0, 0).addSecs(t->seconds));
    return std::nullopt;
}

void resultDate(sqlite3_context* ctx, const QDateTime& dt)
{
    if (!dt.isValid()) return sqlite3_result_null(ctx);
    char text[32];
    sqlite3_result_text(ctx, text, writeStoredDate(dt.date(), dt.time(), text), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, int code, const char* text)
{
    const QByteArray m = QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(QLatin1String(text)).toUtf8();
    sqlite3_result_error(ctx, m.constData(), static_cast<int>(m.size()));
}

namespace {

// NLS_DATE_FORMAT of the session the function was registered for.
QString sessionDateFormat(sqlite3_context* ctx)
{
    const auto* format = static_cast<const QString*>(sqlite3_user_data(ctx));
    return format ? *format : QStringLiteral("DD-MON-RR");
}

// The nlsparam argument of a number conversion; ORA-12702 when it is not valid.
std::optional<NumericNls> numericNlsArgument(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 3 || isNull(argv[2])) return NumericNls{};
    auto nls = readNumericNls(textOf(argv[2]));
    if (!nls) resultError(ctx, 12702, "invalid NLS parameter string used in SQL function");
    return nls;
}

// The nlsparam argument of a date conversion: the instance speaks AMERICAN only.
bool dateNlsArgument(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 3 || isNull(argv[2])) return true;
    const auto settings = readNlsParameters(textOf(argv[2]));
    if (!settings || settings->size() != 1 || !settings->contains(QStringLiteral("NLS_DATE_LANGUAGE"))) {
        resultError(ctx, 12702, "invalid NLS parameter string used in SQL function");
        return false;
    }
    const QString language = settings->value(QStringLiteral("NLS_DATE_LANGUAGE")).toUpper();
    if (language != u"AMERICAN" && language != u"ENGLISH") {
        resultError(ctx, 3001, "unimplemented feature");
        return false;
    }
    return true;
}

void fnToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    if (timeToChar(ctx, argc, argv)) return;
    const QString format = argc > 1 ? textOf(argv[1]) : QString();
    if (const auto dt = dateOf(argv[0])) {
        if (!dateNlsArgument(ctx, argc, argv)) return;
        const auto s = formatDate(*dt, format.isEmpty() ? sessionDateFormat(ctx) : format);
        if (!s) return resultError(ctx, 1821, "date format not recognized");
        return resultText(ctx, *s);
    }
    if (format.isEmpty()) return resultText(ctx, textOf(argv[0]));
    bool ok = isNumeric(argv[0]);
    const double v = ok ? sqlite3_value_double(argv[0]) : textOf(argv[0]).trimmed().toDouble(&ok);
    if (!ok) return resultError(ctx, 1722, "invalid number");
    const auto nls = numericNlsArgument(ctx, argc, argv);
    if (!nls) return;
    const auto s = formatNumberModel(v, textOf(argv[0]), format, *nls);
    if (!s) return resultError(ctx, 1481, "invalid number format model");
    resultText(ctx, *s);
}

void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    if (const auto dt = dateOf(argv[0]); dt && argc == 1) return resultDate(ctx, *dt);
    if (!dateNlsArgument(ctx, argc, argv)) return;
    const QString format = argc > 1 ? textOf(argv[1]) : sessionDateFormat(ctx);
    const auto r = parseDate(textOf(argv[0]).trimmed(), format);
    if (const int* code = std::get_if<int>(&r)) return resultError(ctx, *code, dateError(*code));
    resultDate(ctx, std::get<QDateTime>(r));
}

void fnToNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    if (isNumeric(argv[0])) return sqlite3_result_value(ctx, argv[0]);
    const QString s = textOf(argv[0]).trimmed();
    bool ok = false;
    if (argc > 1 && !isNull(argv[1])) {
        const auto nls = numericNlsArgument(ctx, argc, argv);
        if (!nls) return;
        const std::optional<double> v = readNumberModel(s, textOf(argv[1]), *nls);
        if (!v) return resultError(ctx, 1722, "invalid number");
        if (*v == std::trunc(*v) && std::fabs(*v) < 9e18) return sqlite3_result_int64(ctx, static_cast<long long>(*v));
        return sqlite3_result_double(ctx, *v);
    }
    // every digit of a plain number, within NUMBER's range
    if (const std::optional<Decimal> d = parseDecimal(s.toLatin1()); d && d->exponent <= 126)
        return resultDecimal(ctx, roundToDigits(*d, numberDigits));
    const long long n = s.toLongLong(&ok);
    if (ok) return sqlite3_result_int64(ctx, n);
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return resultError(ctx, 1722, "invalid number");
    sqlite3_result_double(ctx, d);
}

void roundOrTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool round)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) return sqlite3_result_null(ctx);
    if (const auto dt = dateOf(argv[0])) {
        const auto unit = dateUnit(*dt, argc > 1 ? textOf(argv[1]) : QStringLiteral("DD"), round);
        if (!unit) return resultError(ctx, 1899, "bad precision specifier");
        return resultDate(ctx, *unit);
    }
    bool ok = isNumeric(argv[0]);
    const double v = ok ? sqlite3_value_double(argv[0]) : textOf(argv[0]).trimmed().toDouble(&ok);
    if (!ok) return resultError(ctx, 1722, "invalid number");
    const int places = argc > 1 ? static_cast<int>(sqlite3_value_int64(argv[1])) : 0;
    const double f = std::pow(10.0, places);
    double r = round ? std::round(v * f) / f : std::trunc(v * f) / f;
    if (places > 0) r = QString::number(r, 'f', places).toDouble();  // 1.005 * 100 is 100.49999...
    if (r == std::trunc(r) && std::fabs(r) < 9e18) return sqlite3_result_int64(ctx, static_cast<long long>(r));
    sqlite3_result_double(ctx, r);
}

void fnTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) { roundOrTrunc(ctx, argc, argv, false); }
void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) { roundOrTrunc(ctx, argc, argv, true); }

void fnAddMonths(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const auto dt = dateOf(argv[0]);
    if (!dt) return resultError(ctx, 1861, "literal does not match format string");
    const QDate d = dt->date();
    const QDate first = QDate(d.year(), d.month(), 1).addMonths(static_cast<int>(sqlite3_value_int64(argv[1])));
    const int day = d.day() == d.daysInMonth() ? first.daysInMonth() : std::min(d.day(), first.daysInMonth());
    resultDate(ctx, wallClock(QDate(first.year(), first.month(), day), dt->time()));
}

void fnMonthsBetween(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const auto a = dateOf(argv[0]), b = dateOf(argv[1]);
    if (!a || !b) return resultError(ctx, 1861, "literal does not match format string");
    const QDate x = a->date(), y = b->date();
    const double whole = (x.year() - y.year()) * 12 + (x.month() - y.month());
    if (x.day() == y.day() || (x.day() == x.daysInMonth() && y.day() == y.daysInMonth()))
        return sqlite3_result_int64(ctx, static_cast<long long>(whole));
    const double seconds = (a->time().msecsSinceStartOfDay() - b->time().msecsSinceStartOfDay()) / 1000.0;
    sqlite3_result_double(ctx, whole + (x.day() - y.day() + seconds / 86400.0) / 31.0);
}

void fnLastDay(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const auto dt = dateOf(argv[0]);
    if (!dt) return resultError(ctx, 1861, "literal does not match format string");
    resultDate(ctx, wallClock(QDate(dt->date().year(), dt->date().month(), dt->date().daysInMonth()), dt->time()));
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

void add(sqlite3* db, const char* name, int argc, Fn fn, bool deterministic = true, const QString* dateFormat = nullptr)
{
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(db, name, argc, flags, const_cast<QString*>(dateFormat), fn, nullptr, nullptr, nullptr);
}

}  // namespace

void registerFunctions(sqlite3* db, const QString* dateFormat)
{
    add(db, "ORA_CONCAT", 2, fnConcat);
    add(db, "ORA_DIV", 2, fnDiv);
    add(db, "ORA_MUL", 2, fnMul);
    add(db, "NVL", 2, fnNvl);
    add(db, "NVL2", 3, fnNvl2);
    add(db, "DECODE", -1, fnDecode);
    add(db, "INITCAP", 1, fnInitcap);
    add(db, "UPPER", 1, fnUpper);
    add(db, "LOWER", 1, fnLower);
    add(db, "SUBSTR", 2, fnSubstr);
    add(db, "SUBSTR", 3, fnSubstr);
    for (int n = 2; n <= 4; ++n) add(db, "INSTR", n, fnInstr);
    add(db, "ORA_SYSDATE", 0, fnSysdate, false);
    add(db, "ORA_TYPE", 2, fnType);
    for (int n = 1; n <= 3; ++n) {
        add(db, "TO_CHAR", n, fnToChar, true, dateFormat);
        add(db, "TO_DATE", n, fnToDate, false, dateFormat);
    }
    for (int n = 1; n <= 2; ++n) {
        add(db, "TRUNC", n, fnTrunc);
        add(db, "ROUND", n, fnRound);
    }
    add(db, "TO_NUMBER", 1, fnToNumber);
    add(db, "TO_NUMBER", 2, fnToNumber);
    add(db, "TO_NUMBER", 3, fnToNumber);
    add(db, "ADD_MONTHS", 2, fnAddMonths);
    add(db, "MONTHS_BETWEEN", 2, fnMonthsBetween);
    add(db, "LAST_DAY", 1, fnLastDay);
}

}  // namespace sirol::sim
