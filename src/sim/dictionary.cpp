#include "sim/dictionary.h"

#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/dialect.h"
#include "sim/identity_columns.h"
#include "sim/session.h"
#include "sim/table_stats.h"
#include "sim/temporary_tables.h"

namespace sirol::sim {

using db::DbError;

bool isDictionaryView(const QString& upperName)
{
    static const QSet<QString> views = {"DUAL", "TAB"};
    for (const char* prefix : {"ALL_", "USER_", "DBA_", "V$", "V_$", "GV$"})
        if (upperName.startsWith(QLatin1String(prefix))) return true;
    return views.contains(upperName);
}

bool dbaOnlyView(const QString& upperName)
{
    return upperName.startsWith(QLatin1String("DBA_")) || upperName.startsWith(QLatin1String("V$"))
        || upperName.startsWith(QLatin1String("V_$"))
        || upperName.startsWith(QLatin1String("GV$"));
}

bool readsDictionary(const Connection& c) { return c.dba || c.rights.has(QStringLiteral("SELECT ANY DICTIONARY")); }

void createViews(Connection& c, const std::vector<DictionaryView>& views)
{
    const bool dictionary = readsDictionary(c);
    const Unguarded unguarded(c);
    // One transaction for all: each view on its own would commit the temp schema once per view.
    sqlite3_exec(c.db, "SAVEPOINT dictionary_views", nullptr, nullptr, nullptr);
    for (const DictionaryView& v : views) {
        if (dbaOnlyView(v.name) && !dictionary) continue;
        const QByteArray sql = QStringLiteral("CREATE TEMP VIEW %1 AS %2").arg(quotedName(v.name), v.select).toUtf8();
        char* err = nullptr;
        if (sqlite3_exec(c.db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString why = QString::fromUtf8(err ? err : "");
            sqlite3_free(err);
            sqlite3_exec(c.db, "ROLLBACK TO dictionary_views; RELEASE dictionary_views", nullptr, nullptr, nullptr);
            throw DbError::ora(600, QStringLiteral("internal error code, arguments: [dictionary], [%1], [%2]").arg(v.name, why));
        }
    }
    sqlite3_exec(c.db, "RELEASE dictionary_views", nullptr, nullptr, nullptr);
}

void createDictionaryTables(sqlite3* dictionary, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(dictionary, sql, nullptr, nullptr, &err) == SQLITE_OK) return;
    const QString why = QString::fromUtf8(err ? err : "unknown error");
    sqlite3_free(err);
    throw DbError(QStringLiteral("ORA-01034: ORACLE not available\n%1").arg(why), 1034);
}

namespace {

QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }
QString literal(const QString& s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

const char* const userObjects = "NOT LIKE 'sqlite\\_%' ESCAPE '\\'";

QString tablesOf(const SchemaRef& s, bool withOwner)
{
    // statistics as last gathered
    return QStringLiteral("SELECT %1m.name AS TABLE_NAME, %2 AS TABLESPACE_NAME, NULL AS CLUSTER_NAME, "
                          "NULL AS IOT_NAME, 'VALID' AS STATUS, %5, "
                          "%7 FROM %3.sqlite_master m LEFT JOIN SYS.TABLE_STATISTICS st ON st.OWNER = %6 "
                          "AND st.TABLE_NAME = m.name WHERE m.type = 'table' AND m.name %4")
        .arg(withOwner ? literal(s.owner) + QStringLiteral(" AS OWNER, ") : QString(),
             literal(s.system ? QStringLiteral("SYSTEM") : QStringLiteral("USERS")), quoted(s.database),
             QLatin1String(userObjects), tableStatisticsColumns(QStringLiteral("st")), literal(s.owner),
             temporaryColumns(literal(s.owner)));
}

QString viewsOf(const SchemaRef& s, bool)
{
    return QStringLiteral("SELECT %1 AS OWNER, name AS VIEW_NAME, length(TEXT) AS TEXT_LENGTH, TEXT FROM "
                          "(SELECT name, substr(sql, instr(upper(sql), ' AS ') + 4) AS TEXT FROM %2.sqlite_master WHERE type = 'view')")
        .arg(literal(s.owner), quoted(s.database));
}

QString objectsOf(const SchemaRef& s, bool)
{
    // Object ids are the database's: the owner's user id keeps those of the schemas apart.
    return QStringLiteral("SELECT %1 AS OWNER, m.name AS OBJECT_NAME, upper(m.type) AS OBJECT_TYPE, "
                          "coalesce(u.USER_ID, 0) * 1000000 + m.rowid AS OBJECT_ID, "
                          "u.CREATED AS CREATED FROM %2.sqlite_master m LEFT JOIN SYS.USERS u ON u.USERNAME = %1 "
                          "WHERE m.type IN ('table', 'view') AND m.name %3")
        .arg(literal(s.owner), quoted(s.database), QLatin1String(userObjects));
}

QString unionOf(const std::vector<SchemaRef>& schemas, QString (*part)(const SchemaRef&, bool))
{
    QStringList parts;
    for (const SchemaRef& s : schemas) parts << part(s, true);
    return parts.join(QStringLiteral(" UNION ALL "));
}

}  // namespace

std::vector<DictionaryView> dictionaryViews(const std::vector<SchemaRef>& schemas)
{
    const SchemaRef* own = nullptr;
    for (const SchemaRef& s : schemas)
        if (s.database == u"main") own = &s;
    std::vector<DictionaryView> out;
    auto view = [&](const char* name, const QString& body) { out.push_back({QLatin1String(name), body}); };
    const QString tablespace = QStringLiteral("CASE %1 WHEN 'SYSTEM' THEN 'SYSTEM' ELSE 'USERS' END");
    const QString columns = QStringLiteral(
        "SELECT %1TABLE_NAME, COLUMN_NAME, ORA_TYPE(DECLARED, 'TYPE') AS DATA_TYPE, ORA_TYPE(DECLARED, 'LENGTH') AS DATA_LENGTH, "
        "ORA_TYPE(DECLARED, 'PRECISION') AS DATA_PRECISION, ORA_TYPE(DECLARED, 'SCALE') AS DATA_SCALE, "
        "CASE WHEN NOT_NULL THEN 'N' ELSE 'Y' END AS NULLABLE, COLUMN_ID, %3, %4 FROM \"ORA$COLUMNS\" "
        "LEFT JOIN SYS.COLUMN_STATISTICS cs USING (OWNER, TABLE_NAME, COLUMN_NAME)%2");
    view("DUAL", QStringLiteral("SELECT 'X' AS DUMMY"));
    view("ALL_USERS", QStringLiteral("SELECT USERNAME, USER_ID, CREATED FROM SYS.USERS"));
    view("ALL_TABLES", unionOf(schemas, tablesOf));
    view("ALL_ALL_TABLES", unionOf(schemas, tablesOf));
    view("ALL_TAB_COLUMNS", columns.arg(QStringLiteral("OWNER, "), QString(), columnStatisticsColumns(QStringLiteral("cs")), generatedColumnFlags(QStringLiteral("\"ORA$COLUMNS\""))));
    view("ALL_TAB_IDENTITY_COLS", identityColumnsView());
    view("ALL_UPDATABLE_COLUMNS",
         QStringLiteral("SELECT OWNER, TABLE_NAME, COLUMN_NAME, CASE OBJECT_TYPE WHEN 'TABLE' THEN 'YES' ELSE 'NO' END AS UPDATABLE, "
                        "CASE OBJECT_TYPE WHEN 'TABLE' THEN 'YES' ELSE 'NO' END AS INSERTABLE, "
                        "CASE OBJECT_TYPE WHEN 'TABLE' THEN 'YES' ELSE 'NO' END AS DELETABLE FROM \"ORA$COLUMNS\""));
    // An index created with a TABLESPACE clause has its place in the storage model.
    view("ALL_INDEXES", QStringLiteral("SELECT i.OWNER, i.INDEX_NAME, 'NORMAL' AS INDEX_TYPE, i.TABLE_OWNER, i.TABLE_NAME, "
                                       "'TABLE' AS TABLE_TYPE, i.UNIQUENESS, 'DISABLED' AS COMPRESSION, "
                                       "coalesce(p.TABLESPACE_NAME, %1) AS TABLESPACE_NAME, 10 AS PCT_FREE, "
                                       "'VALID' AS STATUS, NULL AS NUM_ROWS, NULL AS LAST_ANALYZED, 'NO' AS PARTITIONED "
                                       "FROM \"ORA$INDEXES\" i LEFT JOIN SYS.STORAGE_SEGMENTS p ON p.OWNER = i.OWNER "
                                       "AND p.SEGMENT_NAME = i.INDEX_NAME AND p.SEGMENT_TYPE = 'INDEX'")
                            .arg(tablespace.arg(QStringLiteral("i.OWNER"))));
    // An index column is as long as its table column.
    view("ALL_IND_COLUMNS", QStringLiteral("SELECT i.INDEX_OWNER, i.INDEX_NAME, i.TABLE_OWNER, i.TABLE_NAME, i.COLUMN_NAME, i.COLUMN_POSITION, "
                                           "(SELECT ORA_TYPE(c.DECLARED, 'LENGTH') FROM \"ORA$COLUMNS\" c WHERE c.OWNER = i.TABLE_OWNER "
                                           "AND c.TABLE_NAME = i.TABLE_NAME AND upper(c.COLUMN_NAME) = i.COLUMN_NAME) AS COLUMN_LENGTH, "
                                           "'ASC' AS DESCEND FROM \"ORA$IND_COLUMNS\" i"));
    view("ALL_VIEWS", unionOf(schemas, viewsOf));
    view("ALL_SYNONYMS", QStringLiteral("SELECT OWNER, SYNONYM_NAME, TABLE_OWNER, TABLE_NAME, DB_LINK FROM SYS.SYNONYMS"));
    view("ALL_SEQUENCES", QStringLiteral("SELECT SEQUENCE_OWNER, SEQUENCE_NAME, MIN_VALUE, MAX_VALUE, INCREMENT_BY, CYCLE_FLAG, "
                                         "ORDER_FLAG, CACHE_SIZE, LAST_NUMBER FROM SYS.SEQUENCES"));
    view("ALL_CLUSTERS", QStringLiteral("SELECT OWNER, CLUSTER_NAME, %1 AS TABLESPACE_NAME, KEY_SIZE, CLUSTER_TYPE, "
                                        "CASE CLUSTER_TYPE WHEN 'HASH' THEN 'HASH' END AS FUNCTION, HASHKEYS, 'N' AS CACHE "
                                        "FROM SYS.CLUSTERS")
                             .arg(tablespace.arg(QStringLiteral("OWNER"))));
    const QString procedureFlags = QStringLiteral("'NO' AS AGGREGATE, 'NO' AS PIPELINED, 'NO' AS PARALLEL, 'NO' AS INTERFACE, "
                                                  "'NO' AS DETERMINISTIC, 'DEFINER' AS AUTHID");
    view("ALL_PROCEDURES",
         QStringLiteral("SELECT OWNER, OBJECT_NAME, NULL AS PROCEDURE_NAME, CASE OBJECT_TYPE WHEN 'PACKAGE' THEN 0 ELSE 1 END "
                        "AS SUBPROGRAM_ID, OBJECT_TYPE, %1 FROM SYS.PROGRAMS WHERE OBJECT_TYPE IN ('PROCEDURE', 'FUNCTION', 'PACKAGE') "
                        "UNION ALL SELECT OWNER, OBJECT_NAME, PROCEDURE_NAME, SUBPROGRAM_ID, 'PACKAGE' AS OBJECT_TYPE, %1 "
                        "FROM SYS.PROGRAM_UNITS")
             .arg(procedureFlags));
    view("ALL_OBJECTS",
         QStringLiteral("SELECT OWNER, OBJECT_NAME, NULL AS SUBOBJECT_NAME, OBJECT_ID, OBJECT_ID AS DATA_OBJECT_ID, OBJECT_TYPE, "
                        "CREATED, CREATED AS LAST_DDL_TIME, CREATED AS TIMESTAMP, 'VALID' AS STATUS, 'N' AS TEMPORARY, "
                        "'N' AS GENERATED, 'N' AS SECONDARY FROM (%1 "
                        "UNION ALL SELECT OWNER, INDEX_NAME, 'INDEX', NULL, NULL FROM \"ORA$INDEXES\" "
                        "UNION ALL SELECT SEQUENCE_OWNER, SEQUENCE_NAME, 'SEQUENCE', 100000 + rowid, CREATED FROM SYS.SEQUENCES "
                        "UNION ALL SELECT OWNER, SYNONYM_NAME, 'SYNONYM', 200000 + rowid, CREATED FROM SYS.SYNONYMS "
                        "UNION ALL SELECT OWNER, CLUSTER_NAME, 'CLUSTER', 300000 + rowid, CREATED FROM SYS.CLUSTERS "
                        "UNION ALL SELECT OWNER, OBJECT_NAME, OBJECT_TYPE, 400000 + rowid, CREATED FROM SYS.PROGRAMS "
                        "UNION ALL SELECT OWNER, TRIGGER_NAME, 'TRIGGER', 500000 + rowid, CREATED FROM SYS.TRIGGERS)")
             .arg(unionOf(schemas, objectsOf)));
    view("ALL_TRIGGERS",
         QStringLiteral("SELECT OWNER, TRIGGER_NAME, TRIGGER_TYPE, TRIGGERING_EVENT, TABLE_OWNER, 'TABLE' AS BASE_OBJECT_TYPE, "
                        "TABLE_NAME, NULL AS COLUMN_NAME, 'REFERENCING NEW AS NEW OLD AS OLD' AS REFERENCING_NAMES, "
                        "NULL AS WHEN_CLAUSE, COALESCE((SELECT d.STATUS FROM SYS.TRIGGER_STATUS d WHERE d.OWNER = t.OWNER AND d.TRIGGER_NAME = t.TRIGGER_NAME), 'ENABLED') AS STATUS, 'PL/SQL' AS ACTION_TYPE, TRIGGER_BODY FROM SYS.TRIGGERS t"));
    if (own) {
        view("USER_TABLES", tablesOf(*own, false));
        view("USER_TAB_COLUMNS", columns.arg(QString(), QStringLiteral(" WHERE OWNER = %1").arg(literal(own->owner)),
                                             columnStatisticsColumns(QStringLiteral("cs")), generatedColumnFlags(QStringLiteral("\"ORA$COLUMNS\""))));
        view("TAB", QStringLiteral("SELECT name AS TNAME, upper(type) AS TABTYPE, NULL AS CLUSTERID "
                                   "FROM main.sqlite_master WHERE type IN ('table', 'view') AND name %1 "
                                   "UNION ALL SELECT SYNONYM_NAME, 'SYNONYM', NULL FROM SYS.SYNONYMS WHERE OWNER = %2 "
                                   "UNION ALL SELECT CLUSTER_NAME, 'CLUSTER', NULL FROM SYS.CLUSTERS WHERE OWNER = %2")
                        .arg(QLatin1String(userObjects), literal(own->owner)));
    }
    return out;
}

OracleType oracleType(const QString& declared)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_ ]*?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(-?\\d+)\\s*)?[A-Za-z ]*\\))?\\s*$"));
    const auto m = form.match(declared);
    OracleType t;
    if (!m.hasMatch()) {
        t.name = declared.trimmed().toUpper();
        return t;
    }
    const QString base = m.captured(1).toUpper();
    const bool hasP = m.hasCaptured(2) && !m.captured(2).isEmpty();
    const bool hasS = m.hasCaptured(3) && !m.captured(3).isEmpty();
    const int p = hasP ? m.captured(2).toInt() : -1;
    const int s = hasS ? m.captured(3).toInt() : -1;
    if (base.isEmpty() || base == u"TEXT") {
        t = {QStringLiteral("VARCHAR2"), 4000, -1, -1};
    } else if (base == u"NUMBER" || base == u"NUMERIC" || base == u"DECIMAL") {
        t = {QStringLiteral("NUMBER"), 22, p, hasS ? s : (hasP ? 0 : -1)};
    } else if (base == u"INTEGER" || base == u"INT" || base == u"SMALLINT") {
        t = {QStringLiteral("NUMBER"), 22, -1, 0};
    } else if (base == u"FLOAT" || base == u"REAL" || base == u"DOUBLE" || base == u"DOUBLE PRECISION") {
        t = {QStringLiteral("FLOAT"), 22, hasP ? p : 126, -1};
    } else if (base == u"VARCHAR2" || base == u"VARCHAR" || base == u"NVARCHAR2" || base == u"RAW") {
        t = {base == u"VARCHAR" ? QStringLiteral("VARCHAR2") : base, hasP ? p : 4000, -1, -1};
    } else if (base == u"CHAR" || base == u"NCHAR" || base == u"CHARACTER") {
        t = {base == u"CHARACTER" ? QStringLiteral("CHAR") : base, hasP ? p : 1, -1, -1};
    } else if (base == u"DATE") {
        t = {base, 7, -1, -1};
    } else if (base == u"TIMESTAMP") {
        t = {QStringLiteral("TIMESTAMP(%1)").arg(hasP ? p : 6), 11, -1, hasP ? p : 6};
    } else if (base == u"TIMESTAMP_TZ" || base == u"TIMESTAMP_LTZ") {
        // time types as the instance spells them for SQLite, named as Oracle names them
        const bool local = base == u"TIMESTAMP_LTZ";
        t = {QStringLiteral("TIMESTAMP(%1) WITH %2TIME ZONE").arg(hasP ? p : 6).arg(local ? QStringLiteral("LOCAL ") : QString()),
             local ? 11 : 13, -1, hasP ? p : 6};
    } else if (base == u"INTERVAL_YM") {
        t = {QStringLiteral("INTERVAL YEAR(%1) TO MONTH").arg(hasP ? p : 2), 5, hasP ? p : 2, 0};
    } else if (base == u"INTERVAL_DS") {
        t = {QStringLiteral("INTERVAL DAY(%1) TO SECOND(%2)").arg(hasP ? p : 2).arg(hasS ? s : 6), 11, hasP ? p : 2, hasS ? s : 6};
    } else if (base == u"CLOB" || base == u"NCLOB" || base == u"BLOB") {
        t = {base, 4000, -1, -1};
    } else {
        t = {base, 0, -1, -1};
    }
    return t;
}

