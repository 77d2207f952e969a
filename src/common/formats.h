#pragma once

#include <QDateTime>
#include <QString>

namespace sirol {

// Rounding to n decimals on the number's shortest decimal form, so a value
// written as 2.25 is a half at one decimal whatever its binary form is.
double roundHalfEven(double value, int decimals);  // 2.5 -> 2, 2.25 -> 2.2
double roundHalfAway(double value, int decimals);  // 2.5 -> 3, -2.5 -> -3

QString formatCount(long long value);           // "#,##0": 1234567 -> "1,234,567"
QString formatCountBlankZero(long long value);  // "#,###": 0 -> ""
QString formatRatio(double value);              // "0.00", halves to even
QString formatZero(double value);               // "0", halves away from zero

// Byte counts as megabytes and remaining kilobytes (both truncated), or as
// kilobytes below 1 MiB.
QString sizeLabelText(long long bytes);  // 1234567 -> "1,234,567  (1M 181K)"
QString sizeGridText(long long bytes);   // 104857600 -> "100M " (trailing blank)
QString sizeListText(long long bytes);   // 104857600 -> "100M"

// "\n\n수행시간 1분 5초 걸렸습니다." for a run of 65 seconds (sign ignored).
QString elapsedTimeMessage(long long seconds);
// The same for two clock readings, each taken to the whole second.
QString elapsedTimeMessage(const QDateTime& start, const QDateTime& end);

}  // namespace sirol
