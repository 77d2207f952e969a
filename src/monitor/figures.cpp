#include "monitor/figures.h"

#include <charconv>
#include <string>

#include <QLocale>

#include "common/formats.h"

namespace sirol::monitor {

namespace {

// Shortest digits and exponent of a value: "d.ddd" and e.
std::string scientific(double value, bool single)
{
    char buf[64];
    const auto res = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(value), std::chars_format::scientific, 6)
                            : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    return std::string(buf, res.ptr);
}

QString plain(double value, bool single, QChar decimal)
{
    if (!std::isfinite(value)) return {};
    if (value == 0.0) return QStringLiteral("0");
    const bool negative = value < 0;
    std::string text = scientific(std::fabs(value), single);
    const auto e = text.find('e');
    std::string digits = text.substr(0, e);
    const int exponent = std::atoi(text.c_str() + e + 1);
    if (digits.size() > 1) digits.erase(1, 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out;
    const int point = exponent + 1;  // digits before the separator
    if (point <= 0) {
        out = "0" + std::string(1, '.') + std::string(static_cast<size_t>(-point), '0') + digits;
    } else if (point >= static_cast<int>(digits.size())) {
        out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    }
    QString q = QString::fromStdString(out);
    q.replace(u'.', decimal);
    return negative ? u'-' + q : q;
}

const RatioSpec specs[] = {
    {"select sum(reloads),sum(pins) from v$librarycache", 0.4, false, 100, 99, "chk_trace_lib", "txt_trace_lib"},
    {"select sum(getmisses)*100, sum(gets) from v$rowcache", 0.7, false, 1, 90, "chk_trace_dic", "txt_trace_dic"},
    {"select name, value from v$sysstat where name in ('db block gets','consistent gets','physical reads')", 0.1, false, 100, 90,
     "chk_trace_buffer", "txt_trace_buffer"},
    {"select r.value, e.value from v$sysstat r, v$sysstat e where r.name = 'redo buffer allocation retries' and e.name = 'redo entries'",
     0.4, true, 100, 1, "chk_trace_redo", "txt_trace_redo"},
};

}  // namespace

float roundSingle(float value, int decimals)
{
    if (!std::isfinite(value)) return value;
    // The float's own shortest digits decide a tie, not its binary tail.
    const std::string text = scientific(value, true);
    return static_cast<float>(roundHalfEven(std::strtod(text.c_str(), nullptr), decimals));
}

QString plainSingle(float value, QChar decimal) { return plain(value, true, decimal); }
QString plainDouble(double value, QChar decimal) { return plain(value, false, decimal); }

QString oneDecimal(double value, QChar decimal)
{
    QString s = QString::number(roundHalfEven(value, 1), 'f', 1);
    if (s == u"-0.0") s = QStringLiteral("0.0");
    return s.replace(u'.', decimal);
}

QChar localeDecimal()
{
    const QString d = QLocale::system().decimalPoint();
    return d.isEmpty() ? QChar(u'.') : d.front();
}

const RatioSpec& ratioSpec(Ratio r) { return specs[static_cast<int>(r)]; }

std::optional<int> ratioPercent(std::int64_t numeratorDelta, std::int64_t denominatorDelta, double factor)
{
    if (numeratorDelta == 0) return 0;
    if (denominatorDelta == 0) return std::nullopt;
    const double share = factor * static_cast<double>(numeratorDelta) / static_cast<double>(denominatorDelta);
    return static_cast<int>(roundHalfEven(share, 0));
}

float ratioHeight(Ratio r, int p)
{
    const RatioSpec& s = ratioSpec(r);
    return s.retries ? static_cast<float>(0.6 - 0.002 * p) : static_cast<float>(s.bandTop + 0.002 * p);
}

int percentFromHeight(float height, double bandTop)
{
    const double d = roundHalfEven(static_cast<double>(height) - bandTop, 3);
    return static_cast<int>(roundHalfEven(100.0 - d / 0.002, 0));
}

int shownRatio(Ratio r, float height) { return percentFromHeight(height, ratioSpec(r).bandTop); }

bool beepDue(Ratio r, int shown)
{
    const RatioSpec& s = ratioSpec(r);
    return s.retries ? shown >= s.beepLimit : shown <= s.beepLimit;
}

CounterStores::Reading CounterStores::take(int slot, Reading now)
{
    Reading& mine = stores_[static_cast<size_t>(slot % 2)];
    Reading prev = stores_[static_cast<size_t>((slot + 1) % 2)];
    // Counters below the last reading: the instance restarted, or it is
    // another one; its counters run from zero.
    if (now.numerator < prev.numerator || now.denominator < prev.denominator) {
        reset();
        prev = {};
    }
    mine = now;
    return {now.numerator - prev.numerator, now.denominator - prev.denominator};
}

void CounterStores::reset() { stores_ = {}; }

SharedPoolSample sharedPoolSample(double freeMb, float poolMb)
{
    SharedPoolSample out;
    out.freeMb = static_cast<float>(roundHalfEven(freeMb, 1));
    if (!(poolMb > 0) || !std::isfinite(freeMb)) return out;
    const int p = static_cast<int>(roundHalfEven(100.0 * freeMb / static_cast<double>(poolMb), 0));
    out.height = static_cast<float>(0.1 + 0.002 * (100 - p));
    return out;
}

QStringList sharedPoolAxisLabels(float poolMb, QChar decimal)
{
    QStringList out;
    for (double f : {1.0, 0.75, 0.5, 0.25}) out << oneDecimal(static_cast<double>(poolMb) * f, decimal);
    return out;
}

double activeHeight(int count, int activeMax)
{
    if (activeMax <= 0) return 0.9;
    return 0.9 - 0.002 * roundHalfEven(100.0 * count / activeMax, 0);
}

ActiveSample activeSample(int count, int& activeMax, QChar decimal)
{
    ActiveSample out;
    if (activeMax <= count) {
        activeMax = count;
        out.relabel = true;
        out.labels << QString::number(count);
        for (double f : {0.75, 0.5, 0.25}) out.labels << plainDouble(roundHalfEven(count * f, 1), decimal);
        out.labels << QStringLiteral("0");
    }
    out.height = activeHeight(count, activeMax);
    return out;
}

}  // namespace sirol::monitor
