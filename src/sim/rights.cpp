// Roles, system privileges and object privileges of the demo instance:
// their dictionary tables, GRANT and REVOKE, and what a login may reach.
#include "sim/rights.h"

#include <atomic>

#include <QRegularExpression>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/catalog.h"
#include "sim/dialect.h"
#include "sim/dialect_rules.h"
#include "sim/dictionary.h"
#include "sim/seed.h"
#include "sim/session.h"
#include "sim/user_accounts.h"

namespace sirol::sim {

using db::DbError;

namespace {

QString literal(const QString& s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

// The standard roles and the system privileges they hold.
const std::vector<std::pair<const char*, std::vector<const char*>>>& roleDefinitions()
{
    static const std::vector<std::pair<const char*, std::vector<const char*>>> roles = {
        {"CONNECT", {"CREATE SESSION", "SET CONTAINER"}},
        {"RESOURCE",
         {"CREATE TABLE", "CREATE SEQUENCE", "CREATE PROCEDURE", "CREATE TRIGGER", "CREATE TYPE", "CREATE CLUSTER",
          "CREATE OPERATOR", "CREATE INDEXTYPE"}},
        {"DBA",
         {"CREATE SESSION", "ALTER SESSION", "ALTER SYSTEM", "ALTER DATABASE", "CREATE TABLE", "CREATE VIEW", "CREATE SEQUENCE",
          "CREATE SYNONYM", "CREATE PUBLIC SYNONYM", "DROP PUBLIC SYNONYM", "CREATE PROCEDURE", "CREATE TRIGGER", "CREATE TYPE",
          "CREATE CLUSTER", "CREATE ANY TABLE", "ALTER ANY TABLE", "DROP ANY TABLE", "SELECT ANY TABLE", "INSERT ANY TABLE",
          "UPDATE ANY TABLE", "DELETE ANY TABLE", "LOCK ANY TABLE", "COMMENT ANY TABLE", "CREATE ANY INDEX", "ALTER ANY INDEX",
          "DROP ANY INDEX", "CREATE ANY VIEW", "DROP ANY VIEW", "CREATE ANY SEQUENCE", "ALTER ANY SEQUENCE", "DROP ANY SEQUENCE",
          "SELECT ANY SEQUENCE", "CREATE ANY SYNONYM", "DROP ANY SYNONYM", "CREATE ANY PROCEDURE", "ALTER ANY PROCEDURE",
          "DROP ANY PROCEDURE", "EXECUTE ANY PROCEDURE", "CREATE ANY TRIGGER", "ALTER ANY TRIGGER", "DROP ANY TRIGGER",
          "CREATE ANY CLUSTER", "DROP ANY CLUSTER", "ANALYZE ANY", "CREATE USER", "ALTER USER", "DROP USER", "CREATE ROLE",
          "DROP ANY ROLE", "GRANT ANY ROLE", "GRANT ANY PRIVILEGE", "GRANT ANY OBJECT PRIVILEGE", "SELECT ANY DICTIONARY",
          "CREATE TABLESPACE", "ALTER TABLESPACE", "DROP TABLESPACE", "UNLIMITED TABLESPACE", "RESTRICTED SESSION",
          "FLASHBACK ANY TABLE"}},
    };
    return roles;
}

bool knownSystemPrivilege(const QString& p)
{
    for (const auto& [role, privileges] : roleDefinitions())
        for (const char* q : privileges)
            if (p == QLatin1String(q)) return true;
    return false;
}

void exec(sqlite3* db, const QString& sql, const QStringList& binds = {})
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &st, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < binds.size(); ++i) {
        const QByteArray b = binds[i].toUtf8();
        sqlite3_bind_text(st, i + 1, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw DbError::ora(600, QStringLiteral("internal error code, arguments: [rights], [%1]").arg(message));
}

QString grantees(const Connection& c)
{
    QStringList g{literal(c.user), QStringLiteral("'PUBLIC'")};
    for (const QString& r : c.rights.roles) g << literal(r);
    return g.join(QStringLiteral(", "));
}

void readObjects(Connection& c)
{
    c.rights.objects.clear();
    for (const QStringList& row : c.catalog->query(
             QStringLiteral("SELECT OWNER, TABLE_NAME, PRIVILEGE FROM SYS.TAB_PRIVS WHERE GRANTEE IN (%1)").arg(grantees(c))))
        c.rights.objects[row[0] + u'.' + row[1]].insert(row[2]);
    // system privileges granted directly take effect at once too
    for (const QStringList& row : c.catalog->query(
             QStringLiteral("SELECT PRIVILEGE FROM SYS.SYS_PRIVS WHERE GRANTEE IN (%1)").arg(grantees(c))))
        c.rights.system.insert(row[0]);
}

// Grants and revokes of every session in the process; a session reads its
// privileges again when this has moved, without a query per statement.
std::atomic<long long> rightsGeneration{0};

long long dataVersion(Connection&) { return rightsGeneration.load(); }

}  // namespace

bool Rights::may(const QString& owner, const QString& name, const QString& privilege) const
{
    if (objects.value(owner + u'.' + name).contains(privilege)) return true;
    if (privilege == u"EXECUTE") return has(QStringLiteral("EXECUTE ANY PROCEDURE"));
    return has(privilege + QStringLiteral(" ANY TABLE")) || (privilege == u"SELECT" && has(QStringLiteral("SELECT ANY SEQUENCE")));
}

bool Rights::knows(const QString& owner, const QString& name) const { return objects.contains(owner + u'.' + name); }

void installRights(sqlite3* db, const Seed& seed)
{
    exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS ROLES (ROLE TEXT PRIMARY KEY)"));
    exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS SYS_PRIVS (GRANTEE TEXT, PRIVILEGE TEXT, ADMIN_OPTION TEXT, "
                            "PRIMARY KEY (GRANTEE, PRIVILEGE))"));
    exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS ROLE_PRIVS (GRANTEE TEXT, GRANTED_ROLE TEXT, ADMIN_OPTION TEXT, "
                            "DEFAULT_ROLE TEXT, PRIMARY KEY (GRANTEE, GRANTED_ROLE))"));
    exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS TAB_PRIVS (GRANTEE TEXT, OWNER TEXT, TABLE_NAME TEXT, GRANTOR TEXT, "
                            "PRIVILEGE TEXT, GRANTABLE TEXT, TYPE TEXT, PRIMARY KEY (GRANTEE, OWNER, TABLE_NAME, PRIVILEGE, GRANTOR))"));
    for (const auto& [role, privileges] : roleDefinitions()) {
        exec(db, QStringLiteral("INSERT OR IGNORE INTO ROLES (ROLE) VALUES (?)"), {QLatin1String(role)});
        for (const char* p : privileges)
            exec(db, QStringLiteral("INSERT OR IGNORE INTO SYS_PRIVS (GRANTEE, PRIVILEGE, ADMIN_OPTION) VALUES (?, ?, 'NO')"),
                 {QLatin1String(role), QLatin1String(p)});
    }
    for (const SeedUser& u : seed.users) {
        sqlite3_stmt* st = nullptr;
        const QByteArray name = u.name.toUtf8();
        sqlite3_prepare_v2(db, "SELECT 1 FROM ROLE_PRIVS WHERE GRANTEE = ?1 UNION ALL SELECT 1 FROM SYS_PRIVS WHERE GRANTEE = ?1", -1, &st,
                           nullptr);
        sqlite3_bind_text(st, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        const bool granted = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        if (granted) continue;
        const QStringList roles = u.dba ? QStringList{QStringLiteral("DBA")} : QStringList{QStringLiteral("CONNECT"), QStringLiteral("RESOURCE")};
        for (const QString& r : roles)
            exec(db, QStringLiteral("INSERT INTO ROLE_PRIVS (GRANTEE, GRANTED_ROLE, ADMIN_OPTION, DEFAULT_ROLE) VALUES (?, ?, ?, 'YES')"),
                 {u.name, r, u.dba ? QStringLiteral("YES") : QStringLiteral("NO")});
        QStringList privileges{QStringLiteral("UNLIMITED TABLESPACE")};
        if (!u.dba) privileges << QStringLiteral("CREATE VIEW") << QStringLiteral("CREATE SYNONYM");
        for (const QString& p : privileges)
            exec(db, QStringLiteral("INSERT INTO SYS_PRIVS (GRANTEE, PRIVILEGE, ADMIN_OPTION) VALUES (?, ?, 'NO')"), {u.name, p});
    }
}

