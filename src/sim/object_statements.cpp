// ALTER ... COMPILE of stored code and views (the instance keeps them
// valid), and enabling and disabling triggers: a disabled trigger's code is
// taken off its table for every session and put back when it is enabled.
#include "sim/object_statements.h"

#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/catalog.h"
#include "sim/dialect.h"
#include "sim/dialect_rules.h"
#include "sim/plsql_triggers.h"
#include "sim/session.h"

namespace sirol::sim {

using db::DbError;

namespace {

DbError notEnded() { return DbError::ora(933, QStringLiteral("SQL command not properly ended")); }

// [schema.]name at t[i]; i moves past it.
std::pair<QString, QString> objectName(const Connection& c, const std::vector<Token>& t, size_t& i)
{
    if (!isNameAt(t, i)) throw DbError::ora(4050, QStringLiteral("invalid or missing procedure, function, or package name"));
    QString owner = c.user, name = unquoted(t[i]);
    ++i;
    if (i + 1 < t.size() && t[i].kind == TokenKind::Dot && isNameAt(t, i + 1)) {
        owner = name.toUpper();
        name = unquoted(t[i + 1]);
        i += 2;
    }
    return {owner, name};
}

void runCode(Connection& c, const QStringList& code)
{
    const Unguarded unguarded(c);
    for (const QString& sql : code) {
        char* err = nullptr;
        if (sqlite3_exec(c.db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString message = QString::fromUtf8(err ? err : "");
            sqlite3_free(err);
            throw DbError::ora(600, QStringLiteral("internal error code, arguments: [trigger], [%1]").arg(message));
        }
    }
}

// Takes a trigger's code off its table or puts it back, and records it.
void setTriggerEnabled(Connection& c, const QString& owner, const QString& name, bool enabled)
{
    const auto rows = c.catalog->query(QStringLiteral("SELECT TABLE_OWNER, SOURCE FROM SYS.TRIGGERS WHERE OWNER = ? AND TRIGGER_NAME = ?"),
                                       {owner, name});
    if (rows.empty()) throw DbError::ora(4080, QStringLiteral("trigger '%1' does not exist").arg(name));
    const QStringList drop = dropTriggerCode(c, owner, name);
    runCode(c, drop);
    if (enabled) {
        const Translation tr = translate(rows.front().value(1), Context(owner));
        if (tr.kind == StatementKind::Catalog) runCode(c, triggerCode(c, tr.catalog, owner, rows.front().value(0)));
        c.catalog->query(QStringLiteral("DELETE FROM SYS.TRIGGER_STATUS WHERE OWNER = ? AND TRIGGER_NAME = ?"), {owner, name});
    } else {
        c.catalog->query(QStringLiteral("INSERT OR REPLACE INTO SYS.TRIGGER_STATUS (OWNER, TRIGGER_NAME, STATUS) VALUES (?, ?, 'DISABLED')"),
                         {owner, name});
    }
}

void mayAlter(const Connection& c, const QString& owner, const char* anyPrivilege)
{
    if (owner != c.user && !c.dba && !c.rights.has(QLatin1String(anyPrivilege)))
        throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
}

}  // namespace

void installTriggerStatus(Connection& c)
{
    c.catalog->query(QStringLiteral("CREATE TABLE IF NOT EXISTS SYS.TRIGGER_STATUS (OWNER TEXT, TRIGGER_NAME TEXT, STATUS TEXT, "
                                    "PRIMARY KEY (OWNER, TRIGGER_NAME))"));
}

bool alterStoredObject(Connection& c, const QString& sql, const std::function<void()>& beforeChange)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*ALTER\s+(PROCEDURE|FUNCTION|PACKAGE|TRIGGER|VIEW|TYPE|TABLE)\b)"), QRegularExpression::CaseInsensitiveOption);
    if (!form.match(sql).hasMatch()) return false;
    std::vector<Token> t = tokenize(sql);
    if (!t.empty() && t.back().kind == TokenKind::Semicolon) t.pop_back();
    size_t i = 2;
    const QString kind = t[1].text;
    if (kind == u"TABLE") {
        // ALTER TABLE [schema.]t ENABLE | DISABLE ALL TRIGGERS; other ALTER TABLE forms are not ours
        size_t k = i;
        if (!isNameAt(t, k)) return false;
        auto [owner, table] = objectName(c, t, k);
        if (!(isWordAt(t, k, "ENABLE") || isWordAt(t, k, "DISABLE")) || !isWordAt(t, k + 1, "ALL") || !isWordAt(t, k + 2, "TRIGGERS")) return false;
        if (k + 3 != t.size()) throw notEnded();
        beforeChange();
        mayAlter(c, owner, "ALTER ANY TABLE");
        SchemaCatalog* s = c.catalog->byDatabase(c.databaseOf(owner));
        if (!s || !s->isView.contains(table)) throw DbError::ora(942, QStringLiteral("table or view does not exist"));
        for (const QStringList& row : c.catalog->query(
                 QStringLiteral("SELECT OWNER, TRIGGER_NAME FROM SYS.TRIGGERS WHERE TABLE_OWNER = ? AND TABLE_NAME = ?"), {owner, table}))
            setTriggerEnabled(c, row.value(0), row.value(1), isWordAt(t, k, "ENABLE"));
        return true;
    }
    bool body = false;
    if (kind == u"PACKAGE" && isWordAt(t, i, "BODY")) {
        body = true;
        ++i;
    }
    const auto [owner, name] = objectName(c, t, i);
    const QString upperName = name;
    beforeChange();
    if (kind == u"TRIGGER") {
        mayAlter(c, owner, "ALTER ANY TRIGGER");
        if (isWordAt(t, i, "ENABLE") || isWordAt(t, i, "DISABLE")) {
            if (i + 1 != t.size()) throw notEnded();
            setTriggerEnabled(c, owner, upperName, isWordAt(t, i, "ENABLE"));
            return true;
        }
        if (!isWordAt(t, i, "COMPILE")) throw DbError::ora(3001, QStringLiteral("unimplemented feature"));
        if (c.catalog->query(QStringLiteral("SELECT 1 FROM SYS.TRIGGERS WHERE OWNER = ? AND TRIGGER_NAME = ?"), {owner, upperName}).empty())
            throw DbError::ora(4080, QStringLiteral("trigger '%1' does not exist").arg(upperName));
    } else {
        if (!isWordAt(t, i, "COMPILE")) throw DbError::ora(3001, QStringLiteral("unimplemented feature"));
        mayAlter(c, owner, kind == u"VIEW" ? "CREATE ANY VIEW" : "ALTER ANY PROCEDURE");
        bool found = false;
        if (kind == u"VIEW") {
            SchemaCatalog* s = c.catalog->byDatabase(c.databaseOf(owner));
            found = s && s->isView.value(upperName, false);
        } else {
            const QString type = kind == u"PACKAGE" ? (body || isWordAt(t, i + 1, "BODY") ? QStringLiteral("PACKAGE BODY") : QStringLiteral("PACKAGE")) : kind;
            found = !c.catalog->query(QStringLiteral("SELECT 1 FROM SYS.PROGRAMS WHERE OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE = ?"),
                                      {owner, upperName, type})
                         .empty();
        }
        if (!found) throw DbError::ora(4043, QStringLiteral("object %1 does not exist").arg(upperName));
    }
    // COMPILE [DEBUG] [PACKAGE | SPECIFICATION | BODY] [REUSE SETTINGS]: the instance keeps its objects valid
    ++i;
    static const QSet<QString> options = {"DEBUG", "PACKAGE", "SPECIFICATION", "BODY", "REUSE", "SETTINGS"};
    for (; i < t.size(); ++i)
        if (t[i].kind != TokenKind::Word || !options.contains(t[i].text)) throw notEnded();
    return true;
}

}  // namespace sirol::sim
