// PIVOT as a grouped subquery, one aggregate of a CASE per value and
// aggregate; UNPIVOT as the source cross-joined with its list of columns.
#include "sim/pivot.h"

#include <QSet>

#include "common/db/error.h"
#include "sim/dialect_emit.h"
#include "sim/nodes.h"

namespace sirol::sim {

using db::DbError;

namespace {

DbError missingExpression() { return DbError::ora(936, QStringLiteral("missing expression")); }
DbError missingKeyword() { return DbError::ora(905, QStringLiteral("missing keyword")); }

QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// The items of a group's children split at top-level commas.
std::vector<std::vector<Node>> items(const std::vector<Node>& children)
{
    std::vector<std::vector<Node>> out(1);
    for (const Node& n : children) {
        if (n.token.kind == TokenKind::Comma) out.emplace_back();
        else out.back().push_back(n);
    }
    if (out.size() == 1 && out.front().empty()) out.clear();
    return out;
}

// Words after a FROM item that are no alias of it.
bool endsItem(const Node& n)
{
    static const QSet<QString> words = {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "INTERSECT", "MINUS", "EXCEPT", "JOIN",
                                        "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "ON", "USING", "CONNECT", "START",
                                        "FETCH", "OFFSET", "FOR", "PIVOT", "UNPIVOT", "MODEL", "WINDOW", "LIMIT", "AS", "SAMPLE"};
    return n.token.kind != TokenKind::Word || words.contains(n.token.text);
}

// An item's trailing alias: [AS] name; removed from the item.
std::optional<Node> takeAlias(std::vector<Node>& item)
{
    if (item.size() < 2 || !isNameNode(item.back()) || item[item.size() - 2].token.kind == TokenKind::Dot) return std::nullopt;
    Node alias = item.back();
    item.pop_back();
    if (!item.empty() && isWordNode(item.back(), "AS")) item.pop_back();
    return alias;
}

// A name list: one name, or a group of names.
QStringList names(const Node& n)
{
    QStringList out;
    if (n.isGroup()) {
        for (const auto& item : items(n.children)) {
            if (item.size() != 1 || !isNameNode(item[0])) throw missingExpression();
            out << nodeName(item[0]);
        }
    } else if (isNameNode(n)) {
        out << nodeName(n);
    }
    if (out.isEmpty()) throw missingExpression();
    return out;
}

// The columns an expression names (the last part of a dotted name), upper case.
void namedColumns(const std::vector<Node>& nodes, QSet<QString>& out)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (n.isGroup()) {
            namedColumns(n.children, out);
            continue;
        }
        if (!isNameNode(n) || (i + 1 < nodes.size() && (nodes[i + 1].isGroup() || nodes[i + 1].token.kind == TokenKind::Dot))) continue;
        out << nodeName(n).toUpper();
    }
}

struct Clause {
    size_t start = 0, end = 0;  // the FROM item through the clause and its alias
    std::vector<Node> source;   // the FROM item, with an alias of its own
    std::optional<Node> alias;  // after the clause
};

