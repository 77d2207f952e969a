// TIMESTAMP and INTERVAL functions of the demo instance, and the parts of
// +, -, EXTRACT and TO_CHAR that meet such values.
#include "sim/functions_time.h"

#include <cmath>

#include <QRegularExpression>
#include <QTimeZone>

#include <sqlite3.h>

#include "platform/clock.h"
#include "sim/function_support.h"
#include "sim/session.h"
#include "sim/stored_date.h"

namespace sirol::sim {

namespace {

// An operand of arithmetic as the kind of time value it holds.
struct Operand {
    enum Kind { Other, Date, Stamp, DayToSecond, YearToMonth } kind = Other;
    Timestamp stamp;  // Date and Stamp
    Nanos span = 0;   // DayToSecond
    long long months = 0;
    bool datetime() const { return kind == Date || kind == Stamp; }
    bool interval() const { return kind == DayToSecond || kind == YearToMonth; }
};

Operand operandOf(sqlite3_value* v)
{
    Operand o;
    if (sqlite3_value_type(v) != SQLITE_TEXT) return o;
    const unsigned char* s = sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    if (n == 10 || n == 19) {
        if (const auto d = readStoredDate(s, n)) {
            o.kind = Operand::Date;
            o.stamp = Timestamp{d->day, d->time.msecsSinceStartOfDay() / 1000, 0, std::nullopt};
        }
    } else if (n == 29 || n == 36) {
        if (const auto t = readStoredTimestamp(s, n)) {
            o.kind = Operand::Stamp;
            o.stamp = *t;
        } else if (const auto span = readStoredDayToSecond(s, n)) {
            o.kind = Operand::DayToSecond;
            o.span = *span;
        }
    } else if (n == 13) {
        if (const auto m = readStoredYearToMonth(s, n)) {
            o.kind = Operand::YearToMonth;
            o.months = *m;
        }
    }
    return o;
}

void resultTimeError(sqlite3_context* ctx, int code) { resultError(ctx, code, timeError(code)); }

void resultStamp(sqlite3_context* ctx, const Timestamp& t)
{
    if (!t.day.isValid() || t.day.year() < 1 || t.day.year() > 9999)
        return resultError(ctx, 1841, "(full) year must be between -4713 and +9999, and not be 0");
    resultText(ctx, storedTimestamp(t));
}

void resultDayToSecond(sqlite3_context* ctx, Nanos v)
{
    const auto s = storedDayToSecond(v);
    if (!s) return resultTimeError(ctx, 1873);
    resultText(ctx, *s);
}

void resultYearToMonth(sqlite3_context* ctx, long long months)
{
    const auto s = storedYearToMonth(months);
    if (!s) return resultTimeError(ctx, 1873);
    resultText(ctx, *s);
}

// A date or timestamp moved by an interval: a DATE stays a DATE.
void resultShifted(sqlite3_context* ctx, const Operand& at, const Operand& by, int sign)
{
    Timestamp t = at.stamp;
    if (by.kind == Operand::DayToSecond) {
        t = fromWallNanos(wallNanos(at.stamp) + sign * by.span, at.stamp.offset);
    } else {
        const QDate first = QDate(t.day.year(), t.day.month(), 1).addMonths(static_cast<int>(sign * by.months));
        if (!first.isValid() || t.day.day() > first.daysInMonth()) return resultTimeError(ctx, 1839);
        t.day = QDate(first.year(), first.month(), t.day.day());
    }
    if (at.kind == Operand::Stamp) return resultStamp(ctx, t);
    resultDate(ctx, wallClock(t.day, QTime(0, 0).addSecs(t.seconds)));
}

long long tenTo(int n)
{
    long long v = 1;
    while (n-- > 0) v *= 10;
    return v;
}

const char* const kBadArithmetic = "invalid data type for datetime/interval arithmetic";

}  // namespace

std::optional<Timestamp> timestampOf(sqlite3_value* v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) return std::nullopt;
    return readStoredTimestamp(sqlite3_value_text(v), sqlite3_value_bytes(v));
}

