// The dictionary views a DBA queries, in their USER_, ALL_ and DBA_ forms,
// and COMMENT ON, whose comments they show.
#include "sim/dictionary_views.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/catalog.h"
#include "sim/dialect.h"
#include "sim/dependencies.h"
#include "sim/dialect_rules.h"
#include "sim/partitions.h"
#include "sim/rights.h"
#include "sim/session.h"

namespace sirol::sim {

using db::DbError;

namespace {

QString literal(const QString& s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

// One ALL_ view: the column naming the owner, and the object whose rights decide what the login sees.
struct Form {
    const char* all;
    const char* owner;
    const char* reachOwner;
    const char* reachName;
    bool userKeepsOwner;  // USER_CONSTRAINTS and USER_CONS_COLUMNS name the owner too
};

const Form forms[] = {
    {"ALL_TABLES", "OWNER", "OWNER", "TABLE_NAME", false},
    {"ALL_ALL_TABLES", "OWNER", "OWNER", "TABLE_NAME", false},
    {"ALL_TAB_COLUMNS", "OWNER", "OWNER", "TABLE_NAME", false},
    {"ALL_TAB_IDENTITY_COLS", "OWNER", "OWNER", "TABLE_NAME", false},
    {"ALL_UPDATABLE_COLUMNS", "OWNER", "OWNER", "TABLE_NAME", false},
    {"ALL_INDEXES", "OWNER", "TABLE_OWNER", "TABLE_NAME", false},
    {"ALL_IND_COLUMNS", "INDEX_OWNER", "TABLE_OWNER", "TABLE_NAME", false},
    {"ALL_VIEWS", "OWNER", "OWNER", "VIEW_NAME", false},
    {"ALL_SYNONYMS", "OWNER", "TABLE_OWNER", "TABLE_NAME", false},
    {"ALL_SEQUENCES", "SEQUENCE_OWNER", "SEQUENCE_OWNER", "SEQUENCE_NAME", false},
    {"ALL_CLUSTERS", "OWNER", "OWNER", "CLUSTER_NAME", false},
    {"ALL_PROCEDURES", "OWNER", "OWNER", "OBJECT_NAME", false},
    {"ALL_OBJECTS", "OWNER", "OWNER", "OBJECT_NAME", false},
    {"ALL_TRIGGERS", "OWNER", "TABLE_OWNER", "TABLE_NAME", false},
    {"ALL_CONSTRAINTS", "OWNER", "OWNER", "TABLE_NAME", true},
    {"ALL_CONS_COLUMNS", "OWNER", "OWNER", "TABLE_NAME", true},
    {"ALL_SOURCE", "OWNER", "OWNER", "NAME", false},
    {"ALL_TAB_COMMENTS", "OWNER", "OWNER", "TABLE_NAME", false},
    {"ALL_COL_COMMENTS", "OWNER", "OWNER", "TABLE_NAME", false},
    {"ALL_DEPENDENCIES", "OWNER", "OWNER", "NAME", false},
    {"ALL_PART_TABLES", "OWNER", "OWNER", "TABLE_NAME", false},
    {"ALL_TAB_PARTITIONS", "TABLE_OWNER", "TABLE_OWNER", "TABLE_NAME", false},
    {"ALL_PART_KEY_COLUMNS", "OWNER", "OWNER", "NAME", false},
};

// The column names of a SELECT, read from its prepared statement.
QStringList columnsOf(sqlite3* db, const QString& select)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    const QByteArray text = QStringLiteral("SELECT * FROM (%1)").arg(select).toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &st, nullptr) == SQLITE_OK)
        for (int i = 0; i < sqlite3_column_count(st); ++i) out << QString::fromUtf8(sqlite3_column_name(st, i));
    sqlite3_finalize(st);
    return out;
}

