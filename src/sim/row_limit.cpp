// The row-limiting clause: a plain count becomes LIMIT [m,] n; a percentage
// or WITH TIES counts the rows to return with a scalar subquery over the
// same query, numbered as Oracle numbers them (ROW_NUMBER, or RANK by the
// ORDER BY keys for ties).
#include "sim/row_limit.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QSet>

#include "common/db/error.h"
#include "sim/nodes.h"

namespace sirol::sim {

using db::DbError;

namespace {

// Whether a value node of OFFSET or FETCH: a number, a marker or a parenthesised expression.
bool isRowCount(const Node& n)
{
    return n.token.kind == TokenKind::Number || n.token.kind == TokenKind::Param || n.token.kind == TokenKind::Bind || n.isGroup();
}

// A sign before a number joins it: FETCH FIRST -5 ROWS is a count like any other.
void joinSigns(std::vector<Node>& nodes)
{
    for (size_t i = 0; i + 2 < nodes.size(); ++i) {
        if (!isWordNode(nodes[i], "OFFSET") && !isWordNode(nodes[i], "FIRST") && !isWordNode(nodes[i], "NEXT")) continue;
        if ((isOpNode(nodes[i + 1], "-") || isOpNode(nodes[i + 1], "+")) && nodes[i + 2].token.kind == TokenKind::Number) {
            nodes[i + 2].token.text.prepend(nodes[i + 1].token.text == u"-" ? QStringLiteral("-") : QString());
            nodes[i + 2].token.spaceBefore = nodes[i + 1].token.spaceBefore;
            nodes.erase(nodes.begin() + static_cast<long>(i + 1));
        }
    }
}

bool isRowWord(const Node& n) { return isWordNode(n, "ROW") || isWordNode(n, "ROWS"); }

struct Clause {
    size_t start = 0, end = 0;  // the nodes of OFFSET ... and FETCH ...
    std::optional<Node> offset, count;
    bool percent = false, ties = false;
};

std::optional<Clause> findClause(std::vector<Node>& nodes)
{
    joinSigns(nodes);
    Clause c;
    c.start = c.end = nodes.size();
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (isWordNode(nodes[i], "OFFSET") && i + 1 < nodes.size() && isRowCount(nodes[i + 1])) {
            c.start = std::min(c.start, i);
            c.offset = nodes[i + 1];
            size_t k = i + 2;
            if (k < nodes.size() && isRowWord(nodes[k])) ++k;
            c.end = k;
            i = k - 1;
        } else if (isWordNode(nodes[i], "FETCH") && i + 1 < nodes.size()
                   && (isWordNode(nodes[i + 1], "FIRST") || isWordNode(nodes[i + 1], "NEXT"))) {
            c.start = std::min(c.start, i);
            size_t k = i + 2;
            if (k < nodes.size() && isRowCount(nodes[k])) {
                c.count = nodes[k++];
                if (k < nodes.size() && isWordNode(nodes[k], "PERCENT")) c.percent = true, ++k;
            } else {
                c.count = madeNode(TokenKind::Number, QStringLiteral("1"), nodes[i]);
            }
            if (k < nodes.size() && isRowWord(nodes[k])) ++k;
            else throw DbError::ora(905, QStringLiteral("missing keyword"));
            if (k < nodes.size() && isWordNode(nodes[k], "ONLY")) ++k;
            else if (k + 1 < nodes.size() && isWordNode(nodes[k], "WITH") && isWordNode(nodes[k + 1], "TIES")) c.ties = true, k += 2;
            else throw DbError::ora(905, QStringLiteral("missing keyword"));
            c.end = k;
            i = k - 1;
        }
    }
    if (c.start == nodes.size()) return std::nullopt;
    if (c.end < nodes.size() && !isWordNode(nodes[c.end], "FOR"))
        throw DbError::ora(933, QStringLiteral("SQL command not properly ended"));
    return c;
}

QString quotedName(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// Where the query of the level starts: after CREATE VIEW ... AS, INSERT INTO ... and the like.
size_t queryStart(const std::vector<Node>& nodes, size_t before)
{
    for (size_t i = 0; i < before; ++i)
        if (isWordNode(nodes[i], "SELECT") || isWordNode(nodes[i], "WITH") || isSubquery(nodes[i])) return i;
    return before;
}

struct OrderKey {
    std::vector<Node> expression;
    std::vector<Node> modifiers;  // ASC | DESC, NULLS FIRST | LAST
};

std::vector<OrderKey> orderKeys(const std::vector<Node>& nodes, size_t from, size_t to)
{
    std::vector<OrderKey> keys(1);
    for (size_t i = from; i < to; ++i) {
        if (nodes[i].token.kind == TokenKind::Comma) {
            keys.emplace_back();
            continue;
        }
        keys.back().expression.push_back(nodes[i]);
    }
    for (OrderKey& k : keys) {
        std::vector<Node>& e = k.expression;
        size_t cut = e.size();
        if (cut >= 2 && isWordNode(e[cut - 2], "NULLS") && (isWordNode(e[cut - 1], "FIRST") || isWordNode(e[cut - 1], "LAST"))) cut -= 2;
        if (cut >= 1 && (isWordNode(e[cut - 1], "ASC") || isWordNode(e[cut - 1], "DESC"))) cut -= 1;
        k.modifiers.assign(e.begin() + static_cast<long>(cut), e.end());
        e.resize(cut);
        if (e.empty()) throw DbError::ora(936, QStringLiteral("missing expression"));
    }
    return keys;
}

// The query without its ORDER BY, and the column each sort key names in it:
// a position, a column name or alias, a select-list expression, or else a
// column added for it.
QStringList keyColumns(std::vector<Node>& query, const std::vector<OrderKey>& keys, const Context& context)
{
    if (!context.queryColumns) throw DbError::ora(3001, QStringLiteral("unimplemented feature"));
    bool compound = false, distinct = false;
    size_t select = query.size(), from = query.size();
    for (size_t i = 0; i < query.size(); ++i) {
        const Node& n = query[i];
        if (isWordNode(n, "UNION") || isWordNode(n, "INTERSECT") || isWordNode(n, "MINUS") || isWordNode(n, "EXCEPT")) compound = true;
        if (select == query.size() && isWordNode(n, "SELECT")) {
            select = i;
            distinct = i + 1 < query.size() && (isWordNode(query[i + 1], "DISTINCT") || isWordNode(query[i + 1], "UNIQUE"));
        } else if (select < query.size() && from == query.size() && isWordNode(n, "FROM")) {
            from = i;
        }
    }
    compound = compound || (!query.empty() && isSubquery(query.front()));
    const QStringList names = context.queryColumns(nodesText(query));
    QStringList columns;
    std::vector<Node> added;
    for (const OrderKey& k : keys) {
        const std::vector<Node>& e = k.expression;
        if (e.size() == 1 && e[0].token.kind == TokenKind::Number) {
            bool ok = false;
            const int position = e[0].token.text.toInt(&ok);
            if (!ok || position < 1 || position > names.size())
                throw DbError::ora(1785, QStringLiteral("ORDER BY item must be the number of a SELECT-list expression"));
            columns << names[position - 1];
            continue;
        }
        const QString written = e.size() == 1 && isNameNode(e[0]) ? nodeName(e[0]) : headingOf(e);
        if (names.contains(written)) {
            columns << written;
            continue;
        }
        if (compound) throw DbError::ora(1785, QStringLiteral("ORDER BY item must be the number of a SELECT-list expression"));
        if (distinct) throw DbError::ora(1791, QStringLiteral("not a SELECTed expression"));
        const QString name = QStringLiteral("ORA$K%1").arg(columns.size() + 1);
        added.push_back(madeNode(TokenKind::Comma, QStringLiteral(","), e[0], false));
        appendSpaced(added, e);
        added.push_back(madeWord(QStringLiteral("AS"), e[0]));
        added.push_back(madeNode(TokenKind::Quoted, quotedName(name), e[0]));
        columns << name;
    }
    query.insert(query.begin() + static_cast<long>(from), added.begin(), added.end());
    return columns;
}

std::vector<Node> parsed(const QString& sql) { return nest(tokenize(sql)); }

}  // namespace

void rowLimit(std::vector<Node>& nodes, const Context& context)
{
    const std::optional<Clause> found = findClause(nodes);
    if (!found) return;
    const Clause& c = *found;
    const size_t begin = queryStart(nodes, c.start);
    size_t order = c.start;
    for (size_t i = begin; i + 1 < c.start; ++i)
        if (isWordNode(nodes[i], "ORDER") && isWordNode(nodes[i + 1], "BY")) order = i;
    // without ORDER BY no row ties with another
    const bool ties = c.ties && order < c.start;
    std::vector<Node> limit{madeWord(QStringLiteral("LIMIT"), nodes[c.start])};
    // Oracle's own bounds: a negative count is none, a fraction of one is cut, a null one returns no row
    const QString m = c.offset ? u'(' + nodesText({*c.offset}) + u')' : QStringLiteral("0");
    const QString offset = c.offset ? QStringLiteral("CASE WHEN %1 >= 0 THEN FLOOR(%1) ELSE 0 END").arg(m) : QStringLiteral("0");
    if (!ties && !c.percent) {
        // literal bounds stay literal: SQLite then sorts only as many rows as it returns
        auto literal = [](const Node& n) {
            return madeNode(TokenKind::Number, QString::number(std::max(0.0, std::floor(n.token.text.toDouble())), 'f', 0), n);
        };
        const bool literalOffset = !c.offset || c.offset->token.kind == TokenKind::Number;
        if (c.offset) {
            limit.push_back(literalOffset ? literal(*c.offset) : madeGroup(parsed(offset), *c.offset));
            limit.push_back(madeNode(TokenKind::Comma, QStringLiteral(","), nodes[c.start], false));
        }
        QString rows = QStringLiteral("ELSE -1");
        if (c.count) rows = QStringLiteral("WHEN %1 >= 0 THEN FLOOR(%1) ELSE 0").arg(u'(' + nodesText({*c.count}) + u')');
        if (!literalOffset) rows.prepend(QStringLiteral("WHEN %1 IS NULL THEN 0 ").arg(m));
        if (literalOffset && !c.count) limit.push_back(madeNode(TokenKind::Number, QStringLiteral("-1"), nodes[c.start]));
        else if (literalOffset && c.count->token.kind == TokenKind::Number) limit.push_back(literal(*c.count));
        else limit.push_back(madeGroup(parsed(QStringLiteral("CASE %1 END").arg(rows)), nodes[c.start]));
    } else {
        std::vector<Node> query(nodes.begin() + static_cast<long>(begin), nodes.begin() + static_cast<long>(order));
        QString numbered = QStringLiteral("ROW_NUMBER() OVER ()");
        if (ties) {
            const QStringList columns = keyColumns(query, orderKeys(nodes, order + 2, c.start), context);
            const std::vector<OrderKey> keys = orderKeys(nodes, order + 2, c.start);
            QStringList by;
            for (qsizetype k = 0; k < columns.size(); ++k)
                by << (quotedName(columns[k]) + u' ' + nodesText(keys[static_cast<size_t>(k)].modifiers)).trimmed();
            numbered = QStringLiteral("RANK() OVER (ORDER BY %1)").arg(by.join(QStringLiteral(", ")));
        }
        const QString n = u'(' + nodesText({*c.count}) + u')';
        const QString last = c.percent ? QStringLiteral("CEIL(\"ORA$CNT\" * %1 / 100)").arg(n) : n;
        QString count = QStringLiteral("SELECT CASE WHEN count(*) > %1 THEN count(*) - %1 ELSE 0 END FROM (SELECT %2 AS \"ORA$RN\", "
                                       "COUNT(*) OVER () AS \"ORA$CNT\" FROM (%3)) WHERE \"ORA$RN\" <= %1 + %4")
                            .arg(offset, numbered, nodesText(query), last);
        if (c.offset) count += QStringLiteral(" AND %1 IS NOT NULL").arg(m);
        limit.push_back(madeGroup(parsed(count), nodes[c.start]));
        limit.push_back(madeWord(QStringLiteral("OFFSET"), nodes[c.start]));
        limit.push_back(madeGroup(parsed(offset), nodes[c.start]));
    }
    nodes.erase(nodes.begin() + static_cast<long>(c.start), nodes.begin() + static_cast<long>(c.end));
    nodes.insert(nodes.begin() + static_cast<long>(c.start), limit.begin(), limit.end());
}

}  // namespace sirol::sim