bool timeArithmetic(sqlite3_context* ctx, sqlite3_value** argv, int sign)
{
    // dates and numbers, by far the most met, leave at once by their lengths
    auto mayBeTimed = [](sqlite3_value* v) {
        if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
        const int n = sqlite3_value_bytes(v);
        return n == 29 || n == 36 || n == 13;
    };
    if (!mayBeTimed(argv[0]) && !mayBeTimed(argv[1])) return false;
    const Operand a = operandOf(argv[0]), b = operandOf(argv[1]);
    const bool timed = a.kind == Operand::Stamp || a.interval() || b.kind == Operand::Stamp || b.interval();
    if (!timed) return false;
    if (a.datetime() && b.interval()) {
        resultShifted(ctx, a, b, sign);
    } else if (a.interval() && b.datetime()) {
        if (sign < 0) resultError(ctx, 30081, kBadArithmetic);
        else resultShifted(ctx, b, a, 1);
    } else if (a.datetime() && b.datetime()) {
        if (sign > 0) {
            resultError(ctx, 30081, kBadArithmetic);
        } else {
            const bool zoned = a.stamp.offset && b.stamp.offset;
            resultDayToSecond(ctx, zoned ? utcNanos(a.stamp) - utcNanos(b.stamp) : wallNanos(a.stamp) - wallNanos(b.stamp));
        }
    } else if (a.kind == Operand::DayToSecond && b.kind == Operand::DayToSecond) {
        resultDayToSecond(ctx, a.span + sign * b.span);
    } else if (a.kind == Operand::YearToMonth && b.kind == Operand::YearToMonth) {
        resultYearToMonth(ctx, a.months + sign * b.months);
    } else if (a.interval() || b.interval()) {
        if (isNull(argv[0]) || isNull(argv[1])) sqlite3_result_null(ctx);
        else resultError(ctx, 30081, kBadArithmetic);
    } else {
        return false;  // a timestamp and a number: a DATE, as dates do
    }
    return true;
}

bool timeDivision(sqlite3_context* ctx, sqlite3_value** argv)
{
    const Operand o = operandOf(argv[0]);
    if (!o.interval()) return false;
    bool ok = isNumeric(argv[1]);
    const double by = ok ? sqlite3_value_double(argv[1]) : textOf(argv[1]).trimmed().toDouble(&ok);
    if (!ok) return resultError(ctx, 30081, kBadArithmetic), true;
    if (by == 0) return resultError(ctx, 1476, "divisor is equal to zero"), true;
    if (o.kind == Operand::YearToMonth) return resultYearToMonth(ctx, static_cast<long long>(std::trunc(o.months / by))), true;
    // kept to microseconds, as NUMTODSINTERVAL keeps them
    resultDayToSecond(ctx, static_cast<Nanos>(std::roundl(static_cast<long double>(o.span) / by / 1000.0L)) * 1000);
    return true;
}

bool timeMultiplication(sqlite3_context* ctx, sqlite3_value** argv)
{
    const Operand a = operandOf(argv[0]), b = operandOf(argv[1]);
    if (!a.interval() && !b.interval()) return false;
    const Operand& o = a.interval() ? a : b;
    sqlite3_value* factor = a.interval() ? argv[1] : argv[0];
    const Operand f = a.interval() ? b : a;
    bool ok = !f.datetime() && !f.interval();
    const double by = ok && isNumeric(factor) ? sqlite3_value_double(factor) : textOf(factor).trimmed().toDouble(&ok);
    if (!ok || f.datetime() || f.interval()) return resultError(ctx, 30081, kBadArithmetic), true;
    if (o.kind == Operand::YearToMonth) {
        const long double months = std::trunc(static_cast<long double>(o.months) * by);
        if (std::fabs(months) > static_cast<long double>(kMostMonths)) return resultTimeError(ctx, 1873), true;
        return resultYearToMonth(ctx, static_cast<long long>(months)), true;
    }
    // kept to microseconds, as a division keeps them
    const long double micros = std::roundl(static_cast<long double>(o.span) * by / 1000.0L);
    if (std::fabs(micros) >= static_cast<long double>(kMostDays + 1) * 86400.0L * 1000000.0L) return resultTimeError(ctx, 1873), true;
    resultDayToSecond(ctx, static_cast<Nanos>(micros) * 1000);
    return true;
}