// Views of what the catalog holds beyond the first listing: constraints,
// stored source, comments, the recycle bin and the instance.
std::vector<DictionaryView> moreViews(const std::vector<SchemaRef>& schemas, const QString& service)
{
    std::vector<DictionaryView> out;
    auto view = [&](const char* name, const QString& body) { out.push_back({QLatin1String(name), body}); };
    view("ALL_CONSTRAINTS",
         QStringLiteral("SELECT OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, "
                        "DELETE_RULE, STATUS, 'NOT DEFERRABLE' AS \"DEFERRABLE\", 'IMMEDIATE' AS \"DEFERRED\", VALIDATED, GENERATED, "
                        "NULL AS BAD, NULL AS RELY, NULL AS LAST_CHANGE, INDEX_OWNER, INDEX_NAME, NULL AS INVALID, "
                        "NULL AS VIEW_RELATED FROM \"ORA$CONSTRAINTS\""));
    view("ALL_CONS_COLUMNS", QStringLiteral("SELECT OWNER, CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME, POSITION FROM \"ORA$CONS_COLUMNS\""));
    // stored source line by line, without the CREATE [OR REPLACE] it was written with
    const QString body = QStringLiteral(
        "CASE WHEN upper(substr(ltrim(%1), 1, 17)) = 'CREATE OR REPLACE' THEN ltrim(substr(ltrim(%1), 18)) "
        "WHEN upper(substr(ltrim(%1), 1, 6)) = 'CREATE' THEN ltrim(substr(ltrim(%1), 7)) ELSE %1 END || char(10)");
    view("ALL_SOURCE",
         QStringLiteral("WITH RECURSIVE lines (OWNER, NAME, TYPE, LINE, TEXT, REST) AS ("
                        "SELECT OWNER, OBJECT_NAME, OBJECT_TYPE, 0, NULL, %1 FROM SYS.PROGRAMS "
                        "UNION ALL SELECT OWNER, TRIGGER_NAME, 'TRIGGER', 0, NULL, %2 FROM SYS.TRIGGERS "
                        "UNION ALL SELECT OWNER, NAME, TYPE, LINE + 1, substr(REST, 1, instr(REST, char(10))), "
                        "substr(REST, instr(REST, char(10)) + 1) FROM lines WHERE REST <> '') "
                        "SELECT OWNER, NAME, TYPE, LINE, TEXT, 0 AS ORIGIN_CON_ID FROM lines WHERE LINE > 0")
             .arg(body.arg(QStringLiteral("SOURCE")), body.arg(QStringLiteral("SOURCE"))));
    QStringList objects;
    for (const SchemaRef& s : schemas)
        objects << QStringLiteral("SELECT %1 AS OWNER, name AS TABLE_NAME, upper(type) AS TABLE_TYPE FROM %2.sqlite_master "
                                  "WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")
                       .arg(literal(s.owner), quotedName(s.database));
    view("ALL_TAB_COMMENTS",
         QStringLiteral("SELECT o.OWNER, o.TABLE_NAME, o.TABLE_TYPE, k.COMMENTS, 0 AS ORIGIN_CON_ID FROM (%1) o LEFT JOIN SYS.COMMENTS k "
                        "ON k.OWNER = o.OWNER AND k.TABLE_NAME = o.TABLE_NAME AND k.COLUMN_NAME = ''")
             .arg(objects.join(QStringLiteral(" UNION ALL "))));
    view("ALL_COL_COMMENTS",
         QStringLiteral("SELECT c.OWNER, c.TABLE_NAME, c.COLUMN_NAME, k.COMMENTS, 0 AS ORIGIN_CON_ID FROM \"ORA$COLUMNS\" c "
                        "LEFT JOIN SYS.COMMENTS k ON k.OWNER = c.OWNER AND k.TABLE_NAME = c.TABLE_NAME AND k.COLUMN_NAME = c.COLUMN_NAME"));
    // The instance keeps no recycle bin: a dropped table is gone at once.
    const QString bin = QStringLiteral(
        "SELECT NULL AS OBJECT_NAME, NULL AS ORIGINAL_NAME, NULL AS OPERATION, NULL AS TYPE, NULL AS TS_NAME, NULL AS CREATETIME, "
        "NULL AS DROPTIME, NULL AS DROPSCN, NULL AS PARTITION_NAME, NULL AS CAN_UNDROP, NULL AS CAN_PURGE, NULL AS RELATED, "
        "NULL AS BASE_OBJECT, NULL AS PURGE_OBJECT, NULL AS SPACE WHERE 0");
    view("USER_RECYCLEBIN", bin);
    view("RECYCLEBIN", bin);
    view("DBA_RECYCLEBIN", QStringLiteral("SELECT NULL AS OWNER, * FROM (%1)").arg(bin));
    const QString banner = QStringLiteral("Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production");
    view("V$VERSION", QStringLiteral("SELECT %1 AS BANNER, %1 || char(10) || 'Version 19.3.0.0.0' AS BANNER_FULL, %1 AS BANNER_LEGACY, "
                                     "0 AS CON_ID").arg(literal(banner)));
    const QString started = QStringLiteral("(SELECT min(CREATED) FROM SYS.USERS)");
    view("V$INSTANCE",
         QStringLiteral("SELECT 1 AS INSTANCE_NUMBER, %1 AS INSTANCE_NAME, 'localhost' AS HOST_NAME, '19.0.0.0.0' AS VERSION, "
                        "'19.3.0.0.0' AS VERSION_FULL, %2 AS STARTUP_TIME, 'OPEN' AS STATUS, 'NO' AS PARALLEL, 1 AS \"THREAD#\", "
                        "'STOPPED' AS ARCHIVER, 'NOT ALLOWED' AS LOG_SWITCH_WAIT, 'ALLOWED' AS LOGINS, 'NO' AS SHUTDOWN_PENDING, "
                        "'ACTIVE' AS DATABASE_STATUS, 'PRIMARY_INSTANCE' AS INSTANCE_ROLE, 'NORMAL' AS ACTIVE_STATE, 'NO' AS BLOCKED, "
                        "0 AS CON_ID")
             .arg(literal(service.toLower()), started));
    view("V$DATABASE",
         QStringLiteral("SELECT 1234567890 AS DBID, %1 AS NAME, %2 AS CREATED, 1 AS \"RESETLOGS_CHANGE#\", %2 AS RESETLOGS_TIME, "
                        "'NOARCHIVELOG' AS LOG_MODE, 'CURRENT' AS CONTROLFILE_TYPE, 'READ WRITE' AS OPEN_MODE, "
                        "'MAXIMUM PERFORMANCE' AS PROTECTION_MODE, 'PRIMARY' AS DATABASE_ROLE, 'Linux x86 64-bit' AS PLATFORM_NAME, "
                        "%1 AS DB_UNIQUE_NAME, 'NO' AS FORCE_LOGGING, 'NO' AS FLASHBACK_ON, 0 AS CON_ID")
             .arg(literal(service.toUpper()), started));
    return out;
}

}  // namespace

