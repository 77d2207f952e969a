// EXPLAIN PLAN in a demo session: the plan source that answers the plan
// builder from the session's catalog, and the filling of the plan table.
#include <cmath>
#include <map>

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include "common/db/error.h"
#include "platform/clock.h"
#include "sim/binds.h"
#include "sim/catalog.h"
#include "sim/dialect_rules.h"
#include "sim/errors.h"
#include "sim/explain.h"
#include "sim/session.h"
#include "sim/xplan.h"

namespace sirol::sim {

using db::BoundParam;
using db::DbError;
using db::ExecResult;
using db::Value;

namespace {

// Answers the plan builder from the session's catalog.
class SessionPlanSource final : public PlanSource {
public:
    SessionPlanSource(Connection& c, const QString& sql) : c_(c)
    {
        // Which table each name in the plan stands for: "[schema.]table [AS] alias".
        std::vector<Token> t;
        try {
            t = tokenize(sql);
        } catch (const DbError&) {
        }
        auto nameOf = [](const Token& k) {
            return k.kind == TokenKind::Quoted ? k.text.mid(1, k.text.size() - 2) : k.text;
        };
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].kind != TokenKind::Word && t[i].kind != TokenKind::Quoted) continue;
            if (i > 0 && t[i - 1].kind == TokenKind::Dot) continue;
            QString database = QStringLiteral("main"), table = nameOf(t[i]);
            size_t next = i + 1;
            if (next + 1 < t.size() && t[next].kind == TokenKind::Dot) {
                database = nameOf(t[i]);
                table = nameOf(t[next + 1]);
                next += 2;
            }
            SchemaCatalog* s = c_.catalog->byDatabase(database);
            if (!s || !s->isView.contains(table)) continue;
            const Ref ref{s->ref.database, s->ref.owner, table};
            names_.insert(table.toUpper(), ref);
            // the plan names a table of another schema with its schema
            if (s->ref.database != u"main") names_.insert((s->ref.database + u'.' + table).toUpper(), ref);
            if (next < t.size() && t[next].kind == TokenKind::Word && t[next].text == u"AS") ++next;
            if (next < t.size() && (t[next].kind == TokenKind::Word || t[next].kind == TokenKind::Quoted)) {
                static const QSet<QString> notAlias = {"WHERE", "ORDER", "GROUP", "JOIN", "LEFT", "INNER", "ON", "SET", "VALUES",
                                                       "UNION", "MINUS", "EXCEPT", "INTERSECT", "HAVING", "CROSS", "NATURAL",
                                                       "USING", "START", "CONNECT", "FROM", "SELECT", "WITH", "LIMIT", "FULL", "RIGHT"};
                if (!notAlias.contains(t[next].text)) names_.insert(nameOf(t[next]).toUpper(), ref);
            }
        }
    }

    Table table(const QString& planName) override
    {
        const auto it = names_.constFind(planName.toUpper());
        if (it == names_.constEnd()) return Table{QStringLiteral("SYS"), planName.toUpper(), 100, 40};
        const QString key = it->database + u'.' + it->table;
        if (const auto s = stats_.constFind(key); s != stats_.constEnd()) return *s;
        Table t{it->owner, it->table.toUpper(), 0, 0};
        SchemaCatalog* s = c_.catalog->byDatabase(it->database);
        const QString from = quotedName(it->database) + u'.' + quotedName(it->table);
        const std::vector<QStringList> n = c_.catalog->query(QStringLiteral("SELECT count(*) FROM %1").arg(from));
        t.rows = n.empty() ? 0 : n.front().value(0).toDouble();
        QStringList parts;
        if (s)
            for (const Catalog::Column& col : c_.catalog->columns(*s, it->table))
                parts << QStringLiteral("coalesce(length(CAST(%1 AS BLOB)), 0) + 1").arg(quotedName(col.name));
        double bytes = 3 + parts.size() * 4;
        if (!parts.isEmpty() && t.rows > 0) {
            const std::vector<QStringList> b = c_.catalog->query(
                QStringLiteral("SELECT avg(3 + %1) FROM (SELECT * FROM %2 LIMIT 100)").arg(parts.join(QStringLiteral(" + ")), from));
            if (!b.empty() && !b.front().value(0).isEmpty()) bytes = std::ceil(b.front().value(0).toDouble());
        }
        t.rowBytes = bytes;
        stats_.insert(key, t);
        return t;
    }

    Index index(const QString& planTable, const QString& sqliteName) override
    {
        QStringList databases;
        if (const auto it = names_.constFind(planTable.toUpper()); it != names_.constEnd()) databases << it->database;
        for (const SchemaRef& r : c_.catalog->schemas()) databases << r.database;
        for (const QString& database : databases) {
            SchemaCatalog* s = c_.catalog->byDatabase(database);
            if (!s) continue;
            c_.catalog->readIndexes(*s);
            const auto found = s->bySqliteName.constFind(sqliteName.toLower());
            if (found == s->bySqliteName.constEnd()) continue;
            CatalogIndex& ix = s->indexes[static_cast<size_t>(*found)];
            return Index{s->ref.owner, ix.oracleName, ix.unique, static_cast<int>(c_.catalog->indexColumns(*s, ix).size())};
        }
        return Index{QString(), sqliteName.toUpper(), false, 1};
    }

