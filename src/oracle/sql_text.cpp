#include "oracle/sql_text.h"

#include <QRegularExpression>

#include "common/db/error.h"

namespace sirol::oracle {

namespace {

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// The closing delimiter of q'<open>...<close>'.
QChar closingQuote(QChar open)
{
    switch (open.unicode()) {
    case '[': return u']';
    case '{': return u'}';
    case '(': return u')';
    case '<': return u'>';
    default: return open;
    }
}

}  // namespace

Placeholders numberMarkers(const QString& sql)
{
    Placeholders out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto copyUntil = [&](qsizetype end) {
        end = std::min(end, n);
        out.sql += QStringView(sql).mid(i, end - i);
        i = end;
    };
    int marker = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u'-' && next == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            copyUntil(end < 0 ? n : end);
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            copyUntil(end < 0 ? n : end + 2);
        } else if (c == u'\'' || c == u'"') {
            qsizetype end = i + 1;
            while (end < n) {
                if (sql[end] != c) {
                    ++end;
                } else if (end + 1 < n && sql[end + 1] == c) {
                    end += 2;  // a doubled quote stays inside
                } else {
                    ++end;
                    break;
                }
            }
            copyUntil(end);
        } else if (c == u'?') {
            out.sql += u':' + QString::number(++marker);
            ++out.count;
            ++i;
        } else if (c == u':' && (next.isLetterOrNumber() || next == u'_')) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql[end])) ++end;
            ++out.count;
            copyUntil(end);
        } else if (isNameChar(c)) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql[end])) ++end;
            const QString word = sql.mid(i, end - i).toLower();
            if ((word == u"q" || word == u"nq") && end + 1 < n && sql[end] == u'\'') {
                // q'[...]' and its kin: the quote ends at the closing delimiter
                const QString close = QString(closingQuote(sql[end + 1])) + u'\'';
                const qsizetype stop = sql.indexOf(close, end + 2);
                copyUntil(stop < 0 ? n : stop + 2);
            } else {
                copyUntil(end);
            }
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}

QString procedureBlock(const QString& name, const std::vector<db::BoundParam>& params)
{
    static const QRegularExpression qualified(QStringLiteral(
        R"(^\s*((?:[A-Za-z][A-Za-z0-9_$#]*|"[^"]+")(?:\s*\.\s*(?:[A-Za-z][A-Za-z0-9_$#]*|"[^"]+")){0,2})\s*$)"));
    const QRegularExpressionMatch m = qualified.match(name);
    if (!m.hasMatch())
        throw db::DbError(QStringLiteral("\"%1\" is not the name of a stored procedure.").arg(name));
    QString callee = m.captured(1);
    callee.remove(QRegularExpression(QStringLiteral(R"(\s+(?=\.)|(?<=\.)\s+)")));

    const bool function = !params.empty() && params.front().direction == db::ParamDirection::ReturnValue;
    QStringList args;
    for (size_t i = function ? 1 : 0; i < params.size(); ++i) args << QStringLiteral(":%1").arg(i + 1);
    const QString call = args.isEmpty() ? callee : QStringLiteral("%1(%2)").arg(callee, args.join(QStringLiteral(", ")));
    return function ? QStringLiteral("BEGIN :1 := %1; END;").arg(call) : QStringLiteral("BEGIN %1; END;").arg(call);
}

}  // namespace sirol::oracle