void loadRights(Connection& c)
{
    Rights& r = c.rights;
    r = Rights{};
    // roles enabled at logon, and the roles those hold
    QStringList pending{c.user, QStringLiteral("PUBLIC")};
    while (!pending.isEmpty()) {
        const QString grantee = pending.takeFirst();
        for (const QStringList& row : c.catalog->query(QStringLiteral("SELECT GRANTED_ROLE FROM SYS.ROLE_PRIVS WHERE GRANTEE = ?"), {grantee}))
            if (!r.roles.contains(row[0])) {
                r.roles.insert(row[0]);
                pending << row[0];
            }
    }
    if (r.roles.contains(QStringLiteral("DBA"))) c.dba = true;
    r.version = dataVersion(c);
    readObjects(c);
}

void refreshRights(Connection& c)
{
    const long long v = dataVersion(c);
    if (v == c.rights.version) return;
    // Inside a transaction the dictionary reads at the snapshot the
    // transaction began with, which may miss the change: read again after it.
    if (sqlite3_get_autocommit(c.db)) c.rights.version = v;
    readObjects(c);
}

bool isRightsStatement(const QString& oracleSql)
{
    const QString t = oracleSql.trimmed();
    for (const char* w : {"GRANT", "REVOKE"})
        if (t.startsWith(QLatin1String(w), Qt::CaseInsensitive) && (t.size() == static_cast<qsizetype>(qstrlen(w)) || t[qstrlen(w)].isSpace()))
            return true;
    return false;
}

