// The authorizer of user statements: which reads and writes a login may do.
#include "sim/authorizer.h"

#include <QSet>
#include <QString>

#include <sqlite3.h>

#include "sim/catalog.h"
#include "sim/session.h"
#include "sim/temporary_tables.h"
#include "sim/xplan.h"

namespace sirol::sim {

namespace {

// Every function SQLite itself provides, upper case, read once from a fresh
// handle, so that no function of the instance's own is among them.
const QSet<QString>& engineFunctions()
{
    static const QSet<QString> names = [] {
        QSet<QString> out;
        sqlite3* db = nullptr;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, "SELECT DISTINCT name FROM pragma_function_list", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toUpper();
        sqlite3_finalize(st);
        sqlite3_close_v2(db);
        return out;
    }();
    return names;
}

// The engine's functions that Oracle SQL has under the same name and
// meaning, and those the dialect layer writes into its translations. The
// rest (printf, zeroblob, fts3_tokenizer, load_extension, the sqlite_ and
// json_ families …) are no Oracle functions and stay out of user SQL.
bool allowedEngineFunction(const QString& name)
{
    static const QSet<QString> allowed = {
        // Oracle functions SQLite also has
        "ABS", "ACOS", "ASIN", "ATAN", "ATAN2", "AVG", "CEIL", "COALESCE", "COS", "COSH", "COUNT", "CUME_DIST",
        "DENSE_RANK", "EXP", "FIRST_VALUE", "FLOOR", "INSTR", "LAG", "LAST_VALUE", "LEAD", "LENGTH", "LIKE",
        "LN", "LOG", "LOWER", "LTRIM", "MAX", "MIN", "MOD", "NTH_VALUE", "NTILE", "NULLIF", "PERCENT_RANK",
        "POWER", "RANK", "REPLACE", "ROUND", "ROW_NUMBER", "RTRIM", "SIGN", "SIN", "SINH", "SOUNDEX", "SQRT",
        "SUBSTR", "SUM", "TAN", "TANH", "TRIM", "TRUNC", "UPPER",
        // what the dialect layer's translations call
        "CEILING", "CHAR", "DATE", "DATETIME", "GLOB", "GROUP_CONCAT", "HEX", "IFNULL", "IIF", "JULIANDAY",
        "LOG10", "POW", "RANDOM", "STRFTIME", "SUBSTRING", "TIME", "TOTAL", "TYPEOF", "UNICODE", "UNIXEPOCH",
    };
    return allowed.contains(name);
}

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
    case SQLITE_FUNCTION: {
        const QString name = text(a4).toUpper();
        if (!engineFunctions().contains(name) || allowedEngineFunction(name)) return SQLITE_OK;
        // ALTER TABLE rewrites the schema with statements of the engine's own.
        if (c->altering && name == u"PRINTF") return SQLITE_OK;
        c->unknownFunction = name;
        return SQLITE_DENY;
    }
    case SQLITE_READ:
        write = false;
        break;
    case SQLITE_INSERT: case SQLITE_UPDATE: case SQLITE_DELETE:
        table = text(a3);
        break;
    case SQLITE_ALTER_TABLE:
        c->altering = true;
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
    const bool own = database.isEmpty() || database.compare(QStringLiteral("main"), Qt::CaseInsensitive) == 0
                     || database.compare(QStringLiteral("temp"), Qt::CaseInsensitive) == 0;
    const bool dictionary = database.compare(QStringLiteral("SYS"), Qt::CaseInsensitive) == 0;
    // A synonym's view reaches what the login itself must have rights on.
    const bool viaSynonym = inner && !c->synonymViews.isEmpty() && c->synonymViews.contains(QByteArray::fromRawData(inner, static_cast<qsizetype>(qstrlen(inner))));
    const bool direct = !inner || viaSynonym;
    const bool noColumn = !a4 || !a4[0];
    if (!write && inner && !own) c->viaViews.insert(database + u'.' + text(a3));
    // COUNT(*) over a flattened view reads its table with no column, outside the view.
    const bool flattened = !write && !inner && noColumn && !own && c->viaViews.contains(database + u'.' + text(a3));
    // COUNT(*) names no database even when an unqualified name reached another
    // schema; the session looks the name up once the statement is prepared.
    if (action == SQLITE_READ && !inner && database.isEmpty() && noColumn) c->countedTables << text(a3);
    const bool dml = action == SQLITE_READ || action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE;
    // Under another current schema the login's own objects are reached only by its name.
    if (dml && direct && !viaSynonym && !c->currentSchema.isEmpty() && database.compare(QStringLiteral("main"), Qt::CaseInsensitive) == 0
        && !c->qualifiers.contains(QStringLiteral("MAIN"))) {
        c->hidden = true;
        return SQLITE_DENY;
    }
    if (direct && !own && !flattened) {
        // The dictionary's own tables are read through its views; only a DBA reads them directly.
        if ((!viaSynonym && !c->qualifiers.contains(database.toUpper())) || (dictionary && !c->dba)) {
            c->hidden = true;
            return SQLITE_DENY;
        }
        // Another user's object: the privilege the action needs; unknown without any.
        if (!dictionary && dml && !text(a3).startsWith(QStringLiteral("sqlite_"))) {
            const QString owner = database.toUpper(), object = text(a3);
            const QString privilege = action == SQLITE_READ ? QStringLiteral("SELECT")
                                      : action == SQLITE_INSERT ? QStringLiteral("INSERT")
                                      : action == SQLITE_UPDATE ? QStringLiteral("UPDATE") : QStringLiteral("DELETE");
            if (!c->rights.may(owner, object, privilege)) {
                if (c->rights.knows(owner, object)) return deny();
                c->hidden = true;
                return SQLITE_DENY;
            }
        }
    }
    if (!write) return SQLITE_OK;
    // ALTER TABLE rewrites the schema tables of temp too (views over the table)
    if (database == u"temp" && table.startsWith(QStringLiteral("sqlite_"))) return SQLITE_OK;
    // a global temporary table's rows are the session's own, in temp
    if ((database == u"temp" && !(dml && (isTemporaryCopy(*c, table) || isPublicPlanTable(*c, table)))) || dictionary) return deny();
    if (!c->dba && !own && !dml) return deny();
    // Creating in one's own schema takes the system privilege too (RESOURCE gives CREATE TABLE).
    if (own && !c->dba && ((action == SQLITE_CREATE_TABLE && !c->rights.has(QStringLiteral("CREATE TABLE")))
                           || (action == SQLITE_CREATE_VIEW && !c->rights.has(QStringLiteral("CREATE VIEW")))))
        return deny();
    if (!table.isEmpty() && !table.startsWith(QStringLiteral("sqlite_")) && c->writeTable.isEmpty()) {
        c->writeDatabase = database;
        c->writeTable = table;
    }
    return SQLITE_OK;
}

}  // namespace

void installAuthorizer(Connection& c) { sqlite3_set_authorizer(c.db, authorize, &c); }

}  // namespace sirol::sim