bool timeExtract(sqlite3_context* ctx, const QString& field, sqlite3_value* v)
{
    const Operand o = operandOf(v);
    if (o.kind == Operand::Other || o.kind == Operand::Date) return false;
    auto bad = [&] { resultError(ctx, 30076, "invalid extract field for extract source"); };
    if (o.kind == Operand::Stamp) {
        const Timestamp& t = o.stamp;
        if (field == u"YEAR") sqlite3_result_int(ctx, t.day.year());
        else if (field == u"MONTH") sqlite3_result_int(ctx, t.day.month());
        else if (field == u"DAY") sqlite3_result_int(ctx, t.day.day());
        else if (field == u"HOUR") sqlite3_result_int(ctx, t.seconds / 3600);
        else if (field == u"MINUTE") sqlite3_result_int(ctx, t.seconds / 60 % 60);
        else if (field == u"SECOND") {
            if (t.nanos == 0) sqlite3_result_int(ctx, t.seconds % 60);
            else sqlite3_result_double(ctx, t.seconds % 60 + t.nanos / 1e9);
        } else if (field == u"TIMEZONE_HOUR" || field == u"TIMEZONE_MINUTE" || field == u"TIMEZONE_REGION" || field == u"TIMEZONE_ABBR") {
            if (!t.offset) return bad(), true;
            if (field == u"TIMEZONE_HOUR") sqlite3_result_int(ctx, *t.offset / 60);
            else if (field == u"TIMEZONE_MINUTE") sqlite3_result_int(ctx, *t.offset % 60);
            else resultText(ctx, field == u"TIMEZONE_REGION" ? QStringLiteral("UNKNOWN") : QStringLiteral("UNK"));
        } else {
            bad();
        }
        return true;
    }
    if (o.kind == Operand::YearToMonth) {
        if (field == u"YEAR") sqlite3_result_int64(ctx, o.months / 12);
        else if (field == u"MONTH") sqlite3_result_int64(ctx, o.months % 12);
        else bad();
        return true;
    }
    const Nanos mag = o.span < 0 ? -o.span : o.span;
    const int sign = o.span < 0 ? -1 : 1;
    const long long seconds = static_cast<long long>(mag / kNanosPerSecond % 86400);
    const int nanos = static_cast<int>(mag % kNanosPerSecond);
    if (field == u"DAY") sqlite3_result_int64(ctx, sign * static_cast<long long>(mag / kNanosPerDay));
    else if (field == u"HOUR") sqlite3_result_int64(ctx, sign * (seconds / 3600));
    else if (field == u"MINUTE") sqlite3_result_int64(ctx, sign * (seconds / 60 % 60));
    else if (field == u"SECOND") {
        if (nanos == 0) sqlite3_result_int64(ctx, sign * (seconds % 60));
        else sqlite3_result_double(ctx, sign * (seconds % 60 + nanos / 1e9));
    } else {
        bad();
    }
    return true;
}

bool timeToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const Operand o = operandOf(argv[0]);
    if (o.kind == Operand::DayToSecond) return resultText(ctx, displayDayToSecond(o.span, 9, 6)), true;
    if (o.kind == Operand::YearToMonth) return resultText(ctx, displayYearToMonth(o.months, 9)), true;
    if (o.kind != Operand::Stamp) return false;
    QString format = argc > 1 ? textOf(argv[1]) : QString();
    if (format.isEmpty()) format = QLatin1String(o.stamp.offset ? "DD-MON-RR HH.MI.SSXFF AM TZR" : "DD-MON-RR HH.MI.SSXFF AM");
    const auto s = formatTimestamp(o.stamp, format, 6);
    if (!s) return resultError(ctx, 1821, "date format not recognized"), true;
    resultText(ctx, *s);
    return true;
}


