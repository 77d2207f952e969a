#include "standin_text.h"

#include <QLocale>
#include <QRegularExpression>

namespace standin {

namespace {
bool wordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }
}  // namespace

Scanned scan(const QString& sql)
{
    Scanned out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar d = i + 1 < n ? sql[i + 1] : QChar();
        qsizetype end = i + 1;
        if (c == u'-' && d == u'-') {
            end = sql.indexOf(u'\n', i);
            if (end < 0) end = n;
        } else if (c == u'/' && d == u'*') {
            end = sql.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
        } else if ((c == u'q' || c == u'Q') && d == u'\'' && (i == 0 || !wordChar(sql[i - 1])) && i + 2 < n) {
            const QChar open = sql[i + 2];
            const QChar close = open == u'[' ? u']' : open == u'(' ? u')' : open == u'{' ? u'}' : open == u'<' ? u'>' : open;
            end = sql.indexOf(QString(close) + u'\'', i + 3);
            end = end < 0 ? n : end + 2;
        } else if (c == u'\'' || c == u'"') {
            end = i + 1;
            for (;;) {
                const qsizetype q = sql.indexOf(c, end);
                if (q < 0) {
                    end = n;
                    break;
                }
                if (q + 1 < n && sql[q + 1] == c) {
                    end = q + 2;
                    continue;
                }
                end = q + 1;
                break;
            }
        } else if (c == u':' && (d.isLetterOrNumber() || d == u'_')) {
            while (end < n && wordChar(sql[end])) ++end;
            out.names << sql.mid(i + 1, end - i - 1).toUpper();
            out.simSql += u'?';
            i = end;
            continue;
        } else if (c == u'?') {
            out.questionMark = true;
        } else if (wordChar(c)) {
            while (end < n && wordChar(sql[end])) ++end;
        }
        out.simSql += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return out;
}

unsigned short statementType(const QString& sql)
{
    static const QRegularExpression first(QStringLiteral(R"(^(?:\s|--[^\n]*\n|/\*.*?\*/|\()*([A-Za-z]+))"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QString w = first.match(sql).captured(1).toUpper();
    if (w == u"SELECT" || w == u"WITH") return 1;
    if (w == u"UPDATE") return 2;
    if (w == u"DELETE") return 3;
    if (w == u"INSERT") return 4;
    if (w == u"CREATE") return 5;
    if (w == u"DROP") return 6;
    if (w == u"ALTER") return 7;
    if (w == u"BEGIN") return 8;
    if (w == u"DECLARE") return 9;
    if (w == u"CALL") return 10;
    if (w == u"MERGE") return 16;
    return 0;
}

QString oracleNumber(const QString& exact, QChar decimal)
{
    static const QRegularExpression form(QStringLiteral(R"(^([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?$)"));
    const QRegularExpressionMatch m = form.match(exact.trimmed());
    if (!m.hasMatch()) return exact;  // NaN, infinities of binary numbers
    const bool negative = m.captured(1) == u"-";
    QString digits = m.captured(2) + m.captured(3);
    qsizetype point = m.captured(2).size() + m.captured(4).toLongLong();  // digits before the decimal character
    while (!digits.isEmpty() && digits.front() == u'0') {
        digits.remove(0, 1);
        --point;
    }
    while (!digits.isEmpty() && digits.back() == u'0') digits.chop(1);
    if (digits.isEmpty()) return QStringLiteral("0");
    QString body;
    if (point > 40 || point < -40) {
        body = digits.left(1) + decimal + (digits.size() > 1 ? digits.mid(1) : QStringLiteral("0"));
        const qsizetype e = point - 1;
        body += QStringLiteral("E%1%2").arg(e < 0 ? u'-' : u'+').arg(std::abs(e), 2, 10, QLatin1Char('0'));
    } else if (point <= 0) {
        body = decimal + QString(-point, u'0') + digits;
    } else if (point >= digits.size()) {
        body = digits + QString(point - digits.size(), u'0');
    } else {
        body = digits.left(point) + decimal + digits.mid(point);
    }
    return negative ? u'-' + body : body;
}

namespace {
bool isIsoFormat(const QString& format)
{
    return format.simplified().toUpper() == u"YYYY-MM-DD HH24:MI:SS";
}
}  // namespace

QString oracleDate(const QDateTime& dt, const QString& format)
{
    if (isIsoFormat(format)) return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QLocale::c().toString(dt, QStringLiteral("dd-MMM-yy")).toUpper();
}

std::optional<QDateTime> parseOracleDate(const QString& text, const QString& format)
{
    const QString t = text.trimmed();
    QDateTime dt;
    if (isIsoFormat(format)) {
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) dt = QDateTime(QDate::fromString(t, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    } else {
        QDate d = QLocale::c().toDate(t.left(1) + t.mid(1, 6).toLower() + t.mid(7), QStringLiteral("dd-MMM-yy"));
        if (d.isValid() && d.year() < 1950) d = d.addYears(100);  // RR: 50-99 is the last century
        dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid()) return std::nullopt;
    return dt;
}

}  // namespace standin
