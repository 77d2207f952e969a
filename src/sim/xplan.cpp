// The public plan table of each session and DBMS_XPLAN.DISPLAY over a plan table.
#include "sim/xplan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/catalog.h"
#include "sim/dialect_rules.h"
#include "sim/dictionary.h"
#include "sim/explain.h"
#include "sim/perf_model.h"
#include "sim/nodes.h"
#include "sim/row_table.h"
#include "sim/session.h"

namespace sirol::sim {

using db::DbError;

namespace {

const char* const kPublicName = "PLAN_TABLE";
const char* const kHiddenName = "ORA$PLAN_TABLE";

// The columns of Oracle's PLAN_TABLE as the instance declares them.
const char* const kPublicColumns =
    "(STATEMENT_ID VARCHAR2(30), PLAN_ID NUMBER, TIMESTAMP DATE, REMARKS VARCHAR2(4000), OPERATION VARCHAR2(30), "
    "OPTIONS VARCHAR2(255), OBJECT_NODE VARCHAR2(128), OBJECT_OWNER VARCHAR2(128), OBJECT_NAME VARCHAR2(128), "
    "OBJECT_ALIAS VARCHAR2(261), OBJECT_INSTANCE NUMBER(38), OBJECT_TYPE VARCHAR2(30), OPTIMIZER VARCHAR2(255), "
    "SEARCH_COLUMNS NUMBER, ID NUMBER(38), PARENT_ID NUMBER(38), DEPTH NUMBER(38), POSITION NUMBER(38), COST NUMBER(38), "
    "CARDINALITY NUMBER(38), BYTES NUMBER(38), OTHER_TAG VARCHAR2(255), PARTITION_START VARCHAR2(255), "
    "PARTITION_STOP VARCHAR2(255), PARTITION_ID NUMBER(38), OTHER LONG, OTHER_XML CLOB, DISTRIBUTION VARCHAR2(30), "
    "CPU_COST NUMBER(38), IO_COST NUMBER(38), TEMP_SPACE NUMBER(38), ACCESS_PREDICATES VARCHAR2(4000), "
    "FILTER_PREDICATES VARCHAR2(4000), PROJECTION VARCHAR2(4000), TIME NUMBER(38), QBLOCK_NAME VARCHAR2(128))";

bool hasOwnPlanTable(Connection& c)
{
    SchemaCatalog* own = c.catalog->byDatabase(QStringLiteral("main"));
    return own && own->isView.contains(QLatin1String(kPublicName));
}

bool publicExists(Connection& c)
{
    return !c.catalog->query(QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ?"),
                             {QLatin1String(kPublicName)})
                .empty();
}

void makePublic(Connection& c)
{
    // Declared as a table of the login would be, so its columns read the same.
    QString sql = translate(QStringLiteral("CREATE TABLE %1 %2").arg(QLatin1String(kPublicName), QLatin1String(kPublicColumns)),
                            c.context())
                      .sql;
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+"), QRegularExpression::CaseInsensitiveOption);
    sql.replace(head, QStringLiteral("CREATE TEMP TABLE "));
    c.catalog->query(sql);
    c.publicPlanTable = true;
}

// One row of a plan as DBMS_XPLAN reads it.
struct Line {
    long long id = 0;
    std::optional<long long> parent;
    QString operation, name;
    std::optional<long long> rows, bytes, cost;
    int depth = 0;
};

// Appends a row, one deeper than its parent.
void place(std::vector<Line>& plan, std::map<long long, int>& depthOf, Line l)
{
    const auto up = l.parent ? depthOf.find(*l.parent) : depthOf.end();
    l.depth = up == depthOf.end() ? 0 : up->second + 1;
    depthOf[l.id] = l.depth;
    plan.push_back(std::move(l));
}

std::optional<long long> number(const QString& s)
{
    if (s.isEmpty()) return std::nullopt;
    return static_cast<long long>(std::llround(s.toDouble()));
}

// A count in at most five places, as Oracle's plan shows it: 100K, 12M.
QString scaled(long long v)
{
    if (v < 100000) return QString::number(v);
    static const char units[] = "KMGTPE";
    int unit = 0;
    v = (v + 500) / 1000;
    while (v >= 10000 && units[unit + 1]) {
        v = (v + 500) / 1000;
        ++unit;
    }
    return QString::number(v) + QLatin1Char(units[unit]);
}

// The optimizer's time for a cost: single block reads of about 12 ms.
QString planTime(long long cost)
{
    const long long seconds = std::max<long long>(1, (cost * 12 + 999) / 1000);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

// A stable 32-bit value over the plan's shape.
unsigned planHash(const std::vector<Line>& plan)
{
    unsigned h = 2166136261u;
    for (const Line& l : plan)
        for (const QChar ch : QStringLiteral("%1|%2|%3;").arg(l.id).arg(l.operation, l.name)) {
            h ^= ch.unicode();
            h *= 16777619u;
        }
    return h;
}

// The plan as lines; a cursor's plan shows its statement's row without estimates.
QStringList formatted(const std::vector<Line>& plan, bool basic, bool cursor = false)
{
    int opWidth = 9, nameWidth = 4;
    for (const Line& l : plan) {
        opWidth = std::max(opWidth, l.depth + static_cast<int>(l.operation.size()));
        nameWidth = std::max(nameWidth, static_cast<int>(l.name.size()));
    }
    auto right = [](const std::optional<long long>& v, int width) { return (v ? scaled(*v) : QString()).rightJustified(width); };
    auto row = [&](const QString& id, const QString& op, const QString& name, const QString& rows, const QString& bytes,
                   const QString& cost, const QString& time) {
        QString out = u'|' + id + u'|' + u' ' + op.leftJustified(opWidth) + u'|' + u' ' + name.leftJustified(nameWidth) + QStringLiteral(" |");
        if (!basic) out += u' ' + rows + QStringLiteral(" | ") + bytes + QStringLiteral(" | ") + cost + QStringLiteral("| ") + time + QStringLiteral(" |");
        return out;
    };
    const QString heading = row(QStringLiteral(" Id  "), QStringLiteral("Operation"), QStringLiteral("Name"), QStringLiteral("Rows "),
                                QStringLiteral("Bytes"), QStringLiteral("Cost (%CPU)"), QStringLiteral("Time    "));
    const QString dashes(heading.size(), u'-');
    QStringList out{QStringLiteral("Plan hash value: %1").arg(planHash(plan)), QString(), dashes, heading, dashes};
    for (const Line& l : plan) {
        const bool statement = cursor && l.id == 0;
        out << row(QStringLiteral(" %1 ").arg(l.id, 3), QString(l.depth, u' ') + l.operation, l.name,
                   statement ? QString(5, u' ') : right(l.rows, 5), statement ? QString(5, u' ') : right(l.bytes, 5),
                   (l.cost ? QStringLiteral("%1 %2").arg(right(l.cost, 5), QString::fromLatin1(statement ? "(100)" : "(0)").rightJustified(5))
                           : QString(11, u' ')),
                   l.cost && !statement ? planTime(*l.cost) : QString(8, u' '));
    }
    out << dashes;
    return out;
}

// The SQLite name of the plan table DBMS_XPLAN was given, empty when the login reaches none.
QString planSource(Connection& c, const QString& given)
{
    QString owner, name = given.trimmed();
    if (name.contains(u'.')) {
        owner = name.section(u'.', 0, 0).trimmed();
        name = name.section(u'.', 1).trimmed();
    }
    auto fold = [](const QString& n) { return n.startsWith(u'"') && n.endsWith(u'"') && n.size() > 1 ? n.mid(1, n.size() - 2) : n.toUpper(); };
    owner = owner.isEmpty() ? c.user : fold(owner);
    name = fold(name);
    const QString database = c.databaseOf(owner);
    SchemaCatalog* s = database.isEmpty() ? nullptr : c.catalog->byDatabase(database);
    if (s && s->isView.contains(name) && (database == u"main" || c.dba || c.rights.may(owner, name, QStringLiteral("SELECT"))))
        return quotedName(database) + u'.' + quotedName(name);
    if (database == u"main" && name == QLatin1String(kPublicName)) return publicPlanTable(c);
    return {};
}

QStringList display(Connection& c, const QString& table, const QString& statementId, const QString& format)
{
    const QString given = table.isEmpty() ? QString::fromLatin1(kPublicName) : table;
    const QString from = planSource(c, given);
    std::vector<QStringList> rows;
    try {
        if (from.isEmpty()) throw DbError::ora(942, QStringLiteral("table or view does not exist"));
        rows = c.catalog->query(
            QStringLiteral("SELECT ID, PARENT_ID, OPERATION, OPTIONS, OBJECT_NAME, CARDINALITY, BYTES, COST, STATEMENT_ID FROM %1 ORDER BY rowid")
                .arg(from));
    } catch (const DbError&) {
        return {QStringLiteral("ERROR: an uncaught error in function display has happened; please contact Oracle support"),
                QStringLiteral("       Please provide also a DMP file of the used plan table %1").arg(given.toUpper()),
                QStringLiteral("       ORA-00942: table or view does not exist")};
    }
    // The last plan explained (with that STATEMENT_ID): from its row 0 on.
    size_t start = rows.size();
    for (size_t i = rows.size(); i-- > 0;)
        if (rows[i][0] == u"0" && (statementId.isEmpty() || rows[i][8] == statementId)) {
            start = i;
            break;
        }
    if (start == rows.size())
        return {statementId.isEmpty() ? QStringLiteral("Error: cannot fetch last explain plan from %1").arg(given.toUpper())
                                      : QStringLiteral("Error: cannot fetch plan for statement_id '%1'").arg(statementId)};
    std::vector<Line> plan;
    std::map<long long, int> depthOf;
    for (size_t i = start; i < rows.size(); ++i) {
        const QStringList& r = rows[i];
        if (i > start && (r[0] == u"0" || r[8] != rows[start][8])) break;
        Line l;
        l.id = r[0].toLongLong();
        l.parent = number(r[1]);
        l.operation = r[3].isEmpty() ? r[2] : r[2] + u' ' + r[3];
        l.name = r[4];
        l.rows = number(r[5]);
        l.bytes = number(r[6]);
        l.cost = number(r[7]);
        place(plan, depthOf, std::move(l));
    }
    return formatted(plan, format.toUpper().contains(QStringLiteral("BASIC")));
}

// DISPLAY_CURSOR: the plan of a statement in the shared pool, by default
// the session's last one.
QStringList cursorLines(Connection& c, const QString& givenId, const QString& givenChild, const QString& format)
{
    if (!readsDictionary(c) || !c.perf)
        return {QStringLiteral("User has no SELECT privilege on %1").arg(QLatin1String(givenId.isEmpty() ? "V$SESSION" : "V$SQL_PLAN"))};
    QString sqlId = givenId;
    if (sqlId.isEmpty())
        for (const PerfSession& p : c.perf->snapshot(c.sid).sessions)
            if (p.sid == c.sid) sqlId = p.prevSqlId;
    const QString child = givenChild.isEmpty() ? QStringLiteral("0") : givenChild;
    QString text;
    for (const SqlAreaEntry& e : c.perf->sqlArea())
        if (e.sqlId == sqlId) text = e.text;
    if (text.isEmpty() || child != u"0") return {QStringLiteral("SQL_ID: %1, child number: %2 cannot be found").arg(sqlId, child)};
    const QString heading = QStringLiteral("SQL_ID  %1, child number %2").arg(sqlId, child);
    QStringList out{heading, QString(heading.size(), u'-')};
    out << text.split(u'\n') << QString();
    std::vector<PlanRow> rows;
    try {
        const Translation inner = translate(text, c.context());
        if (inner.kind != StatementKind::Query && inner.kind != StatementKind::Dml) throw DbError::ora(900, QStringLiteral("invalid SQL statement"));
        // the statement ran before, under its own rights: its plan is only read
        const Unguarded unguarded(c);
        const QByteArray explain = (QStringLiteral("EXPLAIN QUERY PLAN ") + inner.sql).toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(c.db, explain.constData(), static_cast<int>(explain.size()), &st, nullptr) != SQLITE_OK || !st) {
            sqlite3_finalize(st);
            throw DbError::ora(942, QStringLiteral("table or view does not exist"));
        }
        rows = statementPlan(c, inner, text, st, QString());
    } catch (const DbError&) {
        out << QStringLiteral("NOTE: cannot fetch plan for SQL_ID: %1, CHILD_NUMBER: %2").arg(sqlId, child)
            << QStringLiteral("      Please verify value of SQL_ID and CHILD_NUMBER; ")
            << QStringLiteral("      It could also be that the plan is no longer in cursor cache (check v$sql_plan)");
        return out;
    }
    std::vector<Line> plan;
    std::map<long long, int> depthOf;
    for (const PlanRow& r : rows) {
        Line l;
        l.id = r.id;
        if (r.parentId) l.parent = *r.parentId;
        l.operation = r.options.isEmpty() ? r.operation : r.operation + u' ' + r.options;
        l.name = r.objectName;
        l.rows = r.cardinality;
        l.bytes = r.bytes;
        l.cost = r.cost;
        place(plan, depthOf, std::move(l));
    }
    out << formatted(plan, format.toUpper().contains(QStringLiteral("BASIC")), true);
    return out;
}

// "ORA$XPLAN"(kind, table_name, statement_id, format): the lines of the plan.
class PlanDisplay final : public RowTable {
public:
    explicit PlanDisplay(Connection& c) : c_(c) {}