namespace {

Timestamp now(bool zoned)
{
    const QDateTime at = sirol::clock().now();
    Timestamp t{at.date(), at.time().msecsSinceStartOfDay() / 1000, at.time().msec() * 1000000, std::nullopt};
    if (zoned) t.offset = at.offsetFromUtc() / 60;
    return t;
}

void fnSystimestamp(sqlite3_context* ctx, int, sqlite3_value**) { resultStamp(ctx, now(true)); }
void fnLocaltimestamp(sqlite3_context* ctx, int, sqlite3_value**) { resultStamp(ctx, now(false)); }

const Connection& sessionOf(sqlite3_context* ctx) { return *static_cast<const Connection*>(sqlite3_user_data(ctx)); }
QString sessionDateFormat(sqlite3_context* ctx) { return sessionOf(ctx).dateFormat; }

// A value as a timestamp: timestamps and dates as they are, text read by the model.
void toTimestamp(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool zoned, int fraction = 9)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const Operand o = operandOf(argv[0]);
    Timestamp t;
    if (o.datetime()) {
        t = o.stamp;
    } else {
        if (argc > 1 && isNull(argv[1])) return sqlite3_result_null(ctx);
        const QString format = argc > 1 ? textOf(argv[1]) : zoned ? sessionOf(ctx).timestampTzFormat : sessionOf(ctx).timestampFormat;
        auto r = parseTimestamp(textOf(argv[0]), format);
        if (argc == 1 && std::holds_alternative<int>(r)) {
            // a text that ends before the model does, as a date in the session's format
            const auto d = parseDate(textOf(argv[0]).trimmed(), sessionDateFormat(ctx));
            if (const auto* dt = std::get_if<QDateTime>(&d))
                r = Timestamp{dt->date(), dt->time().msecsSinceStartOfDay() / 1000, 0, std::nullopt};
        }
        if (const int* code = std::get_if<int>(&r)) return resultTimeError(ctx, *code);
        t = std::get<Timestamp>(r);
    }
    if (!zoned) t.offset.reset();
    else if (!t.offset) t.offset = sessionOffset();
    if (fraction < 9) {
        const long long unit = tenTo(9 - fraction);
        t = fromWallNanos((wallNanos(t) + unit / 2) / unit * unit, t.offset);  // rounded to the type's fractional seconds
    }
    resultStamp(ctx, t);
}

void fnToTimestamp(sqlite3_context* ctx, int argc, sqlite3_value** argv) { toTimestamp(ctx, argc, argv, false); }
void fnToTimestampTz(sqlite3_context* ctx, int argc, sqlite3_value** argv) { toTimestamp(ctx, argc, argv, true); }