std::vector<DictionaryView> sessionDictionary(const Connection& c, const std::vector<SchemaRef>& schemas, const QString& service)
{
    std::vector<DictionaryView> base = dictionaryViews(schemas);
    for (DictionaryView& v : moreViews(schemas, service)) base.push_back(std::move(v));
    base.push_back(dependencyView());
    for (DictionaryView& v : partitionViews()) base.push_back(std::move(v));
    std::vector<DictionaryView> out;
    auto taken = [&](const QString& name) {
        for (const DictionaryView& v : base)
            if (v.name == name) return true;
        for (const DictionaryView& v : out)
            if (v.name == name) return true;
        return false;
    };
    for (const DictionaryView& v : base) {
        const Form* form = nullptr;
        for (const Form& f : forms)
            if (v.name == QLatin1String(f.all)) form = &f;
        if (!form) {
            out.push_back(v);
            continue;
        }
        const QString owner = QLatin1String(form->owner);
        QString reach = reachable(c, QLatin1String(form->reachOwner), QLatin1String(form->reachName));
        if (!reach.isEmpty() && owner != QLatin1String(form->reachOwner))
            reach = QStringLiteral("(%1 IN (%2, 'PUBLIC') OR %3)").arg(owner, literal(c.user), reach);
        out.push_back({v.name, reach.isEmpty() ? v.select : QStringLiteral("SELECT * FROM (%1) WHERE %2").arg(v.select, reach)});
        const QString suffix = v.name.mid(4);
        if (!taken(QStringLiteral("DBA_") + suffix)) out.push_back({QStringLiteral("DBA_") + suffix, v.select});
        if (!taken(QStringLiteral("USER_") + suffix)) {
            QStringList columns = columnsOf(c.db, v.select);
            if (!form->userKeepsOwner) columns.removeAll(owner);
            for (QString& col : columns) col = quotedName(col);
            out.push_back({QStringLiteral("USER_") + suffix, QStringLiteral("SELECT %1 FROM (%2) WHERE %3 = %4")
                                                                  .arg(columns.join(QStringLiteral(", ")), v.select, owner, literal(c.user))});
        }
    }
    for (DictionaryView& v : rightsViews(c)) out.push_back(std::move(v));
    return out;
}

