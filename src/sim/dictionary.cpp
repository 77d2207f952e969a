#include "sim/dictionary.h"

#include <QRegularExpression>
#include <QSet>

namespace sirol::sim {

bool isDictionaryView(const QString& upperName)
{
    static const QSet<QString> views = {"DUAL", "ALL_USERS", "ALL_TABLES", "ALL_ALL_TABLES", "ALL_TAB_COLUMNS",
                                        "USER_TABLES", "USER_TAB_COLUMNS", "TAB"};
    return views.contains(upperName);
}

namespace {

QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }
QString literal(const QString& s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

const char* const userObjects = "NOT LIKE 'sqlite\\_%' ESCAPE '\\'";

QString tablesOf(const SchemaRef& s, bool withOwner)
{
    return QStringLiteral("SELECT %1m.name AS TABLE_NAME, %2 AS TABLESPACE_NAME, NULL AS CLUSTER_NAME, "
                          "NULL AS IOT_NAME, 'VALID' AS STATUS, NULL AS NUM_ROWS, NULL AS BLOCKS, "
                          "'N' AS TEMPORARY FROM %3.sqlite_master m WHERE m.type = 'table' AND m.name %4")
        .arg(withOwner ? literal(s.owner) + QStringLiteral(" AS OWNER, ") : QString(),
             literal(s.system ? QStringLiteral("SYSTEM") : QStringLiteral("USERS")), quoted(s.database),
             QLatin1String(userObjects));
}

QString columnsOf(const SchemaRef& s, bool withOwner)
{
    return QStringLiteral("SELECT %1m.name AS TABLE_NAME, c.name AS COLUMN_NAME, "
                          "ORA_TYPE(c.type, 'TYPE') AS DATA_TYPE, ORA_TYPE(c.type, 'LENGTH') AS DATA_LENGTH, "
                          "ORA_TYPE(c.type, 'PRECISION') AS DATA_PRECISION, ORA_TYPE(c.type, 'SCALE') AS DATA_SCALE, "
                          "CASE WHEN c.\"notnull\" OR c.pk > 0 THEN 'N' ELSE 'Y' END AS NULLABLE, "
                          "c.cid + 1 AS COLUMN_ID "
                          "FROM %2.sqlite_master m JOIN pragma_table_info(m.name, %3) c "
                          "WHERE m.type IN ('table', 'view') AND m.name %4")
        .arg(withOwner ? literal(s.owner) + QStringLiteral(" AS OWNER, ") : QString(), quoted(s.database),
             literal(s.database), QLatin1String(userObjects));
}

QString unionOf(const std::vector<SchemaRef>& schemas, QString (*part)(const SchemaRef&, bool))
{
    QStringList parts;
    for (const SchemaRef& s : schemas) parts << part(s, true);
    return parts.join(QStringLiteral(" UNION ALL "));
}

}  // namespace

QStringList dictionaryViews(const std::vector<SchemaRef>& schemas)
{
    const SchemaRef* own = nullptr;
    for (const SchemaRef& s : schemas)
        if (s.database == u"main") own = &s;
    QStringList out;
    auto view = [&](const char* name, const QString& body) {
        out << QStringLiteral("CREATE TEMP VIEW %1 AS %2").arg(QLatin1String(name), body);
    };
    view("DUAL", QStringLiteral("SELECT 'X' AS DUMMY"));
    view("ALL_USERS", QStringLiteral("SELECT USERNAME, USER_ID, CREATED FROM SYS.USERS"));
    view("ALL_TABLES", unionOf(schemas, tablesOf));
    view("ALL_ALL_TABLES", unionOf(schemas, tablesOf));
    view("ALL_TAB_COLUMNS", unionOf(schemas, columnsOf));
    if (own) {
        view("USER_TABLES", tablesOf(*own, false));
        view("USER_TAB_COLUMNS", columnsOf(*own, false));
        view("TAB", QStringLiteral("SELECT name AS TNAME, upper(type) AS TABTYPE, NULL AS CLUSTERID "
                                   "FROM main.sqlite_master WHERE type IN ('table', 'view') AND name %1")
                        .arg(QLatin1String(userObjects)));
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
    } else if (base == u"CLOB" || base == u"NCLOB" || base == u"BLOB") {
        t = {base, 4000, -1, -1};
    } else {
        t = {base, 0, -1, -1};
    }
    return t;
}

}  // namespace sirol::sim