void runRights(Connection& c, const QString& oracleSql)
{
    std::vector<Token> t = tokenize(oracleSql);
    if (!t.empty() && t.back().kind == TokenKind::Semicolon) t.pop_back();
    auto word = [&](size_t i, const char* w) { return i < t.size() && isWordToken(t[i], w); };
    auto isName = [&](size_t i) { return i < t.size() && (t[i].kind == TokenKind::Word || t[i].kind == TokenKind::Quoted); };
    const bool grant = word(0, "GRANT");
    const DbError invalid = DbError::ora(990, QStringLiteral("missing or invalid privilege"));
    const DbError insufficient = DbError::ora(1031, QStringLiteral("insufficient privileges"));
    const DbError missing = DbError::ora(942, QStringLiteral("table or view does not exist"));

    // privileges or roles, up to ON, TO or FROM
    QStringList items;
    size_t i = 1;
    QStringList words;
    for (; i < t.size(); ++i) {
        if (word(i, "ON") || word(i, "TO") || word(i, "FROM")) break;
        if (t[i].kind == TokenKind::LParen) {  // UPDATE (columns): the instance grants the whole table
            i = closing(t, i);
            continue;
        }
        if (t[i].kind == TokenKind::Comma) {
            items << words.join(u' ');
            words.clear();
            continue;
        }
        if (t[i].kind != TokenKind::Word) throw invalid;
        words << t[i].text;
    }
    if (!words.isEmpty()) items << words.join(u' ');
    if (items.isEmpty()) throw invalid;

    QString owner, object, type;
    if (word(i, "ON")) {
        if (!isName(i + 1)) throw DbError::ora(903, QStringLiteral("invalid table name"));
        owner = c.user;
        object = unquoted(t[i + 1]);
        i += 2;
        if (i + 1 < t.size() && t[i].kind == TokenKind::Dot && isName(i + 1)) {
            owner = object.toUpper();
            object = unquoted(t[i + 1]);
            i += 2;
        }
        if (t[i - 1].kind == TokenKind::Word) object = object.toUpper();
    }
    if (!(grant ? word(i, "TO") : word(i, "FROM"))) throw DbError::ora(905, QStringLiteral("missing keyword"));
    QStringList to;
    for (++i; i < t.size(); ++i) {
        if (word(i, "WITH") || word(i, "CASCADE") || word(i, "FORCE")) break;
        if (t[i].kind == TokenKind::Comma) continue;
        if (!isName(i)) throw DbError::ora(987, QStringLiteral("missing or invalid username(s)"));
        to << unquoted(t[i]).toUpper();
    }
    const bool option = word(i, "WITH") && (word(i + 1, "GRANT") || word(i + 1, "ADMIN")) && word(i + 2, "OPTION");
    if (to.isEmpty()) throw DbError::ora(987, QStringLiteral("missing or invalid username(s)"));
    for (const QString& g : to) {
        if (g == c.user) throw DbError::ora(1749, QStringLiteral("you may not GRANT/REVOKE privileges to/from yourself"));
        if (g == u"PUBLIC") continue;
        if (c.catalog->query(QStringLiteral("SELECT 1 FROM SYS.USERS WHERE USERNAME = ? UNION ALL SELECT 1 FROM SYS.ROLES WHERE ROLE = ?"),
                             {g, g}).empty())
            throw DbError::ora(1917, QStringLiteral("user or role '%1' does not exist").arg(g));
    }
    auto query = [&](const QString& sql, const QStringList& binds) { return c.catalog->query(sql, binds); };

    if (!object.isEmpty()) {
        // the object and the privileges valid for its kind
        const QString database = c.databaseOf(owner);
        SchemaCatalog* s = database.isEmpty() ? nullptr : c.catalog->byDatabase(database);
        if (s && s->isView.contains(object)) type = s->isView.value(object) ? QStringLiteral("VIEW") : QStringLiteral("TABLE");
        else if (!query(QStringLiteral("SELECT 1 FROM SYS.SEQUENCES WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"), {owner, object}).empty())
            type = QStringLiteral("SEQUENCE");
        else if (const auto p = query(QStringLiteral("SELECT OBJECT_TYPE FROM SYS.PROGRAMS WHERE OWNER = ? AND OBJECT_NAME = ? "
                                                     "AND OBJECT_TYPE IN ('PROCEDURE', 'FUNCTION', 'PACKAGE')"),
                                      {owner, object});
                 !p.empty())
            type = p.front().value(0);
        if (type.isEmpty() || (owner != c.user && !c.rights.knows(owner, object) && !c.dba)) throw missing;
        QStringList valid;
        if (type == u"TABLE") valid = {"ALTER", "DELETE", "INDEX", "INSERT", "REFERENCES", "SELECT", "UPDATE"};
        else if (type == u"VIEW") valid = {"DELETE", "INSERT", "REFERENCES", "SELECT", "UPDATE"};
        else if (type == u"SEQUENCE") valid = {"ALTER", "SELECT"};
        else valid = {"DEBUG", "EXECUTE"};
        QStringList privileges;
        for (const QString& item : items) {
            if (item == u"ALL" || item == u"ALL PRIVILEGES") {
                privileges << valid;
                continue;
            }
            if (!valid.contains(item)) {
                static const QStringList known = {"ALTER", "DELETE", "INDEX", "INSERT", "REFERENCES", "SELECT", "UPDATE", "EXECUTE", "DEBUG", "READ"};
                if (!known.contains(item)) throw invalid;
                if (type == u"TABLE" || type == u"VIEW")
                    throw item == u"EXECUTE" ? DbError::ora(2224, QStringLiteral("EXECUTE privilege not allowed for tables")) : invalid;
                if (type == u"SEQUENCE") throw DbError::ora(2205, QStringLiteral("only SELECT and ALTER privileges are valid for sequences"));
                throw DbError::ora(2225, QStringLiteral("only EXECUTE and DEBUG privileges are valid for procedures"));
            }
            privileges << item;
        }
        for (const QString& p : privileges) {
            if (grant) {
                const bool mayGrant = owner == c.user || c.rights.has(QStringLiteral("GRANT ANY OBJECT PRIVILEGE"))
                                      || !query(QStringLiteral("SELECT 1 FROM SYS.TAB_PRIVS WHERE GRANTEE IN (%1) AND OWNER = ? "
                                                               "AND TABLE_NAME = ? AND PRIVILEGE = ? AND GRANTABLE = 'YES'")
                                                    .arg(grantees(c)),
                                                {owner, object, p})
                                               .empty();
                if (!mayGrant) throw insufficient;
                for (const QString& g : to)
                    query(QStringLiteral("INSERT INTO SYS.TAB_PRIVS (GRANTEE, OWNER, TABLE_NAME, GRANTOR, PRIVILEGE, GRANTABLE, TYPE) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO UPDATE SET GRANTABLE = "
                                         "CASE WHEN excluded.GRANTABLE = 'YES' THEN 'YES' ELSE GRANTABLE END"),
                          {g, owner, object, c.user, p, option ? QStringLiteral("YES") : QStringLiteral("NO"), type});
            } else {
                for (const QString& g : to) {
                    if (query(QStringLiteral("SELECT 1 FROM SYS.TAB_PRIVS WHERE GRANTEE = ? AND OWNER = ? AND TABLE_NAME = ? "
                                             "AND PRIVILEGE = ? AND GRANTOR = ?"),
                              {g, owner, object, p, c.user})
                            .empty())
                        throw DbError::ora(1927, QStringLiteral("cannot REVOKE privileges you did not grant"));
                    query(QStringLiteral("DELETE FROM SYS.TAB_PRIVS WHERE GRANTEE = ? AND OWNER = ? AND TABLE_NAME = ? AND PRIVILEGE = ? "
                                         "AND GRANTOR = ?"),
                          {g, owner, object, p, c.user});
                    // what the grantee passed on goes too, unless another grant still gives it
                    QStringList from{g};
                    while (!from.isEmpty()) {
                        const QString who = from.takeFirst();
                        const QStringList key{who, owner, object, p};
                        if (!query(QStringLiteral("SELECT 1 FROM SYS.TAB_PRIVS WHERE GRANTEE = ? AND OWNER = ? AND TABLE_NAME = ? "
                                                  "AND PRIVILEGE = ?"), key).empty())
                            continue;
                        for (const QStringList& row : query(QStringLiteral("SELECT DISTINCT GRANTEE FROM SYS.TAB_PRIVS WHERE GRANTOR = ? "
                                                                           "AND OWNER = ? AND TABLE_NAME = ? AND PRIVILEGE = ?"), key))
                            from << row[0];
                        query(QStringLiteral("DELETE FROM SYS.TAB_PRIVS WHERE GRANTOR = ? AND OWNER = ? AND TABLE_NAME = ? AND PRIVILEGE = ?"),
                              key);
                    }
                }
            }
        }
    } else {
        for (const QString& item : items) {
            const bool role = !query(QStringLiteral("SELECT 1 FROM SYS.ROLES WHERE ROLE = ?"), {item}).empty();
            if (!role && !knownSystemPrivilege(item)) {
                if (!item.contains(u' ')) throw DbError::ora(1919, QStringLiteral("role '%1' does not exist").arg(item));
                throw invalid;
            }
            const QString table = role ? QStringLiteral("ROLE_PRIVS") : QStringLiteral("SYS_PRIVS");
            const QString column = role ? QStringLiteral("GRANTED_ROLE") : QStringLiteral("PRIVILEGE");
            const bool admin = !query(QStringLiteral("SELECT 1 FROM SYS.%1 WHERE GRANTEE = ? AND %2 = ? AND ADMIN_OPTION = 'YES'").arg(table, column),
                                      {c.user, item})
                                    .empty();
            if (!admin && !c.rights.has(role ? QStringLiteral("GRANT ANY ROLE") : QStringLiteral("GRANT ANY PRIVILEGE"))) throw insufficient;
            for (const QString& g : to) {
                if (grant) {
                    if (role)
                        query(QStringLiteral("INSERT INTO SYS.ROLE_PRIVS (GRANTEE, GRANTED_ROLE, ADMIN_OPTION, DEFAULT_ROLE) VALUES (?, ?, ?, 'YES') "
                                             "ON CONFLICT DO UPDATE SET ADMIN_OPTION = CASE WHEN excluded.ADMIN_OPTION = 'YES' THEN 'YES' "
                                             "ELSE ADMIN_OPTION END"),
                              {g, item, option ? QStringLiteral("YES") : QStringLiteral("NO")});
                    else
                        query(QStringLiteral("INSERT INTO SYS.SYS_PRIVS (GRANTEE, PRIVILEGE, ADMIN_OPTION) VALUES (?, ?, ?) "
                                             "ON CONFLICT DO UPDATE SET ADMIN_OPTION = CASE WHEN excluded.ADMIN_OPTION = 'YES' THEN 'YES' "
                                             "ELSE ADMIN_OPTION END"),
                              {g, item, option ? QStringLiteral("YES") : QStringLiteral("NO")});
                } else {
                    if (query(QStringLiteral("SELECT 1 FROM SYS.%1 WHERE GRANTEE = ? AND %2 = ?").arg(table, column), {g, item}).empty())
                        throw role ? DbError::ora(1951, QStringLiteral("ROLE '%1' not granted to '%2'").arg(item, g))
                                   : DbError::ora(1952, QStringLiteral("system privileges not granted to '%1'").arg(g));
                    query(QStringLiteral("DELETE FROM SYS.%1 WHERE GRANTEE = ? AND %2 = ?").arg(table, column), {g, item});
                }
            }
        }
    }
    readObjects(c);
    c.rights.version = ++rightsGeneration;
}