QString pivotQuery(const Clause& c, const std::vector<Node>& body, const QStringList& columns)
{
    const size_t forAt = findWord(body, "FOR");
    if (forAt == body.size()) throw DbError::ora(56901, QStringLiteral("non-constant expression is not allowed for pivot|unpivot values"));
    if (forAt + 2 >= body.size() || !isWordNode(body[forAt + 2], "IN") || forAt + 3 >= body.size() || !body[forAt + 3].isGroup())
        throw missingKeyword();
    struct Aggregate {
        QString function;
        std::vector<Node> args;
        QString alias;
    };
    std::vector<Aggregate> aggregates;
    QSet<QString> used;
    for (auto item : items(std::vector<Node>(body.begin(), body.begin() + static_cast<long>(forAt)))) {
        Aggregate a;
        if (const auto alias = takeAlias(item)) a.alias = nodeName(*alias);
        if (item.size() != 2 || item[0].token.kind != TokenKind::Word || !item[1].isGroup())
            throw DbError::ora(56902, QStringLiteral("expect aggregate function inside pivot operation"));
        a.function = item[0].token.text;
        a.args = item[1].children;
        namedColumns(a.args, used);
        aggregates.push_back(std::move(a));
    }
    if (aggregates.empty()) throw DbError::ora(56902, QStringLiteral("expect aggregate function inside pivot operation"));
    const QStringList pivotColumns = names(body[forAt + 1]);
    for (const QString& p : pivotColumns) used << p.toUpper();

    QStringList grouped;
    for (const QString& column : columns)
        if (!used.contains(column.toUpper())) grouped << quoted(column);
    QStringList select = grouped;
    QSet<QString> taken;
    for (auto value : items(body[forAt + 3].children)) {
        const auto alias = takeAlias(value);
        if (value.empty() || isSubquery(value.front()) || isWordNode(value.front(), "ANY"))
            throw DbError::ora(56901, QStringLiteral("non-constant expression is not allowed for pivot|unpivot values"));
        std::vector<std::vector<Node>> parts{value};
        if (pivotColumns.size() > 1) {
            if (value.size() != 1 || !value.front().isGroup()) throw missingExpression();
            parts = items(value.front().children);
        }
        if (parts.size() != static_cast<size_t>(pivotColumns.size())) throw DbError::ora(913, QStringLiteral("too many values"));
        QStringList tests, texts;
        for (size_t k = 0; k < parts.size(); ++k) {
            tests << QStringLiteral("%1 = %2").arg(quoted(pivotColumns[static_cast<int>(k)]), nodesText(parts[k]).trimmed());
            QString text;
            for (const Node& n : parts[k]) text += n.isGroup() ? u'(' + nodesText(n.children, false) + u')' : n.token.original;
            texts << text;
        }
        const QString valueName = alias ? nodeName(*alias) : texts.join(u'_');
        for (const Aggregate& a : aggregates) {
            const QString name = a.alias.isEmpty() ? valueName : valueName + u'_' + a.alias;
            if (taken.contains(name)) throw DbError::ora(918, QStringLiteral("column ambiguously defined"));
            taken << name;
            // The aggregate sees its argument only where the row holds the value.
            std::vector<Node> first = a.args, rest;
            for (size_t k = 0; k < first.size(); ++k)
                if (first[k].token.kind == TokenKind::Comma) {
                    rest.assign(first.begin() + static_cast<long>(k), first.end());
                    first.resize(k);
                    break;
                }
            QString quantifier;
            if (!first.empty() && (isWordNode(first.front(), "DISTINCT") || isWordNode(first.front(), "ALL"))) {
                quantifier = first.front().token.text + u' ';
                first.erase(first.begin());
            }
            const bool star = first.size() == 1 && isOpNode(first.front(), "*");
            if (first.empty()) throw missingExpression();
            select << QStringLiteral("%1(%2CASE WHEN %3 THEN %4 END%5) AS %6")
                          .arg(a.function, quantifier, tests.join(QStringLiteral(" AND ")), star ? QStringLiteral("1") : nodesText(first).trimmed(),
                               nodesText(rest), quoted(name));
        }
    }
    if (taken.isEmpty()) throw missingExpression();
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), nodesText(c.source).trimmed());
    if (!grouped.isEmpty()) sql += QStringLiteral(" GROUP BY ") + grouped.join(QStringLiteral(", "));
    return sql;
}

QString unpivotQuery(const Clause& c, const std::vector<Node>& body, bool includeNulls, const QStringList& columns)
{
    const size_t forAt = findWord(body, "FOR");
    if (forAt != 1 || forAt + 3 >= body.size() || !isWordNode(body[forAt + 2], "IN") || !body[forAt + 3].isGroup()) throw missingKeyword();
    const QStringList values = names(body[0]);
    const QStringList labels = names(body[forAt + 1]);
    QSet<QString> used;
    QStringList rows;  // one SELECT of the label list per unpivoted column (group)
    std::vector<QStringList> picked;  // per entry, the columns giving each value column
    int k = 0;
    for (auto entry : items(body[forAt + 3].children)) {
        std::vector<Node> literal;
        const size_t as = findWord(entry, "AS");
        if (as < entry.size()) {
            literal.assign(entry.begin() + static_cast<long>(as + 1), entry.end());
            entry.resize(as);
        }
        if (entry.size() != 1) throw missingExpression();
        const QStringList sources = names(entry.front());
        if (sources.size() != values.size()) throw DbError::ora(913, QStringLiteral("too many values"));
        for (const QString& s : sources) used << s.toUpper();
        picked.push_back(sources);
        QStringList labelValues;
        if (literal.empty()) {
            labelValues << u'\'' + QString(sources.join(u'_')).replace(u'\'', QStringLiteral("''")) + u'\'';
        } else {
            std::vector<std::vector<Node>> parts{literal};
            if (literal.size() == 1 && literal.front().isGroup()) parts = items(literal.front().children);
            for (const auto& p : parts) labelValues << nodesText(p).trimmed();
        }
        if (labelValues.size() != labels.size()) throw DbError::ora(913, QStringLiteral("too many values"));
        ++k;
        QStringList cells{QStringLiteral("%1 AS \"SIROL$K\"").arg(k)};
        for (int l = 0; l < labels.size(); ++l) cells << QStringLiteral("%1 AS \"SIROL$N%2\"").arg(labelValues[l]).arg(l + 1);
        rows << QStringLiteral("SELECT %1 FROM DUAL").arg(cells.join(QStringLiteral(", ")));
    }
    if (rows.isEmpty()) throw missingExpression();
    QStringList select;
    for (const QString& column : columns)
        if (!used.contains(column.toUpper())) select << quoted(column);
    for (int l = 0; l < labels.size(); ++l) select << QStringLiteral("\"SIROL$U\".\"SIROL$N%1\" AS %2").arg(l + 1).arg(quoted(labels[l]));
    QStringList nulls;
    for (int v = 0; v < values.size(); ++v) {
        QString pick = QStringLiteral("CASE \"SIROL$U\".\"SIROL$K\"");
        for (size_t e = 0; e < picked.size(); ++e) pick += QStringLiteral(" WHEN %1 THEN %2").arg(e + 1).arg(quoted(picked[e][v]));
        select << pick + QStringLiteral(" END AS ") + quoted(values[v]);
        nulls << quoted(values[v]) + QStringLiteral(" IS NULL");
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2 CROSS JOIN (%3) \"SIROL$U\"")
                      .arg(select.join(QStringLiteral(", ")), nodesText(c.source).trimmed(), rows.join(QStringLiteral(" UNION ALL ")));
    if (!includeNulls) sql = QStringLiteral("SELECT * FROM (%1) WHERE NOT (%2)").arg(sql, nulls.join(QStringLiteral(" AND ")));
    return sql;
}

}  // namespace

