// The authorizer of user statements: which reads and writes a login may do.
#include "sim/authorizer.h"

#include <QString>

#include <sqlite3.h>

#include "sim/session.h"

namespace sirol::sim {

namespace {

// Keeps user statements inside the login's rights: unqualified names stay
// in the login's schema (SQLite would look through every attached one), no
// writes to the dictionary or (without DBA) to other schemas, no temporary
// objects that could hide the dictionary views, no attaching of files.
int authorize(void* p, int action, const char* a3, const char* a4, const char* dbName, const char* inner)
{
    auto* c = static_cast<Connection*>(p);
    if (!c->guarded) return SQLITE_OK;
    auto text = [](const char* s) { return QString::fromUtf8(s ? s : ""); };
    auto deny = [c] {
        c->denied = true;
        return SQLITE_DENY;
    };
    QString database = text(dbName);
    QString table;
    bool write = true;
    switch (action) {
    case SQLITE_ATTACH: case SQLITE_DETACH:
    case SQLITE_CREATE_TEMP_INDEX: case SQLITE_CREATE_TEMP_TABLE: case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW: case SQLITE_DROP_TEMP_INDEX: case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER: case SQLITE_DROP_TEMP_VIEW: case SQLITE_CREATE_VTABLE: case SQLITE_DROP_VTABLE:
        return deny();
    case SQLITE_READ:
        write = false;
        break;
    case SQLITE_INSERT: case SQLITE_UPDATE: case SQLITE_DELETE:
        table = text(a3);
        break;
    case SQLITE_ALTER_TABLE:
        database = text(a3);
        table = text(a4);
        break;
    case SQLITE_CREATE_INDEX: case SQLITE_CREATE_TABLE: case SQLITE_CREATE_TRIGGER: case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX: case SQLITE_DROP_TABLE: case SQLITE_DROP_TRIGGER: case SQLITE_DROP_VIEW:
    case SQLITE_REINDEX: case SQLITE_ANALYZE:
        break;
    default:
        return SQLITE_OK;
    }
    const bool own = database.isEmpty() || database == u"main" || database == u"temp";
    const bool dictionary = database.compare(QStringLiteral("SYS"), Qt::CaseInsensitive) == 0;
    if (!write && inner) c->viaViews.insert(database + u'.' + text(a3));
    // COUNT(*) over a flattened view reads its table with no column, outside the view.
    const bool flattened = !write && !inner && (!a4 || !a4[0]) && c->viaViews.contains(database + u'.' + text(a3));
    // The dictionary's own tables are read through its views; only a DBA reads them directly.
    if (!inner && !own && !flattened && (!c->qualifiers.contains(database.toUpper()) || (dictionary && !c->dba))) {
        c->hidden = true;
        return SQLITE_DENY;
    }
    if (!write) return SQLITE_OK;
    // ALTER TABLE rewrites the schema tables of temp too (views over the table)
    if (database == u"temp" && table.startsWith(QStringLiteral("sqlite_"))) return SQLITE_OK;
    if (database == u"temp" || dictionary) return deny();
    if (!c->dba && !database.isEmpty() && database != u"main") return deny();
    if (!table.isEmpty() && !table.startsWith(QStringLiteral("sqlite_")) && c->writeTable.isEmpty()) {
        c->writeDatabase = database;
        c->writeTable = table;
    }
    return SQLITE_OK;
}

}  // namespace

void installAuthorizer(Connection& c) { sqlite3_set_authorizer(c.db, authorize, &c); }

}  // namespace sirol::sim
