#include "sqltool/runner_logic.h"

#include <limits>

#include <QStringList>

namespace sirol::sqltool {

namespace {

bool contains_word_then_space(const QString& upper, QLatin1StringView word)
{
    for (qsizetype at = upper.indexOf(word); at >= 0; at = upper.indexOf(word, at + 1)) {
        const qsizetype next = at + word.size();
        if (next < upper.size() && upper.at(next).isSpace()) return true;
    }
    return false;
}

}  // namespace

QString leading_word(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = text.at(i);
        if (ch.isSpace() || ch == QLatin1Char('(')) {
            ++i;
        } else if (ch == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            while (i < n && text.at(i) != QLatin1Char('\n')) ++i;
        } else if (ch == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QLatin1StringView("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && (text.at(j).isLetterOrNumber() || text.at(j) == QLatin1Char('_') || text.at(j) == QLatin1Char('$') ||
                     text.at(j) == QLatin1Char('#')))
        ++j;
    return text.mid(i, j - i).toUpper();
}

Classification classify(const QString& text)
{
    const QString p = text.toUpper();
    Classification c;
    c.is_query = p.contains(QLatin1StringView("SELECT ")) && !p.contains(QLatin1StringView("INSERT "));
    if (c.is_query) {
        static const QStringList kChanges{QStringLiteral("UPDATE"), QStringLiteral("INSERT"), QStringLiteral("DELETE"),
                                          QStringLiteral("MERGE")};
        c.is_data_change = kChanges.contains(leading_word(text));
    } else {
        c.is_data_change = contains_word_then_space(p, QLatin1StringView("UPDATE")) ||
                           contains_word_then_space(p, QLatin1StringView("INSERT")) ||
                           contains_word_then_space(p, QLatin1StringView("DELETE"));
    }
    return c;
}

int column_width_twips(const QString& fieldName)
{
    return fieldName.size() >= kLongNameLength ? static_cast<int>(kTwipsPerNameChar * fieldName.size()) : kShortNameColumnWidth;
}

QString run_seconds_text(std::int64_t ms, const QString& decimalPoint)
{
    // Whole centiseconds, so a half is a half whatever its binary form.
    std::int64_t cs = ms / 10;
    const std::int64_t rest = ms % 10;
    if (rest > 5 || (rest == 5 && cs % 2 == 1)) ++cs;
    QString s = QString::number(cs / 100);
    const int frac = static_cast<int>(cs % 100);
    if (frac != 0) {
        QString digits = QString::number(frac).rightJustified(2, QLatin1Char('0'));
        if (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
        s += decimalPoint + digits;
    }
    return s;
}

QString run_caption(std::int64_t ms, const QString& decimalPoint)
{
    return QStringLiteral("Result Data [ ") + run_seconds_text(ms, decimalPoint) + QStringLiteral(" sec ]");
}

std::optional<int> parse_row_limit(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    long long n = 0;
    for (QChar ch : t) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return std::nullopt;
        n = n * 10 + (ch.unicode() - '0');
        if (n > std::numeric_limits<int>::max() - 1) return std::nullopt;
    }
    return static_cast<int>(n);
}

}  // namespace sirol::sqltool