std::optional<double> numberArgument(sqlite3_value* v)
{
    if (isNumeric(v)) return sqlite3_value_double(v);
    bool ok = false;
    const double d = textOf(v).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

void fnNumToDsInterval(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const auto n = numberArgument(argv[0]);
    if (!n) return resultError(ctx, 1722, "invalid number");
    const QString unit = textOf(argv[1]).trimmed().toUpper();
    const double seconds = unit == u"DAY" ? 86400 : unit == u"HOUR" ? 3600 : unit == u"MINUTE" ? 60 : unit == u"SECOND" ? 1 : 0;
    if (seconds == 0) return resultError(ctx, 1760, "illegal argument for function");
    const long double v = static_cast<long double>(*n) * seconds * kNanosPerSecond;
    if (std::fabs(v) >= static_cast<long double>(kMostDays + 1) * 86400.0L * kNanosPerSecond) return resultTimeError(ctx, 1873);
    resultDayToSecond(ctx, static_cast<Nanos>(std::roundl(v / 1000.0L)) * 1000);  // kept to microseconds, as a double holds them
}

void fnNumToYmInterval(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const auto n = numberArgument(argv[0]);
    if (!n) return resultError(ctx, 1722, "invalid number");
    const QString unit = textOf(argv[1]).trimmed().toUpper();
    if (unit != u"YEAR" && unit != u"MONTH") return resultError(ctx, 1760, "illegal argument for function");
    const double months = unit == u"YEAR" ? *n * 12 : *n;
    if (std::fabs(months) > static_cast<double>(kMostMonths)) return resultTimeError(ctx, 1873);
    resultYearToMonth(ctx, static_cast<long long>(std::trunc(months + (months < 0 ? -1e-9 : 1e-9))));
}

// ISO 8601 durations: P[nY][nM][nD][T[nH][nM][n[.f]S]], with a leading - for a negative one.
std::optional<QString> isoInterval(const QString& text, bool dayToSecond)
{
    static const QRegularExpression form(QStringLiteral(
        "^\\s*(-)?P(?:(\\d+)Y)?(?:(\\d+)M)?(?:(\\d+)D)?(?:T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+)(?:\\.(\\d+))?S)?)?\\s*$"));
    const auto m = form.match(text);
    if (!m.hasMatch() || text.trimmed().endsWith(u'P') || text.trimmed().endsWith(u'T')) return std::nullopt;
    const bool negative = !m.captured(1).isEmpty();
    auto n = [&](int g) { return m.captured(g).toLongLong(); };
    if (!dayToSecond) {
        if (!m.captured(4).isEmpty() || !m.captured(5).isEmpty() || !m.captured(6).isEmpty() || !m.captured(7).isEmpty()) return std::nullopt;
        const long long months = n(2) * 12 + n(3);
        return storedYearToMonth(negative ? -months : months);
    }
    if (!m.captured(2).isEmpty() || !m.captured(3).isEmpty()) return std::nullopt;
    const Nanos v = (((Nanos(n(4)) * 24 + n(5)) * 60 + n(6)) * 60 + n(7)) * kNanosPerSecond
                    + m.captured(8).left(9).leftJustified(9, u'0').toLongLong();
    return storedDayToSecond(negative ? -v : v);
}

// TO_DSINTERVAL and TO_YMINTERVAL: the SQL form of the interval, or ISO 8601.
void toInterval(sqlite3_context* ctx, sqlite3_value* v, bool dayToSecond, int leading = 9, int fraction = 9)
{
    if (isNull(v)) return sqlite3_result_null(ctx);
    Operand o = operandOf(v);
    if (o.kind != (dayToSecond ? Operand::DayToSecond : Operand::YearToMonth)) {
        const QString text = textOf(v);
        auto r = dayToSecond ? intervalLiteral(text, QStringLiteral("DAY"), 9, QStringLiteral("SECOND"), 9)
                             : intervalLiteral(text, QStringLiteral("YEAR"), 9, QStringLiteral("MONTH"), 0);
        if (const auto iso = isoInterval(text, dayToSecond)) r = *iso;
        if (const int* code = std::get_if<int>(&r)) return resultTimeError(ctx, *code);
        const QByteArray stored = std::get<QString>(r).toLatin1();
        const auto* bytes = reinterpret_cast<const unsigned char*>(stored.constData());
        const int n = static_cast<int>(stored.size());
        o.span = readStoredDayToSecond(bytes, n).value_or(0);
        o.months = readStoredYearToMonth(bytes, n).value_or(0);
    }
    // kept to the type's precisions: fractional seconds rounded, a leading field too wide refused
    if (!dayToSecond) {
        if ((o.months < 0 ? -o.months : o.months) / 12 >= tenTo(leading)) return resultTimeError(ctx, 1873);
        return resultYearToMonth(ctx, o.months);
    }
    Nanos mag = o.span < 0 ? -o.span : o.span;
    const long long unit = tenTo(9 - fraction);
    mag = (mag + unit / 2) / unit * unit;
    if (mag / kNanosPerDay >= tenTo(leading)) return resultTimeError(ctx, 1873);
    resultDayToSecond(ctx, o.span < 0 ? -mag : mag);
}

void fnToDsInterval(sqlite3_context* ctx, int, sqlite3_value** argv) { toInterval(ctx, argv[0], true); }
void fnToYmInterval(sqlite3_context* ctx, int, sqlite3_value** argv) { toInterval(ctx, argv[0], false); }

// ORA_CAST_TIME (value, type): CAST (value AS type) for DATE, TIMESTAMP [WITH [LOCAL] TIME ZONE] and the interval types.
void fnCastTime(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const QString type = textOf(argv[1]);
    const Operand o = operandOf(argv[0]);
    const bool dayToSecond = type.contains(QStringLiteral("SECOND"));
    const bool interval = type.startsWith(QStringLiteral("INTERVAL"));
    const bool wrong = isNumeric(argv[0]) || (interval ? o.datetime() || (o.interval() && (o.kind == Operand::DayToSecond) != dayToSecond)
                                                       : o.interval());
    if (wrong) {
        static const QRegularExpression precision(QStringLiteral("\\(\\d+\\)"));
        const QString expected = QString(type).remove(precision);
        const QString got = isNumeric(argv[0]) ? QStringLiteral("NUMBER")
                            : o.kind == Operand::Date ? QStringLiteral("DATE")
                            : o.kind == Operand::Stamp ? QStringLiteral("TIMESTAMP")
                            : o.kind == Operand::DayToSecond ? QStringLiteral("INTERVAL DAY TO SECOND") : QStringLiteral("INTERVAL YEAR TO MONTH");
        const QByteArray text = QStringLiteral("inconsistent datatypes: expected %1 got %2").arg(expected, got).toUtf8();
        return resultError(ctx, 932, text.constData());
    }
    // the precisions written: TIMESTAMP(p), INTERVAL DAY(p) TO SECOND(s), INTERVAL YEAR(p) TO MONTH
    static const QRegularExpression numbers(QStringLiteral("\\((\\d+)"));
    std::vector<int> given;
    for (auto it = numbers.globalMatch(type); it.hasNext();) given.push_back(it.next().captured(1).toInt());
    if (interval) {
        const int leading = given.empty() || type.startsWith(QStringLiteral("INTERVAL DAY TO")) || type.startsWith(QStringLiteral("INTERVAL YEAR TO")) ? 2 : given[0];
        const int fraction = dayToSecond ? (type.contains(QStringLiteral("SECOND(")) ? given.back() : 6) : 0;
        return toInterval(ctx, argv[0], dayToSecond, leading, fraction);
    }
    if (type == u"DATE") {
        if (o.datetime()) return resultDate(ctx, wallClock(o.stamp.day, QTime(0, 0).addSecs(o.stamp.seconds)));
        const auto r = parseDate(textOf(argv[0]).trimmed(), sessionDateFormat(ctx));
        if (const int* code = std::get_if<int>(&r)) return resultError(ctx, *code, dateError(*code));
        return resultDate(ctx, std::get<QDateTime>(r));
    }
    const bool zoned = type.contains(QStringLiteral("WITH TIME ZONE"));
    sqlite3_value* args[] = {argv[0]};
    toTimestamp(ctx, 1, args, zoned, given.empty() ? 6 : given[0]);
}

void fnSessionTimeZone(sqlite3_context* ctx, int, sqlite3_value**) { resultText(ctx, offsetText(sessionOffset())); }
// The database keeps its times in UTC, as Oracle advises.
void fnDbTimeZone(sqlite3_context* ctx, int, sqlite3_value**) { resultText(ctx, QStringLiteral("+00:00")); }

// SYS_EXTRACT_UTC (timestamp with time zone): the instant as a UTC timestamp.
void fnSysExtractUtc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const Operand o = operandOf(argv[0]);
    if (!o.datetime()) return resultError(ctx, 932, "inconsistent datatypes: expected TIMESTAMP WITH TIME ZONE got CHAR");
    Timestamp t = o.stamp;
    if (!t.offset) t.offset = sessionOffset();
    resultStamp(ctx, fromWallNanos(utcNanos(t)));
}