namespace {

QString nameOf(const Node& n)
{
    if (n.token.kind == TokenKind::Quoted) return n.token.text.mid(1, n.token.text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return n.token.text;
}

QStringList columnsOf(const Node& group)
{
    QStringList cols;
    bool first = true;
    for (const Node& n : group.children) {
        if (n.token.kind == TokenKind::Comma) { first = true; continue; }
        if (first) cols << nameOf(n).toUpper();
        first = false;
    }
    return cols;
}

}  // namespace

std::vector<KeyConstraint> keyConstraints(const QString& createSql)
{
    std::vector<KeyConstraint> out;
    std::vector<Node> tree;
    try {
        tree = nest(tokenize(createSql));
    } catch (const DbError&) {
        return out;
    }
    const Node* body = nullptr;
    for (const Node& n : tree)
        if (n.isGroup()) { body = &n; break; }
    if (!body) return out;
    std::vector<std::vector<const Node*>> parts(1);
    for (const Node& n : body->children) {
        if (n.token.kind == TokenKind::Comma) parts.emplace_back();
        else parts.back().push_back(&n);
    }
    auto isWord = [](const Node* n, const char* w) {
        return n->token.kind == TokenKind::Word && n->token.text == QLatin1String(w);
    };
    for (const auto& part : parts) {
        if (part.empty()) continue;
        const bool tableLevel = isWord(part[0], "CONSTRAINT") || isWord(part[0], "PRIMARY") || isWord(part[0], "UNIQUE");
        QString pending;
        for (size_t i = 0; i < part.size(); ++i) {
            if (isWord(part[i], "CONSTRAINT") && i + 1 < part.size()) {
                pending = nameOf(*part[++i]);
            } else if (isWord(part[i], "PRIMARY") || isWord(part[i], "UNIQUE")) {
                KeyConstraint c{pending, {}};
                if (tableLevel) {
                    for (size_t j = i + 1; j < part.size(); ++j)
                        if (part[j]->isGroup()) { c.columns = columnsOf(*part[j]); break; }
                } else {
                    c.columns << nameOf(*part[0]).toUpper();
                }
                out.push_back(c);
                pending.clear();
            } else if (isWord(part[i], "NOT") || isWord(part[i], "CHECK") || isWord(part[i], "REFERENCES")
                       || isWord(part[i], "DEFAULT")) {
                pending.clear();
            }
        }
    }
    return out;
}

}  // namespace sirol::sim