bool isRoleStatement(const QString& oracleSql)
{
    static const QRegularExpression form(QStringLiteral(R"(^\s*(CREATE|DROP)\s+ROLE\b)"), QRegularExpression::CaseInsensitiveOption);
    return form.match(oracleSql).hasMatch();
}

void runRoleStatement(Connection& c, const QString& oracleSql)
{
    std::vector<Token> t = tokenize(oracleSql);
    if (!t.empty() && t.back().kind == TokenKind::Semicolon) t.pop_back();
    auto word = [&](size_t i, const char* w) { return i < t.size() && isWordToken(t[i], w); };
    if (t.size() < 3 || (t[2].kind != TokenKind::Word && t[2].kind != TokenKind::Quoted))
        throw DbError::ora(1937, QStringLiteral("missing or invalid role name"));
    const QString role = unquoted(t[2]);
    auto query = [&](const QString& sql, const QStringList& binds) { return c.catalog->query(sql, binds); };
    const bool exists = !query(QStringLiteral("SELECT 1 FROM SYS.ROLES WHERE ROLE = ?"), {role}).empty();
    if (word(0, "CREATE")) {
        size_t i = 3;
        if (word(i, "NOT") && word(i + 1, "IDENTIFIED")) i += 2;
        else if (word(i, "IDENTIFIED") && word(i + 1, "BY") && i + 2 < t.size()) i += 3;
        else if (word(i, "IDENTIFIED") && (word(i + 1, "EXTERNALLY") || word(i + 1, "GLOBALLY"))) i += 2;
        if (i != t.size()) throw DbError::ora(922, QStringLiteral("missing or invalid option"));
        if (!c.dba && !c.rights.has(QStringLiteral("CREATE ROLE"))) throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
        if (exists || !query(QStringLiteral("SELECT 1 FROM SYS.USERS WHERE USERNAME = ?"), {role}).empty() || role == u"PUBLIC")
            throw DbError::ora(1921, QStringLiteral("role name '%1' conflicts with another user or role name").arg(role));
        query(QStringLiteral("INSERT INTO SYS.ROLES (ROLE) VALUES (?)"), {role});
        query(QStringLiteral("INSERT INTO SYS.ROLE_PRIVS (GRANTEE, GRANTED_ROLE, ADMIN_OPTION, DEFAULT_ROLE) VALUES (?, ?, 'YES', 'YES')"),
              {c.user, role});
        c.rights.roles.insert(role);
    } else {
        if (t.size() != 3) throw DbError::ora(933, QStringLiteral("SQL command not properly ended"));
        if (!exists) throw DbError::ora(1919, QStringLiteral("role '%1' does not exist").arg(role));
        const bool admin = !query(QStringLiteral("SELECT 1 FROM SYS.ROLE_PRIVS WHERE GRANTEE = ? AND GRANTED_ROLE = ? AND ADMIN_OPTION = 'YES'"),
                                  {c.user, role})
                                .empty();
        if (!c.dba && !admin && !c.rights.has(QStringLiteral("DROP ANY ROLE")))
            throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
        query(QStringLiteral("DELETE FROM SYS.ROLES WHERE ROLE = ?"), {role});
        query(QStringLiteral("DELETE FROM SYS.ROLE_PRIVS WHERE GRANTED_ROLE = ?1 OR GRANTEE = ?1"), {role});
        query(QStringLiteral("DELETE FROM SYS.SYS_PRIVS WHERE GRANTEE = ?"), {role});
        query(QStringLiteral("DELETE FROM SYS.TAB_PRIVS WHERE GRANTEE = ?"), {role});
        c.rights.roles.remove(role);
    }
    readObjects(c);
    c.rights.version = ++rightsGeneration;
}