// FROM_TZ (timestamp, zone): the timestamp in the zone, an offset such as '-08:00' or a region.
void fnFromTz(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const Operand o = operandOf(argv[0]);
    if (o.kind != Operand::Stamp) return resultError(ctx, 932, "inconsistent datatypes: expected TIMESTAMP got DATE");
    const auto r = parseTimestamp(QStringLiteral("2000-01-01 ") + textOf(argv[1]), QStringLiteral("YYYY-MM-DD TZR"));
    if (const int* code = std::get_if<int>(&r)) return resultTimeError(ctx, *code);
    Timestamp t = o.stamp;
    const QString zone = textOf(argv[1]).trimmed();
    const QTimeZone named(zone.toUpper() == u"UTC" || zone.toUpper() == u"GMT" ? QByteArrayLiteral("UTC") : zone.toLatin1());
    t.offset = named.isValid() ? named.offsetFromUtc(QDateTime(t.day, QTime(0, 0).addSecs(t.seconds), named)) / 60 : std::get<Timestamp>(r).offset;
    resultStamp(ctx, t);
}

// ORA_AT_ZONE (value, zone): the same instant as a timestamp in another zone, an offset or a region.
void fnAtZone(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const Operand o = operandOf(argv[0]);
    if (!o.datetime()) return resultError(ctx, 932, "inconsistent datatypes: expected TIMESTAMP WITH TIME ZONE got CHAR");
    Timestamp t = o.stamp;
    if (!t.offset) t.offset = sessionOffset();
    const Nanos utc = utcNanos(t);
    const QString zone = textOf(argv[1]).trimmed();
    static const QRegularExpression numeric(QStringLiteral("^([+-])(\\d{1,2}):(\\d{2})$"));
    int offset = 0;
    if (const auto m = numeric.match(zone); m.hasMatch()) {
        offset = (m.captured(1) == u"-" ? -1 : 1) * (m.captured(2).toInt() * 60 + m.captured(3).toInt());
    } else {
        const QTimeZone named(zone.toUpper() == u"UTC" || zone.toUpper() == u"GMT" ? QByteArrayLiteral("UTC") : zone.toLatin1());
        if (!named.isValid()) return resultTimeError(ctx, 1882);
        const Timestamp at = fromWallNanos(utc);
        offset = named.offsetFromUtc(QDateTime(at.day, QTime(0, 0).addSecs(at.seconds), Qt::UTC)) / 60;
    }
    resultStamp(ctx, fromWallNanos(utc + Nanos(offset) * 60 * kNanosPerSecond, offset));
}

