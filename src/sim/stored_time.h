#pragma once

#include <optional>
#include <variant>

#include <QDate>
#include <QString>

// TIMESTAMP and INTERVAL values as the demo instance stores them, and their
// display. Stored texts sort as their values do:
//   timestamp               "YYYY-MM-DD HH:MM:SS.nnnnnnnnn"
//   with time zone          "YYYY-MM-DD HH:MM:SS.nnnnnnnnn +HH:MM"
//   interval day to second  "+DDDDDDDDD HH:MM:SS.nnnnnnnnn"
//   interval year to month  "+YYYYYYYYY-MM"
// A DATE ("YYYY-MM-DD HH:MM:SS") is never one of them, so a value's text
// says its type wherever it goes.
namespace sirol::sim {

using Nanos = __int128;  // a day-to-second interval: 999999999 days overflow 64 bits
inline constexpr long long kNanosPerSecond = 1000000000LL;
inline constexpr Nanos kNanosPerDay = Nanos(86400) * kNanosPerSecond;
inline constexpr long long kMostDays = 999999999LL;      // the widest leading field Oracle has
inline constexpr long long kMostMonths = 999999999LL * 12 + 11;

struct Timestamp {
    QDate day;
    int seconds = 0;            // since midnight
    int nanos = 0;              // 0 .. 999999999
    std::optional<int> offset;  // minutes east of UTC, for WITH TIME ZONE
};

std::optional<Timestamp> readStoredTimestamp(const unsigned char* s, int n);
std::optional<Nanos> readStoredDayToSecond(const unsigned char* s, int n);
std::optional<long long> readStoredYearToMonth(const unsigned char* s, int n);  // months
QString storedTimestamp(const Timestamp& t);
// The stored interval, or nothing when it is wider than Oracle's widest (ORA-01873).
std::optional<QString> storedDayToSecond(Nanos v);
std::optional<QString> storedYearToMonth(long long months);

// A timestamp's instant as nanoseconds of the wall clock (Julian days), and back.
Nanos wallNanos(const Timestamp& t);
Timestamp fromWallNanos(Nanos v, std::optional<int> offset = std::nullopt);
// The instant in UTC: the wall clock less the offset, when there is one.
Nanos utcNanos(const Timestamp& t);

// The offset of the instance's time zone now, in minutes east of UTC.
int sessionOffset();
// "+05:30", "-08:00".
QString offsetText(int minutes);

// The SQL type of a stored column, as far as time values go.
enum class TimeKind { None, Date, Timestamp, TimestampTz, TimestampLtz, DayToSecond, YearToMonth };
struct TimeType {
    TimeKind kind = TimeKind::None;
    int leading = 9;   // intervals: digits of the leading field
    int fraction = 6;  // digits of the fractional seconds
};
// From a declared column type such as TIMESTAMP(3) or INTERVAL_DS(2,6).
TimeType timeTypeOf(const QString& declared);


// A timestamp by a date format model with FF[1-9], X, TZH, TZM, TZR and TZD;
// FF alone gives `fraction` digits. Nothing for a model Oracle would not know.
std::optional<QString> formatTimestamp(const Timestamp& t, const QString& format, int fraction);
// Reads text by such a model; an Oracle error code on failure. A model with a
// time zone element gives a timestamp with an offset (the session's when the
// text has none).
std::variant<Timestamp, int> parseTimestamp(const QString& text, const QString& format);

QString displayDayToSecond(Nanos v, int leading, int fraction);
QString displayYearToMonth(long long months, int leading);

// How the client sees a stored text in a column of the given type (None for
// an expression): a timestamp or interval as Oracle shows it by default, or
// nothing when the text is no such value.
// Timestamps by the session's NLS_TIMESTAMP_FORMAT and NLS_TIMESTAMP_TZ_FORMAT.
std::optional<QString> displayStoredTime(const unsigned char* s, int n, const TimeType& column, const QString& format,
                                         const QString& tzFormat);

// The value of an interval literal's text for its qualifier (leading field
// and precision, trailing field, fractional precision): the stored text, or
// an Oracle error code. Fields are YEAR, MONTH, DAY, HOUR, MINUTE, SECOND;
// trailing is empty for a single-field interval.
std::variant<QString, int> intervalLiteral(const QString& text, const QString& leading, int precision, const QString& trailing,
                                           int fraction);
const char* timeError(int code);  // the text of the error codes above

}  // namespace sirol::sim