void dropObjectGrants(Connection& c, const QString& owner, const QString& name)
{
    c.catalog->query(QStringLiteral("DELETE FROM SYS.TAB_PRIVS WHERE OWNER = ? AND TABLE_NAME = ?"), {owner, name});
    noteRightsChanged(c);
}

void noteRightsChanged(Connection& c)
{
    readObjects(c);
    c.rights.version = ++rightsGeneration;
}

QString reachable(const Connection& c, const QString& ownerColumn, const QString& nameColumn)
{
    if (c.dba || c.rights.has(QStringLiteral("SELECT ANY TABLE"))) return {};
    return QStringLiteral("(%1 IN (%2, 'PUBLIC') OR (%1, %3) IN (SELECT OWNER, TABLE_NAME FROM SYS.TAB_PRIVS WHERE GRANTEE IN (%4)))")
        .arg(ownerColumn, literal(c.user), nameColumn, grantees(c));
}

std::vector<DictionaryView> rightsViews(const Connection& c)
{
    const QString user = literal(c.user);
    const QString mine = QStringLiteral("GRANTEE IN (%1, 'PUBLIC')").arg(user);
    std::vector<DictionaryView> out;
    auto view = [&](const char* name, const QString& body) { out.push_back({QLatin1String(name), body}); };
    view("USER_SYS_PRIVS", QStringLiteral("SELECT GRANTEE AS USERNAME, PRIVILEGE, ADMIN_OPTION, 'NO' AS COMMON, 'NO' AS INHERITED "
                                          "FROM SYS.SYS_PRIVS WHERE %1").arg(mine));
    view("DBA_SYS_PRIVS", QStringLiteral("SELECT GRANTEE, PRIVILEGE, ADMIN_OPTION, 'NO' AS COMMON, 'NO' AS INHERITED FROM SYS.SYS_PRIVS"));
    const QString rolePrivs = QStringLiteral("GRANTED_ROLE, ADMIN_OPTION, 'NO' AS DELEGATE_OPTION, DEFAULT_ROLE");
    view("USER_ROLE_PRIVS", QStringLiteral("SELECT GRANTEE AS USERNAME, %1, 'NO' AS OS_GRANTED, 'NO' AS COMMON, 'NO' AS INHERITED "
                                           "FROM SYS.ROLE_PRIVS WHERE %2").arg(rolePrivs, mine));
    view("DBA_ROLE_PRIVS", QStringLiteral("SELECT GRANTEE, %1, 'NO' AS COMMON, 'NO' AS INHERITED FROM SYS.ROLE_PRIVS").arg(rolePrivs));
    view("DBA_ROLES", QStringLiteral("SELECT ROLE, 'NO' AS PASSWORD_REQUIRED, 'NONE' AS AUTHENTICATION_TYPE FROM SYS.ROLES"));
    const QString flags = QStringLiteral("GRANTABLE, 'NO' AS HIERARCHY, 'NO' AS COMMON, TYPE, 'NO' AS INHERITED");
    view("USER_TAB_PRIVS", QStringLiteral("SELECT GRANTEE, OWNER, TABLE_NAME, GRANTOR, PRIVILEGE, %1 FROM SYS.TAB_PRIVS "
                                          "WHERE %2 IN (GRANTEE, OWNER, GRANTOR)").arg(flags, user));
    view("ALL_TAB_PRIVS", QStringLiteral("SELECT GRANTOR, GRANTEE, OWNER AS TABLE_SCHEMA, TABLE_NAME, PRIVILEGE, %1 FROM SYS.TAB_PRIVS "
                                         "WHERE GRANTEE IN (%2) OR %3 IN (OWNER, GRANTOR)").arg(flags, grantees(c), user));
    view("DBA_TAB_PRIVS", QStringLiteral("SELECT GRANTEE, OWNER, TABLE_NAME, GRANTOR, PRIVILEGE, %1 FROM SYS.TAB_PRIVS").arg(flags));
    view("USER_USERS", QStringLiteral("SELECT USERNAME, USER_ID, %1, 'NO' AS PROXY_ONLY_CONNECT, 'NO' AS COMMON, "
                                      "CASE USERNAME WHEN 'SYSTEM' THEN 'Y' ELSE 'N' END AS ORACLE_MAINTAINED %2 WHERE USERNAME = %3")
                           .arg(accountColumns(), accountSource(), user));
    return out;
}

}  // namespace sirol::sim