private:
    struct Ref {
        QString database, owner, table;
    };
    Connection& c_;
    QHash<QString, Ref> names_;
    QHash<QString, Table> stats_;
};

// What the outermost query block computes, read from the Oracle text.
StatementShape shapeOf(const QString& oracleSql)
{
    StatementShape shape;
    const std::vector<Token> t = tokenize(oracleSql);
    shape.verb = t.empty() ? QString() : t[0].text == u"WITH" ? QStringLiteral("SELECT") : t[0].text;
    if (!t.empty() && t[0].kind == TokenKind::LParen) shape.verb = QStringLiteral("SELECT");
    static const QSet<QString> aggregates = {"COUNT", "SUM", "AVG", "MIN", "MAX", "STDDEV", "VARIANCE"};
    int depth = 0;
    bool inList = false, seenSelect = false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == TokenKind::LParen) ++depth;
        if (t[i].kind == TokenKind::RParen) --depth;
        if (depth != 0 || t[i].kind != TokenKind::Word) continue;
        const QString& w = t[i].text;
        if (w == u"SELECT" && !seenSelect) inList = seenSelect = true;
        else if (w == u"FROM") inList = false;
        else if (w == u"GROUP" && i + 1 < t.size() && t[i + 1].text == u"BY") shape.groupBy = true;
        else if (inList && aggregates.contains(w) && i + 1 < t.size() && t[i + 1].kind == TokenKind::LParen) shape.aggregate = true;
        else if (w == u"UNION" || w == u"MINUS" || w == u"INTERSECT") shape.aggregate = shape.groupBy = false;
    }
    return shape;
}

}  // namespace

std::vector<PlanRow> statementPlan(Connection& c, const Translation& inner, const QString& oracleSql, sqlite3_stmt* st,
                                   const QString& target)
{
    std::vector<QueryPlanStep> steps;
    // DML also searches the tables whose foreign keys it must check; Oracle
    // does that inside the statement, not as plan steps.
    QSet<QString> mentioned;
    if (inner.kind == StatementKind::Dml)
        for (const Token& k : tokenize(inner.sql))
            if (k.kind == TokenKind::Word || k.kind == TokenKind::Quoted) mentioned.insert(unquoted(k).toUpper());
    static const QRegularExpression access(QStringLiteral("^(?:SCAN|SEARCH) (\\S+)"));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const QString detail = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        if (const auto m = access.match(detail); m.hasMatch() && !mentioned.isEmpty() && !mentioned.contains(m.captured(1).toUpper())) continue;
        steps.push_back({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), detail});
    }
    if (rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(c.db));
        const QByteArray text(sqlite3_sql(st));
        sqlite3_finalize(st);
        throw oracleError(c, rc, message, text, -1);
    }
    sqlite3_finalize(st);

    StatementShape shape = shapeOf(oracleSql);
    shape.target = target;
    SessionPlanSource source(c, inner.sql);
    return planRows(steps, shape, source);
}

