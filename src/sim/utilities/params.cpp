#include "sim/utilities/params.h"

#include <QFile>

namespace sirol::sim::utilities {

namespace {

QString unquoted(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) return v.mid(1, v.size() - 2);
    return v;
}

// KEY=VALUE pairs of a parameter file: blanks and line ends separate them,
// except inside quotes and parentheses; "#" starts a comment line.
QStringList fileWords(const QString& text)
{
    QStringList out;
    QString cur;
    QChar quote;
    int depth = 0;
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.endsWith(u'\r') ? rawLine.chopped(1) : rawLine;
        if (quote.isNull() && depth == 0 && line.trimmed().startsWith(u'#')) continue;
        for (QChar c : line + u'\n') {
            if (!quote.isNull()) {
                cur += c;
                if (c == quote) quote = QChar();
                continue;
            }
            if (c == u'"' || c == u'\'') quote = c;
            if (c == u'(') ++depth;
            if (c == u')' && depth > 0) --depth;
            if (c.isSpace() && depth == 0) {
                // "KEY = VALUE" is one pair as well.
                if (!cur.isEmpty() && !cur.endsWith(u'=')) {
                    out << cur;
                    cur.clear();
                }
                continue;
            }
            if (c == u'=' && cur.isEmpty() && !out.isEmpty() && !out.last().contains(u'=')) {
                cur = out.takeLast();
            }
            if (!c.isSpace()) cur += c;
        }
    }
    if (!cur.isEmpty()) out << cur;
    return out;
}

void add(Params& p, const QString& word, bool first, const QStringList& keys)
{
    const qsizetype eq = word.indexOf(u'=');
    if (eq < 0) {
        if (first) {
            p.values[QStringLiteral("USERID")] = unquoted(word);
            return;
        }
        throw ParamError{QStringLiteral("LRM-00112: multiple values not allowed for parameter '%1'").arg(word)};
    }
    const QString key = word.left(eq).trimmed().toUpper();
    if (!keys.contains(key)) throw ParamError{QStringLiteral("LRM-00101: unknown parameter name '%1'").arg(word.left(eq).trimmed())};
    p.values[key] = unquoted(word.mid(eq + 1));
}

}  // namespace

QString Params::text(const QString& key, const QString& fallback) const
{
    const auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

bool Params::flag(const QString& key, bool fallback) const
{
    if (!has(key)) return fallback;
    const QString v = text(key).toUpper();
    if (v == u"Y" || v == u"YES" || v == u"TRUE") return true;
    if (v == u"N" || v == u"NO" || v == u"FALSE") return false;
    throw ParamError{QStringLiteral("LRM-00121: '%1' is not an allowable value for '%2'").arg(text(key), key.toLower())};
}

QStringList Params::names(const QString& key) const
{
    QString v = text(key).trimmed();
    if (v.startsWith(u'(') && v.endsWith(u')')) v = v.mid(1, v.size() - 2);
    QStringList out;
    QString cur;
    bool inQuote = false;
    auto flush = [&] {
        const QString t = cur.trimmed();
        if (t.size() >= 2 && t.front() == u'"' && t.back() == u'"') out << t.mid(1, t.size() - 2);
        else if (!t.isEmpty()) out << t.toUpper();
        cur.clear();
    };
    for (QChar c : v) {
        if (c == u'"') inQuote = !inQuote;
        if (c == u',' && !inQuote) {
            flush();
            continue;
        }
        cur += c;
    }
    flush();
    return out;
}

Params parseParams(const QStringList& args, const QStringList& keys)
{
    Params p;
    bool first = true;
    for (const QString& arg : args) {
        add(p, arg, first, keys);
        first = false;
        if (p.has(QStringLiteral("PARFILE")) && arg.toUpper().startsWith(QStringLiteral("PARFILE"))) {
            const QString path = p.text(QStringLiteral("PARFILE"));
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                throw ParamError{QStringLiteral("LRM-00109: could not open parameter file '%1'").arg(path)};
            for (const QString& word : fileWords(QString::fromUtf8(f.readAll()))) add(p, word, false, keys);
        }
    }
    return p;
}

Logon parseLogon(const QString& userid)
{
    Logon l;
    QString rest = userid;
    const qsizetype at = rest.lastIndexOf(u'@');
    if (at >= 0) {
        l.service = rest.mid(at + 1);
        rest = rest.left(at);
    }
    const qsizetype slash = rest.indexOf(u'/');
    l.user = unquoted(slash < 0 ? rest : rest.left(slash));
    if (slash >= 0) l.password = unquoted(rest.mid(slash + 1));
    return l;
}

}  // namespace sirol::sim::utilities
