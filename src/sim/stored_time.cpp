// TIMESTAMP and INTERVAL values as the demo instance stores and shows them.
#include "sim/stored_time.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "common/db/digits.h"
#include "platform/clock.h"
#include "sim/function_support.h"
#include "sim/stored_date.h"

namespace sirol::sim {

using db::putDigits;

namespace {

// The digits at s[at, at + n) as a number, or -1 when any is not a digit.
long long digitsAt(const unsigned char* s, int at, int n)
{
    long long v = 0;
    for (int i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// hh:mm:ss.nnnnnnnnn at s[at]: seconds and nanoseconds, or nothing.
std::optional<std::pair<int, int>> clockAt(const unsigned char* s, int at)
{
    if (s[at + 2] != ':' || s[at + 5] != ':' || s[at + 8] != '.') return std::nullopt;
    const long long h = digitsAt(s, at, 2), m = digitsAt(s, at + 3, 2), sec = digitsAt(s, at + 6, 2), f = digitsAt(s, at + 9, 9);
    if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59 || f < 0) return std::nullopt;
    return std::make_pair(static_cast<int>(h * 3600 + m * 60 + sec), static_cast<int>(f));
}

QString nineDigits(long long v) { return QString::number(v).rightJustified(9, u'0'); }

QString clockText(long long seconds, int nanos, int fraction)
{
    char16_t buf[16];
    char16_t* p = putDigits(buf, static_cast<int>(seconds / 3600), 2);
    *p++ = u':';
    p = putDigits(p, static_cast<int>(seconds / 60 % 60), 2);
    *p++ = u':';
    p = putDigits(p, static_cast<int>(seconds % 60), 2);
    QString out = QString::fromUtf16(buf, p - buf);
    if (fraction > 0) out += u'.' + nineDigits(nanos).left(fraction);
    return out;
}

Nanos floorDiv(Nanos a, Nanos b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

std::optional<Timestamp> readStoredTimestamp(const unsigned char* s, int n)
{
    if ((n != 29 && n != 36) || s[4] != '-' || s[7] != '-' || s[10] != ' ') return std::nullopt;
    const long long y = digitsAt(s, 0, 4), mo = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    if (y < 0 || mo < 0 || d < 0 || !QDate::isValid(static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d))) return std::nullopt;
    const auto clock = clockAt(s, 11);
    if (!clock) return std::nullopt;
    Timestamp t{QDate(static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d)), clock->first, clock->second, std::nullopt};
    if (n == 36) {
        if (s[29] != ' ' || (s[30] != '+' && s[30] != '-') || s[33] != ':') return std::nullopt;
        const long long h = digitsAt(s, 31, 2), m = digitsAt(s, 34, 2);
        if (h < 0 || m < 0) return std::nullopt;
        t.offset = static_cast<int>((s[30] == '-' ? -1 : 1) * (h * 60 + m));
    }
    return t;
}

std::optional<Nanos> readStoredDayToSecond(const unsigned char* s, int n)
{
    if (n != 29 || (s[0] != '+' && s[0] != '-') || s[10] != ' ') return std::nullopt;
    const long long days = digitsAt(s, 1, 9);
    const auto clock = clockAt(s, 11);
    if (days < 0 || !clock) return std::nullopt;
    const Nanos v = days * kNanosPerDay + Nanos(clock->first) * kNanosPerSecond + clock->second;
    return s[0] == '-' ? -v : v;
}

std::optional<long long> readStoredYearToMonth(const unsigned char* s, int n)
{
    if (n != 13 || (s[0] != '+' && s[0] != '-') || s[10] != '-') return std::nullopt;
    const long long years = digitsAt(s, 1, 9), months = digitsAt(s, 11, 2);
    if (years < 0 || months < 0 || months > 11) return std::nullopt;
    return (s[0] == '-' ? -1 : 1) * (years * 12 + months);
}

QString storedTimestamp(const Timestamp& t)
{
    char16_t buf[24];
    char16_t* p = putDigits(buf, t.day.year(), 4);
    *p++ = u'-';
    p = putDigits(p, t.day.month(), 2);
    *p++ = u'-';
    p = putDigits(p, t.day.day(), 2);
    *p++ = u' ';
    QString out = QString::fromUtf16(buf, p - buf) + clockText(t.seconds, t.nanos, 9);
    if (t.offset) out += u' ' + offsetText(*t.offset);
    return out;
}

std::optional<QString> storedDayToSecond(Nanos v)
{
    const Nanos mag = v < 0 ? -v : v;
    const Nanos days = mag / kNanosPerDay;
    if (days > kMostDays) return std::nullopt;
    const Nanos rest = mag % kNanosPerDay;
    return QString(v < 0 ? u'-' : u'+') + nineDigits(static_cast<long long>(days)) + u' '
           + clockText(static_cast<long long>(rest / kNanosPerSecond), static_cast<int>(rest % kNanosPerSecond), 9);
}

std::optional<QString> storedYearToMonth(long long months)
{
    const long long mag = months < 0 ? -months : months;
    if (mag > kMostMonths) return std::nullopt;
    return QString(months < 0 ? u'-' : u'+') + nineDigits(mag / 12) + u'-' + QString::number(mag % 12).rightJustified(2, u'0');
}

Nanos wallNanos(const Timestamp& t)
{
    return (Nanos(t.day.toJulianDay()) * 86400 + t.seconds) * kNanosPerSecond + t.nanos;
}

Timestamp fromWallNanos(Nanos v, std::optional<int> offset)
{
    const Nanos day = floorDiv(v, kNanosPerDay);
    const Nanos rest = v - day * kNanosPerDay;
    return Timestamp{QDate::fromJulianDay(static_cast<qint64>(day)), static_cast<int>(rest / kNanosPerSecond),
                     static_cast<int>(rest % kNanosPerSecond), offset};
}

Nanos utcNanos(const Timestamp& t) { return wallNanos(t) - Nanos(t.offset.value_or(0)) * 60 * kNanosPerSecond; }

int sessionOffset() { return sirol::clock().now().offsetFromUtc() / 60; }

QString offsetText(int minutes)
{
    const int mag = minutes < 0 ? -minutes : minutes;
    return QString(minutes < 0 ? u'-' : u'+') + QString::number(mag / 60).rightJustified(2, u'0') + u':'
           + QString::number(mag % 60).rightJustified(2, u'0');
}

TimeType timeTypeOf(const QString& declared)
{
    static const QRegularExpression form(QStringLiteral("^\\s*([A-Z_]+)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?"));
    const QString upper = declared.toUpper();
    const auto m = form.match(upper);
    if (!m.hasMatch()) return {};
    const QString base = m.captured(1);
    const bool first = !m.captured(2).isEmpty(), second = !m.captured(3).isEmpty();
    TimeType t;
    if (base == u"DATE") {
        t.kind = TimeKind::Date;
    } else if (base == u"TIMESTAMP" || base == u"TIMESTAMP_TZ" || base == u"TIMESTAMP_LTZ") {
        t.kind = base == u"TIMESTAMP_TZ" || upper.contains(QStringLiteral(" WITH TIME ZONE")) ? TimeKind::TimestampTz
                 : base == u"TIMESTAMP_LTZ" || upper.contains(QStringLiteral("LOCAL TIME ZONE")) ? TimeKind::TimestampLtz
                                                                                               : TimeKind::Timestamp;
        t.fraction = first ? m.captured(2).toInt() : 6;
    } else if (base == u"INTERVAL_DS") {
        t.kind = TimeKind::DayToSecond;
        t.leading = first ? m.captured(2).toInt() : 2;
        t.fraction = second ? m.captured(3).toInt() : 6;
    } else if (base == u"INTERVAL_YM") {
        t.kind = TimeKind::YearToMonth;
        t.leading = first ? m.captured(2).toInt() : 2;
    }
    return t;
}

namespace {

// The special elements of a timestamp model at format[i] (upper case):
// FF[1-9], X, TZH, TZM, TZR, TZD; empty when none starts there.
QString timeElementAt(const QString& format, qsizetype i)
{
    const QString rest = format.mid(i, 3).toUpper();
    if (rest.startsWith(QStringLiteral("FF"))) return rest.size() == 3 && rest[2] >= u'1' && rest[2] <= u'9' ? rest : rest.left(2);
    if (rest == u"TZH" || rest == u"TZM" || rest == u"TZR" || rest == u"TZD") return rest;
    if (rest.startsWith(u'X')) return QStringLiteral("X");
    return {};
}

QDateTime dateTimeOf(const Timestamp& t) { return wallClock(t.day, QTime(0, 0).addSecs(t.seconds)); }

}  // namespace

std::optional<QString> formatTimestamp(const Timestamp& t, const QString& format, int fraction)
{
    const QDateTime dt = dateTimeOf(t);
    const int offset = t.offset.value_or(sessionOffset());
    QString out, segment;
    auto flush = [&] {
        if (segment.isEmpty()) return true;
        const auto s = formatDate(dt, segment);
        if (!s) return false;
        out += *s;
        segment.clear();
        return true;
    };
    for (qsizetype i = 0; i < format.size();) {
        if (format[i] == u'"') {
            const qsizetype end = format.indexOf(u'"', i + 1);
            if (end < 0) return std::nullopt;
            segment += format.mid(i, end - i + 1);
            i = end + 1;
            continue;
        }
        const QString e = timeElementAt(format, i);
        if (e.isEmpty()) {
            segment += format[i++];
            continue;
        }
        if (!flush()) return std::nullopt;
        i += e.size();
        if (e.startsWith(QStringLiteral("FF"))) {
            const int digits = e.size() == 3 ? e[2].digitValue() : fraction;
            if (digits > 0) out += nineDigits(t.nanos).left(digits);
        } else if (e == u"X") {
            out += u'.';
        } else if (e == u"TZH") {
            out += offsetText(offset).left(3);
        } else if (e == u"TZM") {
            out += offsetText(offset).right(2);
        } else if (e == u"TZR") {
            out += offsetText(offset);
        }
    }
    if (!flush()) return std::nullopt;
    return out;
}

std::variant<Timestamp, int> parseTimestamp(const QString& given, const QString& format)
{
    QString model;
    bool fraction = false, zone = false;
    for (qsizetype i = 0; i < format.size();) {
        if (format[i] == u'"') {
            const qsizetype end = format.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? format.size() : end + 1;
            model += format.mid(i, stop - i);
            i = stop;
            continue;
        }
        const QString e = timeElementAt(format, i);
        if (e.isEmpty()) {
            model += format[i++];
            continue;
        }
        i += e.size();
        if (e == u"X") model += u'.';
        else if (e.startsWith(QStringLiteral("FF"))) fraction = true;
        else zone = true;
    }
    QString text = given.trimmed();
    std::optional<int> offset;
    std::optional<QTimeZone> region;  // its offset is the one at the wall time read
    if (zone) {
        static const QRegularExpression numeric(QStringLiteral("\\s*([+-])(\\d{1,2})(?::(\\d{1,2}))?\\s*$"));
        static const QRegularExpression named(QStringLiteral("\\s+([A-Za-z_]+(?:/[A-Za-z_]+)+|UTC|GMT)\\s*$"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (const auto m = numeric.match(text); m.hasMatch()) {
            const int h = m.captured(2).toInt(), mi = m.captured(3).toInt();
            if (h > 14) return 1874;
            if (mi > 59) return 1875;
            offset = (m.captured(1) == u"-" ? -1 : 1) * (h * 60 + mi);
            text.truncate(m.capturedStart());
        } else if (const auto r = named.match(text); r.hasMatch()) {
            const QString name = r.captured(1).toUpper() == u"GMT" ? QStringLiteral("UTC") : r.captured(1);
            const QTimeZone tz(name.toUpper() == u"UTC" ? QByteArrayLiteral("UTC") : name.toLatin1());
            if (!tz.isValid()) return 1882;
            text.truncate(r.capturedStart());
            region = tz;
        } else {
            offset = sessionOffset();
        }
    }
    auto finish = [&](const QDateTime& dt, int nanos) {
        if (region) offset = region->offsetFromUtc(QDateTime(dt.date(), dt.time(), *region)) / 60;
        return Timestamp{dt.date(), dt.time().msecsSinceStartOfDay() / 1000, nanos, offset};
    };
    if (fraction) {
        // the fraction is a run of digits: the one whose removal leaves a date the rest of the model reads
        int firstError = 0;
        for (qsizetype end = text.size(); end > 0;) {
            if (!text[end - 1].isDigit()) {
                --end;
                continue;
            }
            qsizetype start = end;
            while (start > 0 && text[start - 1].isDigit()) --start;
            const QString digits = text.mid(start, end - start);
            const auto r = parseDate((text.left(start) + text.mid(end)).trimmed(), model);
            if (const auto* dt = std::get_if<QDateTime>(&r)) {
                if (digits.size() > 9) return 1880;
                return finish(*dt, digits.leftJustified(9, u'0').toInt());
            }
            if (!firstError) firstError = std::get<int>(r);
            end = start;
        }
        const auto whole = parseDate(text, model);
        if (const auto* dt = std::get_if<QDateTime>(&whole)) return finish(*dt, 0);
        return firstError ? firstError : std::get<int>(whole);
    }
    const auto r = parseDate(text, model);
    if (const int* code = std::get_if<int>(&r)) return *code;
    return finish(std::get<QDateTime>(r), 0);
}

QString displayDayToSecond(Nanos v, int leading, int fraction)
{
    const Nanos mag = v < 0 ? -v : v;
    const Nanos rest = mag % kNanosPerDay;
    return QString(v < 0 ? u'-' : u'+') + QString::number(static_cast<long long>(mag / kNanosPerDay)).rightJustified(leading, u'0') + u' '
           + clockText(static_cast<long long>(rest / kNanosPerSecond), static_cast<int>(rest % kNanosPerSecond), fraction);
}

QString displayYearToMonth(long long months, int leading)
{
    const long long mag = months < 0 ? -months : months;
    return QString(months < 0 ? u'-' : u'+') + QString::number(mag / 12).rightJustified(leading, u'0') + u'-'
           + QString::number(mag % 12).rightJustified(2, u'0');
}

namespace {

QString displayTimestamp(const Timestamp& t, TimeKind kind, int fraction, const QString& format, const QString& tzFormat)
{
    const bool zoned = kind == TimeKind::TimestampTz || (kind == TimeKind::None && t.offset);
    Timestamp shown = t;
    if (!zoned) shown.offset.reset();
    if (zoned && !shown.offset) shown.offset = sessionOffset();
    return formatTimestamp(shown, zoned ? tzFormat : format, fraction).value_or(QString());
}

}  // namespace

std::optional<QString> displayStoredTime(const unsigned char* s, int n, const TimeType& column, const QString& format,
                                         const QString& tzFormat)
{
    switch (column.kind) {
    case TimeKind::Timestamp:
    case TimeKind::TimestampTz:
    case TimeKind::TimestampLtz:
        if (const auto t = readStoredTimestamp(s, n)) return displayTimestamp(*t, column.kind, column.fraction, format, tzFormat);
        if (const auto d = readStoredDate(s, n))
            return displayTimestamp(Timestamp{d->day, d->time.msecsSinceStartOfDay() / 1000, 0, std::nullopt}, column.kind, column.fraction, format, tzFormat);
        return std::nullopt;
    case TimeKind::DayToSecond:
        if (const auto v = readStoredDayToSecond(s, n)) return displayDayToSecond(*v, column.leading, column.fraction);
        return std::nullopt;
    case TimeKind::YearToMonth:
        if (const auto v = readStoredYearToMonth(s, n)) return displayYearToMonth(*v, column.leading);
        return std::nullopt;
    case TimeKind::Date: return std::nullopt;
    case TimeKind::None: break;
    }
    if (n == 29 || n == 36) {
        if (const auto t = readStoredTimestamp(s, n)) return displayTimestamp(*t, TimeKind::None, 6, format, tzFormat);
        if (const auto v = readStoredDayToSecond(s, n)) return displayDayToSecond(*v, 9, 6);
    }
    if (n == 13)
        if (const auto v = readStoredYearToMonth(s, n)) return displayYearToMonth(*v, 9);
    return std::nullopt;
}

std::variant<QString, int> intervalLiteral(const QString& given, const QString& leading, int precision, const QString& trailing,
                                           int fraction)
{
    static const QStringList fields = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
    const int lead = static_cast<int>(fields.indexOf(leading));
    const int trail = trailing.isEmpty() ? lead : static_cast<int>(fields.indexOf(trailing));
    const bool yearToMonth = lead <= 1;
    if (lead < 0 || trail < lead || (yearToMonth && trail > 1) || (!yearToMonth && trail < 2)) return 1867;
    QString pattern = QStringLiteral("^\\s*([+-])?");
    for (int f = lead; f <= trail; ++f) {
        if (f > lead) pattern += f == 1 ? QStringLiteral("-") : f == 3 && lead == 2 ? QStringLiteral("\\s+") : QStringLiteral(":");
        pattern += QStringLiteral("(\\d+)");
        if (f == 5) pattern += QStringLiteral("(?:\\.(\\d*))?");
    }
    pattern += QStringLiteral("\\s*$");
    const QRegularExpression form(pattern);
    const auto m = form.match(given);
    if (!m.hasMatch()) return 1867;
    const bool negative = m.captured(1) == u"-";
    long long values[6] = {0, 0, 0, 0, 0, 0};
    int nanos = 0;
    for (int f = lead, group = 2; f <= trail; ++f, ++group) {
        const QString digits = m.captured(group);
        if (f == lead && digits.size() > precision) return 1873;
        if (digits.size() > 10) return 1873;
        values[f] = digits.toLongLong();
        if (f != lead) {
            if (f == 1 && values[f] > 11) return 1843;
            if (f == 3 && values[f] > 23) return 1850;
            if (f == 4 && values[f] > 59) return 1851;
            if (f == 5 && values[f] > 59) return 1852;
        }
        if (f == 5) {
            const QString part = m.captured(group + 1).left(9);
            long long n = part.leftJustified(9, u'0').toLongLong();
            long long unit = 1;
            for (int k = fraction; k < 9; ++k) unit *= 10;
            n = (n + unit / 2) / unit * unit;  // rounded to the fractional precision
            if (n >= kNanosPerSecond) {
                n -= kNanosPerSecond;
                ++values[5];
            }
            nanos = static_cast<int>(n);
        }
    }
    if (yearToMonth) {
        const long long months = values[0] * 12 + values[1];
        const auto s = storedYearToMonth(negative ? -months : months);
        if (!s) return 1873;
        return *s;
    }
    const Nanos v = ((Nanos(values[2]) * 24 + values[3]) * 60 + values[4]) * 60 * kNanosPerSecond + Nanos(values[5]) * kNanosPerSecond + nanos;
    const auto s = storedDayToSecond(negative ? -v : v);
    if (!s) return 1873;
    return *s;
}

const char* timeError(int code)
{
    switch (code) {
    case 1839: return "date not valid for month specified";
    case 1867: return "the interval is invalid";
    case 1873: return "the leading precision of the interval is too small";
    case 1874: return "time zone hour must be between -15 and 15";
    case 1875: return "time zone minute must be between -59 and 59";
    case 1880: return "the fractional seconds must be between 0 and 999999999";
    case 1882: return "timezone region not found";
    default: return dateError(code);
    }
}

}  // namespace sirol::sim
