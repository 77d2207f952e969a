// The schemas a session attaches: the other users' at logon, and those of
// users created or dropped since, with the dictionary views over them.
#include <algorithm>

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/catalog.h"
#include "sim/instance_files.h"
#include "sim/session.h"
#include "sim/statement_cache.h"
#include "sim/user_accounts.h"

namespace sirol::sim {

using db::DbError;

void attachDatabase(Connection& c, const QString& file, const QString& name)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("ATTACH DATABASE ? AS %1").arg(quotedName(name)).toUtf8();
    const QByteArray path = QFile::encodeName(file);
    int rc = sqlite3_prepare_v2(c.db, sql.constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, path.constData(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw DbError(QStringLiteral("ORA-01034: ORACLE not available\n%1").arg(QString::fromUtf8(sqlite3_errmsg(c.db))), 1034);
}

void SimSession::refreshSchemas()
{
    Connection& c = connection();
    const long long version = usersGeneration();
    // Attaching and letting go waits for the end of a transaction.
    if (version == c.usersVersion || !sqlite3_get_autocommit(c.db)) return;
    const Unguarded unguarded(c);
    std::vector<std::pair<QString, QString>> listed;  // name, user id
    for (const QStringList& r : c.catalog->query(QStringLiteral("SELECT USERNAME, USER_ID FROM SYS.USERS ORDER BY USER_ID")))
        if (r[0] != c.user) listed.emplace_back(r[0], r[1]);
    auto idOf = [&](const QString& name) {
        for (const auto& [n, id] : listed)
            if (n == name) return id;
        return QString();
    };
    QStringList attached;
    for (const QStringList& r : c.catalog->query(QStringLiteral("SELECT name FROM pragma_database_list")))
        if (r[0] != u"main" && r[0] != u"temp" && r[0] != u"SYS") attached << r[0];

    bool complete = true;
    const QString folder = QFileInfo(c.dictionaryFile).path();
    for (const QString& name : std::as_const(attached)) {
        const QString id = idOf(name);
        if (!id.isEmpty() && id == c.attachedIds.value(name, id)) continue;
        // A dropped user's schema, or one of that name created again since.
        if (sqlite3_exec(c.db, QStringLiteral("DETACH DATABASE %1").arg(quotedName(name)).toUtf8().constData(), nullptr, nullptr, nullptr)
            != SQLITE_OK) {
            complete = false;  // a cursor still reads it: again at a later statement
            continue;
        }
        c.attachedIds.remove(name);
    }
    attached.clear();
    for (const QStringList& r : c.catalog->query(QStringLiteral("SELECT name FROM pragma_database_list")))
        attached << r[0];
    std::vector<SchemaRef> schemas{c.catalog->schemas().front()};
    for (const auto& [name, id] : listed) {
        if (!attached.contains(name)) {
            try {
                attachDatabase(c, schemaFileIn(folder, name), name);
                sqlite3_exec(c.db, QStringLiteral("PRAGMA %1.synchronous = NORMAL").arg(quotedName(name)).toUtf8().constData(), nullptr,
                             nullptr, nullptr);
            } catch (const DbError&) {
                complete = false;
                continue;
            }
            c.attachedIds.insert(name, id);
        } else if (c.attachedIds.value(name, id) != id) {
            continue;  // the dropped one of that name is still attached
        }
        schemas.push_back({name, name, name == u"SYSTEM"});
    }
    if (complete) c.usersVersion = version;
    const std::vector<SchemaRef>& before = c.catalog->schemas();
    if (std::equal(before.begin(), before.end(), schemas.begin(), schemas.end(),
                   [](const SchemaRef& a, const SchemaRef& b) { return a.owner == b.owner; }))
        return;
    c.catalog->setSchemas(std::move(schemas));
    c.statements->clear();
    c.storedNames.clear();
    for (const QString& view : std::as_const(views_))
        sqlite3_exec(c.db, QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(quotedName(view)).toUtf8().constData(), nullptr, nullptr, nullptr);
    buildViews();
    synonymViews();
    c.currentSchemaViewsOf.clear();  // made again over the synonyms
}

}  // namespace sirol::sim