std::optional<QStringList> sourceColumns(const std::vector<Node>& source, const std::vector<Node>& with, const Context& context)
{
    if (!context.queryColumns) return std::nullopt;
    std::vector<Node> query = with;
    appendSpaced(query, {madeWord(QStringLiteral("SELECT"), source.front()), madeNode(TokenKind::Op, QStringLiteral("*"), source.front()),
                         madeWord(QStringLiteral("FROM"), source.front())});
    appendSpaced(query, source);
    return context.queryColumns(emitLevel(query, context));
}

std::vector<Node> withClause(const std::vector<Node>& nodes)
{
    if (nodes.empty() || !isWordNode(nodes.front(), "WITH")) return {};
    return std::vector<Node>(nodes.begin(), nodes.begin() + static_cast<long>(findWord(nodes, "SELECT")));
}

void pivotClauses(std::vector<Node>& nodes, const Context& context)
{
    for (size_t i = 1; i < nodes.size(); ++i) {
        const bool pivot = isWordNode(nodes[i], "PIVOT");
        if (!pivot && !isWordNode(nodes[i], "UNPIVOT")) continue;
        size_t at = i + 1;
        bool includeNulls = false;
        if (pivot && at < nodes.size() && isWordNode(nodes[at], "XML"))
            throw DbError::ora(3001, QStringLiteral("unimplemented feature"));
        if (!pivot && at + 1 < nodes.size() && (isWordNode(nodes[at], "INCLUDE") || isWordNode(nodes[at], "EXCLUDE"))) {
            if (!isWordNode(nodes[at + 1], "NULLS")) throw missingKeyword();
            includeNulls = isWordNode(nodes[at], "INCLUDE");
            at += 2;
        }
        if (at >= nodes.size() || !nodes[at].isGroup()) continue;  // a name, not the clause
        Clause c;
        c.start = i;
        while (c.start > 0 && !isWordNode(nodes[c.start - 1], "FROM") && !isWordNode(nodes[c.start - 1], "JOIN")
               && nodes[c.start - 1].token.kind != TokenKind::Comma)
            --c.start;
        if (c.start == 0 || c.start == i) continue;
        c.source.assign(nodes.begin() + static_cast<long>(c.start), nodes.begin() + static_cast<long>(i));
        c.end = at + 1;
        if (c.end < nodes.size() && isNameNode(nodes[c.end]) && !endsItem(nodes[c.end])) c.alias = nodes[c.end++];
        const std::optional<QStringList> columns = sourceColumns(c.source, withClause(nodes), context);
        if (!columns) continue;  // no session to tell the source's columns
        const QString sql = pivot ? pivotQuery(c, nodes[at].children, *columns) : unpivotQuery(c, nodes[at].children, includeNulls, *columns);
        std::vector<Node> replacement{madeGroup(nest(tokenize(sql)), nodes[c.start], nodes[c.start].token.spaceBefore)};
        if (c.alias) replacement.push_back(*c.alias);
        nodes.erase(nodes.begin() + static_cast<long>(c.start), nodes.begin() + static_cast<long>(c.end));
        nodes.insert(nodes.begin() + static_cast<long>(c.start), replacement.begin(), replacement.end());
        i = c.start + replacement.size() - 1;
    }
}

}  // namespace sirol::sim