bool isCommentStatement(const QString& oracleSql)
{
    static const QRegularExpression form(QStringLiteral("^\\s*COMMENT\\s+ON\\b"), QRegularExpression::CaseInsensitiveOption);
    return form.match(oracleSql).hasMatch();
}

void runComment(Connection& c, const QString& oracleSql)
{
    std::vector<Token> t = tokenize(oracleSql);
    if (!t.empty() && t.back().kind == TokenKind::Semicolon) t.pop_back();
    auto word = [&](size_t i, const char* w) { return i < t.size() && isWordToken(t[i], w); };
    auto isName = [&](size_t i) { return i < t.size() && (t[i].kind == TokenKind::Word || t[i].kind == TokenKind::Quoted); };
    const bool column = word(2, "COLUMN");
    if (!word(1, "ON") || !(column || word(2, "TABLE"))) throw DbError::ora(905, QStringLiteral("missing keyword"));
    // [owner.]table[.column]
    QStringList names;
    size_t i = 3;
    while (isName(i)) {
        names << (t[i].kind == TokenKind::Word ? t[i].text : unquoted(t[i]));
        if (i + 1 < t.size() && t[i + 1].kind == TokenKind::Dot) i += 2;
        else {
            ++i;
            break;
        }
    }
    if (names.size() < (column ? 2 : 1) || names.size() > (column ? 3 : 2)) throw DbError::ora(903, QStringLiteral("invalid table name"));
    if (!word(i, "IS") || i + 1 >= t.size() || t[i + 1].kind != TokenKind::String || i + 2 != t.size())
        throw DbError::ora(905, QStringLiteral("missing keyword"));
    const QString text = t[i + 1].text.mid(1, t[i + 1].text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    const QString columnName = column ? names.takeLast() : QString();
    const QString owner = names.size() == 2 ? names.front().toUpper() : c.user;
    const QString table = names.back();
    const QString database = c.databaseOf(owner);
    SchemaCatalog* s = database.isEmpty() ? nullptr : c.catalog->byDatabase(database);
    if (!s || !s->isView.contains(table) || (owner != c.user && !c.dba && !c.rights.knows(owner, table)))
        throw DbError::ora(942, QStringLiteral("table or view does not exist"));
    if (owner != c.user && !c.rights.has(QStringLiteral("COMMENT ANY TABLE"))) throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
    if (column) {
        bool found = false;
        for (const Catalog::Column& col : c.catalog->columns(*s, table)) found = found || col.name.compare(columnName, Qt::CaseInsensitive) == 0;
        if (!found) throw DbError::ora(904, QStringLiteral("%1: invalid identifier").arg(quotedName(columnName.toUpper())));
    }
    c.catalog->query(QStringLiteral("DELETE FROM SYS.COMMENTS WHERE OWNER = ? AND TABLE_NAME = ? AND COLUMN_NAME = ?"),
                     {owner, table, columnName.toUpper()});
    if (!text.isEmpty())
        c.catalog->query(QStringLiteral("INSERT INTO SYS.COMMENTS (OWNER, TABLE_NAME, COLUMN_NAME, COMMENTS) VALUES (?, ?, ?, ?)"),
                         {owner, table, columnName.toUpper(), text});
}

}  // namespace sirol::sim
