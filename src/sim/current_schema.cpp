// The current schema of a session: unqualified reads through views of its
// objects, unqualified targets of writes and DDL named in it.
#include "sim/current_schema.h"

#include <QSet>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/catalog.h"
#include "sim/dialect.h"
#include "sim/dialect_rules.h"
#include "sim/session.h"

namespace sirol::sim {

using db::DbError;

void setCurrentSchema(Connection& c, const QString& name)
{
    if (name == c.user) {
        c.currentSchema.clear();
        return;
    }
    if (c.catalog->query(QStringLiteral("SELECT 1 FROM SYS.USERS WHERE USERNAME = ?"), {name}).empty()
        || !c.catalog->byOwner(name))
        throw DbError::ora(1435, QStringLiteral("user does not exist"));
    c.currentSchema = name;
}

namespace {

bool plainName(const std::vector<Token>& t, size_t i)
{
    return isNameAt(t, i) && !(i + 1 < t.size() && t[i + 1].kind == TokenKind::Dot) && !(i > 0 && t[i - 1].kind == TokenKind::Dot);
}

// Where the object names of the statement's own forms stand.
std::vector<size_t> targets(const std::vector<Token>& t)
{
    std::vector<size_t> out;
    auto word = [&](size_t i, const char* w) { return isWordAt(t, i, w); };
    auto at = [&](size_t i) {
        if (plainName(t, i)) out.push_back(i);
    };
    static const char* const kinds[] = {"TABLE", "VIEW", "INDEX", "SEQUENCE", "SYNONYM", "PROCEDURE", "FUNCTION", "PACKAGE", "TRIGGER"};
    auto kindAt = [&](size_t i) {
        for (const char* k : kinds)
            if (word(i, k)) return true;
        return false;
    };
    if (word(0, "INSERT")) {
        for (size_t i = 1; i + 1 < t.size(); ++i)
            if (word(i, "INTO")) at(i + 1);
    } else if (word(0, "UPDATE")) {
        at(1);
    } else if (word(0, "DELETE")) {
        at(word(1, "FROM") ? 2 : 1);
    } else if (word(0, "MERGE") && word(1, "INTO")) {
        at(2);
        for (size_t i = 3; i + 1 < t.size(); ++i)
            if (word(i, "USING")) {
                at(i + 1);
                break;
            }
    } else if (word(0, "CREATE")) {
        size_t i = 1;
        if (word(i, "OR") && word(i + 1, "REPLACE")) i += 2;
        if (word(i, "GLOBAL") && word(i + 1, "TEMPORARY")) i += 2;
        if (word(i, "FORCE") || word(i, "NOFORCE") || word(i, "UNIQUE") || word(i, "BITMAP")) ++i;
        if (!kindAt(i)) return out;
        const size_t name = word(i, "PACKAGE") && word(i + 1, "BODY") ? i + 2 : i + 1;
        at(name);
        if (word(i, "INDEX") && word(i + 2, "ON")) at(i + 3);
        if (word(i, "SYNONYM") && word(i + 2, "FOR")) at(i + 3);
        // a trigger's table follows the first ON of its timing clause
        if (word(i, "TRIGGER"))
            for (size_t k = i + 2; k + 1 < t.size() && !word(k, "BEGIN") && !word(k, "DECLARE"); ++k)
                if (word(k, "ON")) {
                    at(k + 1);
                    break;
                }
    } else if (word(0, "DROP") || word(0, "ALTER") || word(0, "TRUNCATE")) {
        if (kindAt(1)) at(word(1, "PACKAGE") && word(2, "BODY") ? 3 : 2);
    } else if (word(0, "LOCK") && word(1, "TABLE")) {
        at(2);
    } else if (word(0, "COMMENT") && word(1, "ON")) {
        if (word(2, "TABLE")) at(3);
        // COLUMN table.column: the table is the first of two names
        if (word(2, "COLUMN") && isNameAt(t, 3) && t.size() > 5 && t[4].kind == TokenKind::Dot && !(t.size() > 6 && t[6].kind == TokenKind::Dot))
            out.push_back(3);
    }
    return out;
}

}  // namespace

QString inCurrentSchema(const Connection& c, const QString& sql)
{
    if (c.currentSchema.isEmpty()) return sql;
    std::vector<Token> t;
    try {
        t = tokenize(sql);
    } catch (const DbError&) {
        return sql;  // the statement's own error comes where it is run
    }
    const std::vector<size_t> at = targets(t);
    QString out = sql;
    const QString qualifier = quotedName(c.currentSchema) + u'.';
    for (auto it = at.rbegin(); it != at.rend(); ++it) out.insert(t[*it].offset, qualifier);
    return out;
}

void syncCurrentSchemaViews(Connection& c, const std::function<void()>& restoreSynonyms)
{
    SchemaCatalog* s = c.currentSchema.isEmpty() ? nullptr : c.catalog->byOwner(c.currentSchema);
    const QString key = s ? s->ref.database + u'@' + QString::number(s->version) : QString();
    if (key == c.currentSchemaViewsOf) return;
    const Unguarded unguarded(c);
    auto exec = [&](const QString& sql) { sqlite3_exec(c.db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); };
    for (const QString& name : std::as_const(c.currentSchemaViews)) {
        exec(QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(quotedName(name)));
        c.synonymViews.remove(name.toUpper().toUtf8());
    }
    const bool replaced = !c.currentSchemaViews.isEmpty();
    c.currentSchemaViews.clear();
    c.currentSchemaViewsOf = key;
    if (replaced) restoreSynonyms();
    if (!s) return;
    const QSet<QString> taken = [&] {
        QSet<QString> out;
        for (const QStringList& r : c.catalog->query(QStringLiteral("SELECT name FROM temp.sqlite_master WHERE type = 'view'"))) out << r[0];
        return out;
    }();
    for (const QString& name : std::as_const(s->objects)) {
        // the session's dictionary views keep their names
        if (taken.contains(name) && !c.synonymViews.contains(name.toUpper().toUtf8())) continue;
        exec(QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(quotedName(name)));
        exec(QStringLiteral("CREATE TEMP VIEW %1 AS SELECT * FROM %2.%1").arg(quotedName(name), quotedName(s->ref.database)));
        c.synonymViews.insert(name.toUpper().toUtf8());
        c.currentSchemaViews << name;
    }
}

}  // namespace sirol::sim