void SimSession::explain(const Translation& tr, std::vector<BoundParam>& params)
{
    Connection& c = connection();
    const Translation inner = translate(tr.explained, c.context());
    if (inner.kind != StatementKind::Query && inner.kind != StatementKind::Dml)
        throw DbError::ora(900, QStringLiteral("invalid SQL statement"));
    // The plan of the statement, which is prepared but never run.
    const QByteArray text = (QStringLiteral("EXPLAIN QUERY PLAN ") + inner.sql).toUtf8();
    sqlite3_stmt* st = prepare(inner, text);
    const QString target = c.writeTable;
    const int markers = sqlite3_bind_parameter_count(st);
    for (int i = 0; i < markers && i < static_cast<int>(params.size()); ++i) bind(st, i + 1, params[static_cast<size_t>(i)]);
    const std::vector<PlanRow> plan = statementPlan(c, inner, tr.explained, st, target);

    // The plan table: the login's own, or one of a schema it may write.
    const QString database = c.databaseOf(tr.planOwner);
    SchemaCatalog* schema = database.isEmpty() ? nullptr : c.catalog->byDatabase(database);
    const bool named = tr.planTable != u"PLAN_TABLE" || tr.planOwner != c.user;
    // Without one of its own the login's PLAN_TABLE is the public one.
    const bool publicTable = !named && schema && !schema->isView.contains(tr.planTable);
    if (!publicTable && (!schema || !schema->isView.contains(tr.planTable) || schema->isView.value(tr.planTable)))
        throw named ? DbError::ora(2404, QStringLiteral("specified plan table not found"))
                    : DbError::ora(2402, QStringLiteral("PLAN_TABLE not found"));
    if (database != u"main" && !c.dba) throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
    const QString into = publicTable ? publicPlanTable(c) : quotedName(database) + u'.' + quotedName(tr.planTable);
    const QString now = sirol::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The public table also numbers its plans and gives each row its depth.
    QString planId;
    std::map<int, int> depth;
    if (publicTable) {
        const std::vector<QStringList> last = c.catalog->query(QStringLiteral("SELECT coalesce(max(PLAN_ID), 0) + 1 FROM %1").arg(into));
        planId = last.empty() ? QStringLiteral("1") : last.front().value(0);
        for (const PlanRow& r : plan) depth[r.id] = r.parentId && depth.count(*r.parentId) ? depth[*r.parentId] + 1 : 0;
    }
    // Rows of the current transaction, if one is open, like any other DML.
    plain("SAVEPOINT oracle_explain");
    try {
        for (const PlanRow& r : plan) {
            auto num = [](const std::optional<long long>& v) { return v ? QString::number(*v) : QString(); };
            QStringList binds{tr.statementId.isEmpty() ? QString() : tr.statementId, now, r.operation,
                      r.options.isEmpty() ? QString() : r.options, r.objectOwner.isEmpty() ? QString() : r.objectOwner,
                      r.objectName.isEmpty() ? QString() : r.objectName, r.objectType.isEmpty() ? QString() : r.objectType,
                      r.optimizer.isEmpty() ? QString() : r.optimizer, QString::number(r.id),
                      r.parentId ? QString::number(*r.parentId) : QString(), QString::number(r.position), num(r.cost),
                      num(r.cardinality), num(r.bytes)};
            QString more, values;
            if (publicTable) {
                more = QStringLiteral(", PLAN_ID, DEPTH");
                values = QStringLiteral(", CAST(? AS INTEGER), CAST(? AS INTEGER)");
                binds << planId << QString::number(depth[r.id]);
            }
            internal(QStringLiteral("INSERT INTO %1 (STATEMENT_ID, TIMESTAMP, OPERATION, OPTIONS, OBJECT_OWNER, OBJECT_NAME, "
                                    "OBJECT_TYPE, OPTIMIZER, ID, PARENT_ID, POSITION, COST, CARDINALITY, BYTES%2) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS INTEGER), "
                                    "CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS INTEGER)%3)")
                         .arg(into, more, values),
                     binds);
        }
    } catch (...) {
        sqlite3_exec(c.db, "ROLLBACK TO oracle_explain; RELEASE oracle_explain", nullptr, nullptr, nullptr);
        throw;
    }
    plain("RELEASE oracle_explain");
}

}  // namespace sirol::sim