// ORA_CONCAT (a, b): a || b, with timestamps and intervals as the session shows them.
QString concatText(sqlite3_context* ctx, sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const int n = sqlite3_value_bytes(v);
        if (n == 29 || n == 36 || n == 13) {
            const Connection& c = sessionOf(ctx);
            if (const auto shown = displayStoredTime(sqlite3_value_text(v), n, TimeType{}, c.timestampFormat, c.timestampTzFormat))
                return *shown;
        }
    }
    return textOf(v);
}

void fnConcat(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) && isNull(argv[1])) return sqlite3_result_null(ctx);
    resultText(ctx, concatText(ctx, argv[0]) + concatText(ctx, argv[1]));
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

void add(sqlite3* db, const char* name, int argc, Fn fn, bool deterministic = true, Connection* session = nullptr)
{
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(db, name, argc, flags, session, fn, nullptr, nullptr, nullptr);
}

}  // namespace

void registerTimeFunctions(Connection& c)
{
    sqlite3* db = c.db;
    add(db, "ORA_SESSIONTIMEZONE", 0, fnSessionTimeZone, false);
    add(db, "ORA_DBTIMEZONE", 0, fnDbTimeZone, false);
    add(db, "SYS_EXTRACT_UTC", 1, fnSysExtractUtc);
    add(db, "FROM_TZ", 2, fnFromTz);
    add(db, "ORA_AT_ZONE", 2, fnAtZone, false);
    // || again, over the one the other functions register: it needs the session's formats
    add(db, "ORA_CONCAT", 2, fnConcat, true, &c);
    add(db, "ORA_SYSTIMESTAMP", 0, fnSystimestamp, false);
    add(db, "ORA_LOCALTIMESTAMP", 0, fnLocaltimestamp, false);
    for (int n = 1; n <= 3; ++n) {
        add(db, "TO_TIMESTAMP", n, fnToTimestamp, false, &c);
        add(db, "TO_TIMESTAMP_TZ", n, fnToTimestampTz, false, &c);
    }
    add(db, "NUMTODSINTERVAL", 2, fnNumToDsInterval);
    add(db, "NUMTOYMINTERVAL", 2, fnNumToYmInterval);
    add(db, "TO_DSINTERVAL", 1, fnToDsInterval);
    add(db, "TO_YMINTERVAL", 1, fnToYmInterval);
    add(db, "ORA_CAST_TIME", 2, fnCastTime, false, &c);
}

}  // namespace sirol::sim