    void plan(sqlite3_index_info& info) const override
    {
        // The arguments arrive as equality on the hidden columns, in their order.
        int next = 1, mask = 0;
        for (int column = 1; column <= 4; ++column)
            for (int k = 0; k < info.nConstraint; ++k) {
                const auto& con = info.aConstraint[k];
                if (con.iColumn != column || !con.usable || con.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
                info.aConstraintUsage[k].argvIndex = next++;
                info.aConstraintUsage[k].omit = 1;
                mask |= 1 << column;
                break;
            }
        info.idxNum = mask;
        info.estimatedCost = 10;
        info.estimatedRows = 10;
    }

    void rows(int idxNum, int, sqlite3_value** argv, std::vector<TableRow>& out) override
    {
        QString args[5];
        int at = 0;
        for (int column = 1; column <= 4; ++column)
            if (idxNum & (1 << column)) args[column] = argumentText(argv[at++]);
        const QStringList lines = args[1] == u"DISPLAY_CURSOR" ? cursorLines(c_, args[2], args[3], args[4]) : display(c_, args[2], args[3], args[4]);
        for (const QString& line : lines) out.push_back({line});
    }

private:
    Connection& c_;
};

bool isDot(const Node& n) { return n.token.kind == TokenKind::Dot; }

}  // namespace

void syncPlanTable(Connection& c)
{
    const bool own = hasOwnPlanTable(c);
    // a rolled back transaction takes a table made inside it
    if (!own && c.publicPlanTable && !publicExists(c)) c.publicPlanTable = false;
    if (own != c.publicPlanTable) return;
    try {
        // While the login's own table hides it, the public one waits under another name with its rows.
        if (own) {
            c.catalog->query(QStringLiteral("ALTER TABLE temp.%1 RENAME TO %2").arg(quotedName(QLatin1String(kPublicName)), quotedName(QLatin1String(kHiddenName))));
            c.publicPlanTable = false;
        } else if (!c.catalog->query(QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ?"), {QLatin1String(kHiddenName)}).empty()) {
            c.catalog->query(QStringLiteral("ALTER TABLE temp.%1 RENAME TO %2").arg(quotedName(QLatin1String(kHiddenName)), quotedName(QLatin1String(kPublicName))));
            c.publicPlanTable = true;
        } else {
            makePublic(c);
        }
    } catch (const DbError&) {
        // a cursor still reads it, or a transaction is in the way: next statement
    }
}

QString publicPlanTable(Connection& c)
{
    if (!publicExists(c)) makePublic(c);
    return QStringLiteral("temp.") + quotedName(QLatin1String(kPublicName));
}

bool isPublicPlanTable(const Connection& c, const QString& table)
{
    return c.publicPlanTable && table.compare(QLatin1String(kPublicName), Qt::CaseInsensitive) == 0;
}

void xplanCalls(std::vector<Node>& nodes)
{
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
        if (!isWordNode(nodes[i], "TABLE") || !nodes[i + 1].isGroup()) continue;
        const std::vector<Node>& in = nodes[i + 1].children;
        size_t k = in.size() > 2 && isWordNode(in[0], "SYS") && isDot(in[1]) ? 2 : 0;
        if (!(k + 2 < in.size() && isWordNode(in[k], "DBMS_XPLAN") && isDot(in[k + 1])
              && (isWordNode(in[k + 2], "DISPLAY") || isWordNode(in[k + 2], "DISPLAY_CURSOR"))))
            continue;
        const QString kind = in[k + 2].token.text;
        const bool cursor = kind == u"DISPLAY_CURSOR";
        k += 3;
        if (k < in.size() && !(in[k].isGroup() && k + 1 == in.size())) continue;
        // Positional or named arguments, in the order of the function's parameters.
        std::vector<Node> params[3];
        if (k < in.size()) {
            const std::vector<Node>& a = in[k].children;
            size_t from = 0, position = 0;
            for (size_t j = 0; j <= a.size(); ++j) {
                if (j < a.size() && a[j].token.kind != TokenKind::Comma) continue;
                std::vector<Node> arg(a.begin() + static_cast<long>(from), a.begin() + static_cast<long>(j));
                from = j + 1;
                size_t slot = position++;
                size_t arrow = 0;
                if (arg.size() > 2 && isOpNode(arg[1], "=>")) arrow = 2;
                else if (arg.size() > 3 && isOpNode(arg[1], "=") && isOpNode(arg[2], ">")) arrow = 3;
                if (arrow) {
                    const QString name = nodeName(arg[0]);
                    slot = name == QLatin1String(cursor ? "SQL_ID" : "TABLE_NAME")                 ? 0
                           : name == QLatin1String(cursor ? "CURSOR_CHILD_NO" : "STATEMENT_ID") ? 1
                           : name == u"FORMAT"                                                  ? 2
                                                                                                : 3;
                    arg.erase(arg.begin(), arg.begin() + static_cast<long>(arrow));
                }
                if (slot > 2) throw DbError::ora(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(kind));
                if (!arg.empty()) params[slot] = arg;
            }
        }
        std::vector<Node> call{madeNode(TokenKind::String, u'\'' + kind + u'\'', nodes[i], false)};
        for (std::vector<Node>& p : params) {
            call.push_back(madeNode(TokenKind::Comma, QStringLiteral(","), nodes[i], false));
            if (p.empty()) p.push_back(madeWord(QStringLiteral("NULL"), nodes[i]));
            appendSpaced(call, p);
        }
        const Node group = madeGroup(call, nodes[i + 1], false);
        nodes[i] = madeNode(TokenKind::Quoted, QStringLiteral("\"ORA$XPLAN\""), nodes[i]);
        nodes[i + 1] = group;
    }
}

void registerPlanDisplay(Connection& c)
{
    registerRowTable(c.db, "ORA$XPLAN",
                     "CREATE TABLE x(PLAN_TABLE_OUTPUT VARCHAR2, KIND HIDDEN, TABLE_NAME HIDDEN, STATEMENT_ID HIDDEN, FORMAT HIDDEN)",
                     std::make_unique<PlanDisplay>(c));
}

}  // namespace sirol::sim
