#include "common/formats.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace sirol {

namespace {

double roundDecimal(double value, int decimals, bool halfEven)
{
    if (!std::isfinite(value) || value == 0.0)
        return value;
    // Shortest form that reads back as the same double: "d.ddde±x".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const auto e = text.find('e');
    std::string digits = text.substr(0, e);
    if (digits.size() > 1)
        digits.erase(1, 1);  // the point
    const int exponent = std::atoi(text.c_str() + e + 1);

    // Digit i weighs 10^(exponent - i); keep those down to 10^-decimals.
    const long long keep = static_cast<long long>(exponent) + decimals + 1;
    if (keep >= static_cast<long long>(digits.size()))
        return value;
    if (keep < 0)
        return 0.0;
    std::string kept = digits.substr(0, static_cast<size_t>(keep));
    const char next = digits[static_cast<size_t>(keep)];
    const bool beyond = digits.find_first_not_of('0', static_cast<size_t>(keep) + 1) != std::string::npos;
    const bool lastOdd = !kept.empty() && (kept.back() - '0') % 2 == 1;
    bool up = next > '5' || (next == '5' && (!halfEven || beyond || lastOdd));
    if (kept.empty())
        kept = "0";
    for (auto it = kept.rbegin(); up && it != kept.rend(); ++it) {
        if (*it == '9') {
            *it = '0';
        } else {
            ++*it;
            up = false;
        }
    }
    if (up)
        kept.insert(kept.begin(), '1');
    const std::string scaled = kept + "e" + std::to_string(-decimals);
    const double magnitude = std::strtod(scaled.c_str(), nullptr);
    if (magnitude == 0.0)
        return 0.0;  // no "-0" in displays
    return value < 0 ? -magnitude : magnitude;
}

QString withSign(bool negative, QString digits) { return negative ? u'-' + digits : digits; }

}  // namespace

double roundHalfEven(double value, int decimals) { return roundDecimal(value, decimals, true); }
double roundHalfAway(double value, int decimals) { return roundDecimal(value, decimals, false); }

QString formatCount(long long value)
{
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    const QString digits = QString::number(magnitude);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return withSign(value < 0, out);
}

QString formatCountBlankZero(long long value) { return value == 0 ? QString() : formatCount(value); }

QString formatRatio(double value) { return QString::number(roundHalfEven(value, 2), 'f', 2); }

QString formatZero(double value) { return QString::number(roundHalfAway(value, 0), 'f', 0); }

namespace {
constexpr long long kMiB = 1048576;
long long megabytes(long long bytes) { return bytes / kMiB; }
long long kilobytes(long long bytes) { return bytes % kMiB / 1024; }
}  // namespace

QString sizeLabelText(long long bytes)
{
    QString out = formatCount(bytes) + QStringLiteral("  (");
    if (bytes < kMiB)
        return out + QString::number(kilobytes(bytes)) + QStringLiteral("K)");
    out += QString::number(megabytes(bytes)) + u'M';
    const long long k = kilobytes(bytes);
    return k == 0 ? out + u')' : out + u' ' + QString::number(k) + QStringLiteral("K)");
}

QString sizeGridText(long long bytes)
{
    if (bytes < kMiB)
        return QString::number(kilobytes(bytes)) + u'K';
    const long long k = kilobytes(bytes);
    return QString::number(megabytes(bytes)) + QStringLiteral("M ") + (k == 0 ? QString() : QString::number(k) + u'K');
}

QString sizeListText(long long bytes)
{
    if (bytes < kMiB)
        return QString::number(kilobytes(bytes)) + u'K';
    const long long k = kilobytes(bytes);
    return QString::number(megabytes(bytes)) + u'M' + (k == 0 ? QString() : u' ' + QString::number(k) + u'K');
}

QString elapsedTimeMessage(long long seconds)
{
    const unsigned long long s =
        seconds < 0 ? 0ULL - static_cast<unsigned long long>(seconds) : static_cast<unsigned long long>(seconds);
    const unsigned long long h = s / 3600, m = s % 3600 / 60, sec = s % 60;
    QString duration;
    if (h == 0 && m != 0)
        duration = QStringLiteral("%1분 %2초").arg(m).arg(sec);
    else if (h == 0)
        duration = QStringLiteral("%1초").arg(sec);
    else
        duration = QStringLiteral("%1시간 %2분 %3초").arg(h).arg(m).arg(sec);
    return QStringLiteral("\n\n수행시간 ") + duration + QStringLiteral(" 걸렸습니다.");
}

QString elapsedTimeMessage(const QDateTime& start, const QDateTime& end)
{
    return elapsedTimeMessage(end.toSecsSinceEpoch() - start.toSecsSinceEpoch());
}

}  // namespace sirol
