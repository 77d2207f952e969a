#include "backup/table_formats.h"

#include "backup/utility_command.h"
#include "common/error.h"

namespace sirol::backup {

namespace {

QString name(const QString& n)
{
    const auto safe = catalogueName(n);
    if (!safe) throw Error(QStringLiteral("The name %1 holds a double quote and cannot be used.").arg(n));
    return *safe;
}

QString quoted(const QString& s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

}  // namespace

Tag classify(const QString& dataType, bool numbersApart)
{
    if (dataType == u"DATE") return Tag::Date;
    if (numbersApart && dataType == u"NUMBER") return Tag::Number;
    return Tag::Char;
}

QString selectItem(const QString& column, Tag tag, const QString& mask)
{
    return tag == Tag::Date ? QStringLiteral("TO_CHAR(%1,'%2')").arg(name(column), mask) : name(column);
}

QString rowQuery(const QStringList& items, const QString& schema, const QString& table, const QString& filter)
{
    QString sql = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + name(schema) + u'.'
                  + name(table);
    if (!filter.isEmpty()) sql += QStringLiteral(" WHERE ") + filter;
    return sql;
}

QString scriptValue(const std::optional<QString>& value, Tag tag)
{
    if (!value || value->isEmpty()) return QStringLiteral("NULL");
    switch (tag) {
    case Tag::Number: return *value;
    case Tag::Date: return QStringLiteral("TO_DATE(%1, '%2')").arg(quoted(*value), kScriptDateMask);
    case Tag::Char: break;
    }
    QStringList parts;
    QString run;
    for (QChar c : *value) {
        if (c == u'\r' || c == u'\n') {
            if (!run.isEmpty()) parts << quoted(run);
            run.clear();
            parts << (c == u'\r' ? QStringLiteral("CHR(13)") : QStringLiteral("CHR(10)"));
        } else {
            run += c;
        }
    }
    if (!run.isEmpty()) parts << quoted(run);
    return parts.join(QStringLiteral("||"));
}

QString scriptLine(const QString& schemaOrEmpty, const QString& table, const QStringList& columnsOrEmpty,
                   const QStringList& values)
{
    QString line = QStringLiteral("INSERT INTO ");
    if (!schemaOrEmpty.isEmpty()) line += name(schemaOrEmpty) + u'.';
    line += name(table);
    if (!columnsOrEmpty.isEmpty()) {
        QStringList cols;
        for (const QString& c : columnsOrEmpty) cols << name(c);
        line += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + u')';
    }
    return line + QStringLiteral(" VALUES (") + values.join(QStringLiteral(", ")) + QStringLiteral(");");
}

QString runnerStatement(const QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line[end - 1] == u' ') --end;
    if (end > 0 && line[end - 1] == u';') return line.left(end - 1) + line.mid(end);
    return line;
}

QString separatorOf(const QString& comboText)
{
    if (comboText == u"semicolon {;}") return QStringLiteral(";");
    if (comboText == u"comma {,}") return QStringLiteral(",");
    if (comboText == u"colon {:}") return QStringLiteral(":");
    return comboText;
}

QStringList splitFields(const QString& line, const QString& separator)
{
    if (separator.isEmpty()) return {line};
    return line.split(separator, Qt::KeepEmptyParts);
}

std::optional<long long> parseCount(const QString& text)
{
    if (text.isEmpty()) return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return std::nullopt;
    bool ok = false;
    const long long n = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

bool commitDue(long long n, long long every) { return every != 0 && n % every == 0; }
bool feedbackDue(long long n, long long every) { return every != 0 && (n + 1) % every == 0; }

}  // namespace sirol::backup
