// TO_CHAR of a number by a number format model, as Oracle lays it out: the
// output is as wide as the model plus one place for the sign unless the model
// names where the sign goes; a value with too many integer digits fills that
// width with '#'.
#include "sim/number_format.h"

#include <array>
#include <charconv>
#include <cmath>

#include <QHash>

namespace sirol::sim {

namespace {

enum class SignPlace { Floating, Leading, Trailing, Minus, Brackets };

struct Model {
    bool fm = false;
    bool dollar = false;
    bool blankZero = false;
    bool scientific = false;
    SignPlace sign = SignPlace::Floating;
    QString currencyLead, currencyTrail;
    QString intPart;   // 9, 0, ',' and G of the integer places (V's places appended)
    QChar group = u',';     // what G shows
    QChar pointChar = u'.'; // what the decimal point shows
    int fracSlots = 0;
    QString fracPart;  // 9 and 0 of the fraction places
    bool point = false;
    int shift = 0;     // places after V: the value is multiplied by 10^shift

    int intSlots() const { return static_cast<int>(intPart.count(u'9') + intPart.count(u'0')); }
    int signWidth() const { return sign == SignPlace::Brackets ? 2 : 1; }
    // The width of the unpadded output; '#' fills it on overflow.
    int width() const
    {
        const int body = static_cast<int>(intPart.size()) + (point ? 1 + fracSlots : 0) + (scientific ? 4 : 0);
        return body + (dollar ? 1 : 0) + static_cast<int>(currencyLead.size() + currencyTrail.size()) + signWidth();
    }
};

QString currencyOf(QChar element, const NumericNls& nls)
{
    switch (element.unicode()) {
    case u'C': return nls.isoCurrency;
    case u'U': return nls.dualCurrency;
    default: return nls.currency;
    }
}

std::optional<Model> parseModel(const QString& upper, bool fm, const NumericNls& nls)
{
    Model m;
    m.fm = fm;
    m.group = nls.group;
    bool afterPoint = false, afterV = false, anyDigit = false;
    qsizetype i = 0;
    const qsizetype n = upper.size();
    if (i < n && upper[i] == u'S') { m.sign = SignPlace::Leading; ++i; }
    while (i < n) {
        const QChar c = upper[i];
        if (c == u'9' || c == u'0') {
            if (afterPoint) m.fracPart += c;
            else if (afterV) { m.intPart += c; ++m.shift; }
            else m.intPart += c;
            anyDigit = true;
            ++i;
        } else if (c == u',' || c == u'G') {
            if (afterPoint || afterV || !anyDigit) return std::nullopt;
            m.intPart += c;
            ++i;
        } else if (c == u'.' || c == u'D') {
            if (afterPoint || afterV) return std::nullopt;
            afterPoint = m.point = true;
            m.pointChar = c == u'D' ? nls.decimal : u'.';
            ++i;
        } else if (c == u'V') {
            if (afterPoint || afterV) return std::nullopt;
            afterV = true;
            ++i;
        } else if (c == u'$') {
            if (m.dollar) return std::nullopt;
            m.dollar = true;
            ++i;
        } else if (c == u'B') {
            m.blankZero = true;
            ++i;
        } else if (c == u'L' || c == u'C' || c == u'U') {
            if (!m.currencyLead.isEmpty() || !m.currencyTrail.isEmpty()) return std::nullopt;
            (anyDigit ? m.currencyTrail : m.currencyLead) = currencyOf(c, nls);
            ++i;
        } else if (upper.mid(i, 4) == u"EEEE") {
            if (!anyDigit || afterV || m.scientific) return std::nullopt;
            m.scientific = true;
            i += 4;
        } else if (m.sign == SignPlace::Floating && (upper.mid(i) == u"MI" || upper.mid(i) == u"PR")) {
            m.sign = upper[i] == u'M' ? SignPlace::Minus : SignPlace::Brackets;
            i += 2;
        } else if (c == u'S' && i == n - 1 && m.sign == SignPlace::Floating) {
            m.sign = SignPlace::Trailing;
            ++i;
        } else {
            return std::nullopt;
        }
        if (m.scientific && i < n && upper[i] != u'S' && upper[i] != u'M' && upper[i] != u'P') return std::nullopt;
    }
    if (!anyDigit) return std::nullopt;
    m.fracSlots = static_cast<int>(m.fracPart.size());
    return m;
}

// The integer places laid out right to left: digits where there are some,
// zeros from the first 0 of the model on, blanks before; a group separator
// shows only between digits.
QString integerPlaces(const Model& m, const QString& intDigits)
{
    QString body;
    qsizetype k = intDigits.size() - 1;
    const qsizetype firstZero = m.intPart.indexOf(u'0');
    const bool lastShowsZero = m.fracSlots == 0 && !m.scientific;
    for (qsizetype f = m.intPart.size() - 1; f >= 0; --f) {
        const QChar c = m.intPart[f];
        if (c == u'9' || c == u'0') {
            if (k >= 0) body.prepend(intDigits[k--]);
            else if (c == u'0' || (firstZero >= 0 && f > firstZero) || (f == m.intPart.size() - 1 && lastShowsZero)) body.prepend(u'0');
            else body.prepend(u' ');
        } else {
            body.prepend(k >= 0 || (firstZero >= 0 && f > firstZero) ? (c == u'G' ? m.group : QChar(u',')) : QChar(u' '));
        }
    }
    return body;
}

// Puts the sign and currency around the laid-out places.
QString compose(const Model& m, const QString& body, bool negative)
{
    const qsizetype firstNonBlank = [&] {
        for (qsizetype i = 0; i < body.size(); ++i)
            if (body[i] != u' ') return i;
        return body.size();
    }();
    const QString lead = body.left(firstNonBlank);
    const QString rest = (m.dollar ? QStringLiteral("$") : QString()) + m.currencyLead + body.mid(firstNonBlank) + m.currencyTrail;
    QString out;
    switch (m.sign) {
    case SignPlace::Floating: out = lead + (negative ? u'-' : u' ') + rest; break;
    case SignPlace::Leading: out = lead + (negative ? u'-' : u'+') + rest; break;
    case SignPlace::Trailing: out = lead + rest + (negative ? u'-' : u'+'); break;
    case SignPlace::Minus: out = lead + rest + (negative ? u'-' : u' '); break;
    case SignPlace::Brackets: out = negative ? lead + u'<' + rest + u'>' : lead + u' ' + rest + u' '; break;
    }
    return m.fm ? out.trimmed() : out;
}

QString digitsOf(double scaled) { return QString::number(scaled, 'f', 0); }

QString scientificBody(const Model& m, double magnitude, bool& zero)
{
    int exponent = magnitude == 0 ? 0 : static_cast<int>(std::floor(std::log10(magnitude)));
    const double limit = std::pow(10.0, m.fracSlots + 1);
    double mantissa = std::round(magnitude / std::pow(10.0, exponent - m.fracSlots));
    if (mantissa >= limit) {
        ++exponent;
        mantissa = std::round(magnitude / std::pow(10.0, exponent - m.fracSlots));
    }
    zero = mantissa == 0;
    const QString digits = digitsOf(mantissa).rightJustified(m.fracSlots + 1, u'0');
    QString body = QString(std::max(0, m.intSlots() - 1), u' ') + digits.left(1);
    if (m.point) body += m.pointChar + digits.mid(1);
    const int shown = std::abs(exponent);
    body += QStringLiteral("E") + (exponent < 0 ? u'-' : u'+') + QString::number(shown).rightJustified(shown >= 100 ? 3 : 2, u'0');
    return body;
}

std::optional<QString> standard(const Model& m, double value)
{
    const bool negative = value < 0;
    const double magnitude = std::fabs(value) * std::pow(10.0, m.shift);
    bool zero = false;
    QString body;
    if (m.scientific) {
        body = scientificBody(m, magnitude, zero);
    } else {
        const double scaled = std::round(magnitude * std::pow(10.0, m.fracSlots));
        zero = scaled == 0;
        QString digits = digitsOf(scaled);
        if (digits.size() <= m.fracSlots) digits = digits.rightJustified(m.fracSlots + 1, u'0');
        QString intDigits = digits.left(digits.size() - m.fracSlots);
        QString fracDigits = digits.right(m.fracSlots);
        if (intDigits == u"0") intDigits.clear();
        if (intDigits.size() > m.intSlots()) return QString(m.width(), u'#');
        if (m.fm) {
            // FM drops the trailing zeros that stand in 9 places
            qsizetype keep = fracDigits.size();
            while (keep > 0 && fracDigits[keep - 1] == u'0' && m.fracPart[keep - 1] == u'9') --keep;
            fracDigits.truncate(keep);
        }
        body = integerPlaces(m, intDigits);
        if (m.point) body += m.pointChar + fracDigits;
    }
    if (m.blankZero && zero) return m.fm ? QString() : QString(m.width(), u' ');
    return compose(m, body, negative && !zero);
}

std::optional<QString> hexadecimal(const QString& written, double value, bool fm)
{
    const qsizetype places = written.size();
    if (value < 0 || !std::isfinite(value) || value >= 18446744073709551616.0) return QString(places + 1, u'#');
    const auto n = static_cast<unsigned long long>(std::llround(value));
    const bool lower = written.contains(u'x');
    QString hex = QString::number(n, 16);
    hex = lower ? hex.toLower() : hex.toUpper();
    if (hex.size() > places) return QString(places + 1, u'#');
    if (written.startsWith(u'0')) hex = hex.rightJustified(places, u'0');
    return fm ? hex : hex.rightJustified(places + 1, u' ');
}

std::optional<QString> roman(double value, bool lower, bool fm)
{
    const long long n = std::llround(value);
    if (n < 1 || n > 3999) return QString(15, u'#');
    static constexpr std::array<std::pair<int, const char*>, 13> kNumerals{{{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"},
        {100, "C"}, {90, "XC"}, {50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}}};
    QString out;
    long long left = n;
    for (const auto& [worth, letters] : kNumerals)
        for (; left >= worth; left -= worth) out += QLatin1String(letters);
    if (lower) out = out.toLower();
    return fm ? out : out.rightJustified(15, u' ');
}

QString textMinimumScientific(double value)
{
    std::array<char, 64> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    QString s = QString::fromLatin1(buf.data(), ec == std::errc() ? end - buf.data() : 0).toUpper();
    // two exponent digits at least, as Oracle writes them
    const qsizetype e = s.indexOf(u'E');
    if (e >= 0 && s.size() - e == 3) s.insert(e + 2, u'0');
    return s;
}

bool isHexModel(const QString& upper)
{
    qsizetype i = 0;
    while (i < upper.size() && upper[i] == u'0') ++i;
    if (i == upper.size()) return false;
    for (; i < upper.size(); ++i)
        if (upper[i] != u'X') return false;
    return true;
}

std::optional<double> readHexadecimal(const QString& text, qsizetype places)
{
    if (text.isEmpty() || text.size() > places) return std::nullopt;
    bool ok = false;
    const unsigned long long n = text.toULongLong(&ok, 16);
    if (!ok) return std::nullopt;
    return static_cast<double>(n);
}

}  // namespace

std::optional<QHash<QString, QString>> readNlsParameters(const QString& text)
{
    QHash<QString, QString> out;
    qsizetype at = 0;
    auto skipBlanks = [&] {
        while (at < text.size() && text[at].isSpace()) ++at;
    };
    auto name = [&] {
        const qsizetype from = at;
        while (at < text.size() && (text[at].isLetterOrNumber() || text[at] == u'_')) ++at;
        return text.mid(from, at - from).toUpper();
    };
    // a value: 'quoted' (with '' for a quote) or a bare word
    auto value = [&]() -> std::optional<QString> {
        if (at < text.size() && text[at] == u'\'') {
            QString v;
            for (++at; at < text.size(); ++at) {
                if (text[at] != u'\'') { v += text[at]; continue; }
                if (at + 1 < text.size() && text[at + 1] == u'\'') { v += u'\''; ++at; continue; }
                ++at;
                return v;
            }
            return std::nullopt;
        }
        const QString w = name();
        return w.isEmpty() ? std::nullopt : std::optional<QString>(w);
    };
    skipBlanks();
    while (at < text.size()) {
        const QString key = name();
        skipBlanks();
        if (key.isEmpty() || at >= text.size() || text[at] != u'=') return std::nullopt;
        ++at;
        skipBlanks();
        const std::optional<QString> v = value();
        if (!v) return std::nullopt;
        out.insert(key, *v);
        skipBlanks();
    }
    return out;
}

std::optional<NumericNls> readNumericNls(const QString& text)
{
    const auto settings = readNlsParameters(text);
    if (!settings) return std::nullopt;
    NumericNls nls;
    for (auto it = settings->cbegin(); it != settings->cend(); ++it) {
        const QString& v = it.value();
        if (it.key() == u"NLS_NUMERIC_CHARACTERS") {
            // two different characters, neither a digit, sign or bracket
            if (v.size() != 2 || v[0] == v[1]) return std::nullopt;
            for (QChar ch : v)
                if (ch.isDigit() || ch == u'+' || ch == u'-' || ch == u'<' || ch == u'>') return std::nullopt;
            nls.decimal = v[0];
            nls.group = v[1];
        } else if (it.key() == u"NLS_CURRENCY") {
            if (v.isEmpty() || v.size() > 10) return std::nullopt;
            nls.currency = v;
        } else if (it.key() == u"NLS_ISO_CURRENCY") {
            // a territory; the instance knows its own
            if (v.compare(QStringLiteral("AMERICA"), Qt::CaseInsensitive) != 0) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return nls;
}

std::optional<double> readNumberModel(const QString& text, QString format, const NumericNls& nls)
{
    if (format.startsWith(QStringLiteral("FM"), Qt::CaseInsensitive)) format = format.mid(2);
    const QString upper = format.toUpper();
    QString s = text.trimmed();
    if (isHexModel(upper)) return readHexadecimal(s, upper.size());
    if (upper == u"TM" || upper == u"TM9" || upper == u"TME") {
        bool ok = false;
        const double v = s.toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    const auto m = parseModel(upper, false, nls);
    if (!m) return std::nullopt;
    bool negative = false;
    auto takeFront = [&](QStringView what) {
        if (!s.startsWith(what)) return false;
        s = s.mid(what.size());
        return true;
    };
    auto takeBack = [&](QStringView what) {
        if (!s.endsWith(what)) return false;
        s.chop(what.size());
        return true;
    };
    switch (m->sign) {
    case SignPlace::Brackets:
        if (takeFront(u"<")) {
            if (!takeBack(u">")) return std::nullopt;
            negative = true;
        }
        break;
    case SignPlace::Minus:
    case SignPlace::Trailing:
        negative = takeBack(u"-");
        if (!negative && m->sign == SignPlace::Trailing && !takeBack(u"+")) return std::nullopt;
        break;
    case SignPlace::Leading:
        negative = takeFront(u"-");
        if (!negative && !takeFront(u"+")) return std::nullopt;
        break;
    case SignPlace::Floating: negative = takeFront(u"-"); break;
    }
    s = s.trimmed();
    if (!m->currencyLead.isEmpty() && !takeFront(m->currencyLead)) return std::nullopt;
    if (!m->currencyTrail.isEmpty() && !takeBack(m->currencyTrail)) return std::nullopt;
    if (m->dollar && !takeFront(u"$")) return std::nullopt;
    if (m->sign == SignPlace::Floating && !negative) negative = takeFront(u"-");
    if (m->scientific) {
        bool ok = false;
        const double v = s.toDouble(&ok);
        if (!ok || !s.contains(u'E', Qt::CaseInsensitive)) return std::nullopt;
        return negative ? -v : v;
    }
    const qsizetype point = m->point ? s.indexOf(m->pointChar) : -1;
    QString whole = point < 0 ? s : s.left(point);
    const QString fraction = point < 0 ? QString() : s.mid(point + 1);
    const bool literalCommas = m->intPart.contains(u',');
    const bool groups = m->intPart.contains(u'G');
    if (!literalCommas && !(groups && m->group == u',') && whole.contains(u',')) return std::nullopt;
    if (groups) whole.remove(m->group);
    if (literalCommas) whole.remove(u',');
    if (whole.isEmpty() && fraction.isEmpty()) return std::nullopt;
    for (const QString& part : {whole, fraction})
        for (QChar ch : part)
            if (!ch.isDigit()) return std::nullopt;
    if (whole.size() > m->intSlots() - m->shift || fraction.size() > m->fracSlots) return std::nullopt;
    bool ok = false;
    double v = (whole.isEmpty() ? QStringLiteral("0") : whole).append(fraction.isEmpty() ? QString() : u'.' + fraction).toDouble(&ok);
    if (!ok) return std::nullopt;
    if (m->shift) v /= std::pow(10.0, m->shift);
    return negative ? -v : v;
}

std::optional<QString> formatNumberModel(double value, const QString& plain, QString format, const NumericNls& nls)
{
    bool fm = false;
    if (format.startsWith(QStringLiteral("FM"), Qt::CaseInsensitive)) {
        fm = true;
        format = format.mid(2);
    }
    const QString upper = format.toUpper();
    if (upper == u"RN") return roman(value, format == u"rn", fm);
    if (upper == u"TM" || upper == u"TM9") return plain.size() > 64 ? textMinimumScientific(value) : plain;
    if (upper == u"TME") return textMinimumScientific(value);
    if (isHexModel(upper)) return hexadecimal(format, value, fm);
    const auto model = parseModel(upper, fm, nls);
    if (!model) return std::nullopt;
    return standard(*model, value);
}

}  // namespace sirol::sim
