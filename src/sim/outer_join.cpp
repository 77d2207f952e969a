#include "sim/outer_join.h"

#include <QSet>

#include "common/db/error.h"
#include "sim/nodes.h"

namespace sirol::sim {

using db::DbError;

namespace {

bool isMark(const Node& n)
{
    return n.isGroup() && n.children.size() == 1 && n.children[0].token.kind == TokenKind::Op && n.children[0].token.text == u"+";
}

// Whether a mark stands in the nodes, subqueries aside.
bool hasMark(const std::vector<Node>& nodes)
{
    for (const Node& n : nodes) {
        if (isMark(n)) return true;
        if (n.isGroup() && !isSubquery(n) && hasMark(n.children)) return true;
    }
    return false;
}

std::vector<Node> withoutMarks(const std::vector<Node>& nodes)
{
    std::vector<Node> out;
    for (const Node& n : nodes) {
        if (isMark(n)) continue;
        Node copy = n;
        if (n.isGroup() && !isSubquery(n)) copy.children = withoutMarks(n.children);
        out.push_back(std::move(copy));
    }
    return out;
}

struct Item {
    std::vector<Node> nodes;
    QString name;           // what qualifies its columns: the alias, else the table's name
    QString owner, table;   // empty table for a subquery
};

// A column reference: its qualifier ("" when none) and name, and whether (+) marks it.
struct ColumnRef {
    QString qualifier, column;
    bool marked = false;
};

void columnRefs(const std::vector<Node>& nodes, std::vector<ColumnRef>& out)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (n.isGroup()) {
            if (!isSubquery(n) && !isMark(n)) columnRefs(n.children, out);
            continue;
        }
        if (!isNameNode(n) || (i > 0 && nodes[i - 1].token.kind == TokenKind::Dot)) continue;
        if (i + 1 < nodes.size() && nodes[i + 1].isGroup() && !isMark(nodes[i + 1])) continue;  // a function
        ColumnRef ref;
        size_t last = i;
        if (i + 2 < nodes.size() && nodes[i + 1].token.kind == TokenKind::Dot && isNameNode(nodes[i + 2])) {
            ref.qualifier = nodeName(n);
            last = i + 2;
        }
        if (last + 1 < nodes.size() && nodes[last + 1].token.kind == TokenKind::Dot) continue;  // owner.table.column: left alone
        ref.column = nodeName(nodes[last]);
        if (ref.qualifier.isEmpty() && n.token.kind == TokenKind::Word) {
            static const QSet<QString> notColumns = {"AND", "OR", "NOT", "BETWEEN", "IS", "NULL", "LIKE", "IN", "ESCAPE", "EXISTS",
                                                     "CASE", "WHEN", "THEN", "ELSE", "END", "ANY", "ALL", "SOME", "PRIOR", "ROWNUM",
                                                     "SYSDATE", "USER", "LEVEL", "TRUE", "FALSE"};
            if (notColumns.contains(ref.column)) continue;
        }
        ref.marked = last + 1 < nodes.size() && isMark(nodes[last + 1]);
        out.push_back(ref);
        i = last;
    }
}

// The WHERE terms joined by AND; a parenthesised term that holds marks
// gives its own terms. Throws ORA-01719 for a mark under OR.
void splitTerms(const std::vector<Node>& nodes, size_t a, size_t b, std::vector<std::vector<Node>>& terms)
{
    const DbError underOr = DbError::ora(1719, QStringLiteral("outer join operator (+) not allowed in operand of OR or IN"));
    std::vector<std::vector<Node>> mine(1);
    int between = 0;
    bool anyOr = false;
    for (size_t i = a; i < b; ++i) {
        if (isWordNode(nodes[i], "OR")) anyOr = true;
        if (isWordNode(nodes[i], "BETWEEN")) ++between;
        if (isWordNode(nodes[i], "AND")) {
            if (between > 0) --between;
            else { mine.emplace_back(); continue; }
        }
        mine.back().push_back(nodes[i]);
    }
    if (anyOr) {
        std::vector<Node> whole(nodes.begin() + static_cast<long>(a), nodes.begin() + static_cast<long>(b));
        if (hasMark(whole)) throw underOr;
        terms.push_back(std::move(whole));
        return;
    }
    for (auto& term : mine) {
        if (term.size() == 1 && term[0].isGroup() && !isSubquery(term[0]) && !isMark(term[0]) && hasMark(term[0].children))
            splitTerms(term[0].children, 0, term[0].children.size(), terms);
        else
            terms.push_back(std::move(term));
    }
}

}  // namespace

std::optional<std::vector<Node>> outerJoins(const std::vector<Node>& block, const Context& context)
{
    static const QSet<QString> clauseEnds = {"GROUP", "ORDER", "HAVING", "UNION", "INTERSECT", "MINUS", "EXCEPT",
                                             "CONNECT", "START", "FETCH", "OFFSET", "FOR", "LIMIT"};
    const size_t from = findWord(block, "FROM");
    const size_t where = findWord(block, "WHERE", from);
    if (where >= block.size()) return std::nullopt;
    size_t end = where + 1;
    while (end < block.size() && !(block[end].token.kind == TokenKind::Word && clauseEnds.contains(block[end].token.text))) ++end;
    const std::vector<Node> condition(block.begin() + static_cast<long>(where + 1), block.begin() + static_cast<long>(end));
    if (!hasMark(condition)) return std::nullopt;

    std::vector<Item> items(1);
    for (size_t i = from + 1; i < where; ++i) {
        if (isWordNode(block[i], "JOIN")) throw DbError::ora(25156, QStringLiteral("old style outer join (+) cannot be used with ANSI joins"));
        if (block[i].token.kind == TokenKind::Comma) items.emplace_back();
        else items.back().nodes.push_back(block[i]);
    }
    for (Item& item : items) {
        const auto& n = item.nodes;
        if (n.empty()) return std::nullopt;
        size_t nameEnd = 1;
        if (isNameNode(n[0]) && n.size() >= 3 && n[1].token.kind == TokenKind::Dot) {
            item.owner = nodeName(n[0]);
            item.table = nodeName(n[2]);
            nameEnd = 3;
        } else if (isNameNode(n[0])) {
            item.table = nodeName(n[0]);
        }
        item.name = n.size() > nameEnd && isNameNode(n.back()) ? nodeName(n.back()) : item.table;
    }
    auto itemOf = [&](const ColumnRef& ref) -> int {
        if (!ref.qualifier.isEmpty()) {
            for (size_t k = 0; k < items.size(); ++k)
                if (items[k].name.compare(ref.qualifier, Qt::CaseInsensitive) == 0) return static_cast<int>(k);
            return -1;
        }
        if (!context.columns) return -1;
        int found = -1;
        for (size_t k = 0; k < items.size(); ++k) {
            if (items[k].table.isEmpty()) continue;
            for (const ColumnType& c : context.columns(items[k].owner, items[k].table))
                if (c.name.compare(ref.column, Qt::CaseInsensitive) == 0) {
                    if (found >= 0) return -1;
                    found = static_cast<int>(k);
                }
        }
        return found;
    };

    std::vector<std::vector<Node>> terms;
    splitTerms(block, where + 1, end, terms);
    std::vector<std::vector<std::vector<Node>>> onTerms(items.size());
    std::vector<QSet<int>> needs(items.size());
    std::vector<std::vector<Node>> rest;
    for (const auto& term : terms) {
        std::vector<ColumnRef> refs;
        columnRefs(term, refs);
        int marked = -1;
        QSet<int> others;
        for (const ColumnRef& ref : refs) {
            const int k = itemOf(ref);
            if (!ref.marked) {
                if (k >= 0) others.insert(k);
                continue;
            }
            if (k < 0) return std::nullopt;  // SQLite will refuse the mark as Oracle refuses the name
            if (marked >= 0 && marked != k)
                throw DbError::ora(1468, QStringLiteral("a predicate may reference only one outer-joined table"));
            marked = k;
        }
        if (marked < 0) {
            rest.push_back(term);
            continue;
        }
        others.remove(marked);
        onTerms[static_cast<size_t>(marked)].push_back(withoutMarks(term));
        needs[static_cast<size_t>(marked)].unite(others);
    }

    // Tables joined to nothing first, in FROM order; each outer-joined one once the tables it joins to stand before it.
    std::vector<size_t> order;
    QSet<int> placed;
    for (size_t k = 0; k < items.size(); ++k)
        if (onTerms[k].empty()) {
            order.push_back(k);
            placed.insert(static_cast<int>(k));
        }
    while (order.size() < items.size()) {
        bool moved = false;
        for (size_t k = 0; k < items.size(); ++k) {
            if (placed.contains(static_cast<int>(k)) || !(needs[k] - placed).isEmpty()) continue;
            order.push_back(k);
            placed.insert(static_cast<int>(k));
            moved = true;
        }
        if (!moved) throw DbError::ora(1416, QStringLiteral("two tables cannot be outer-joined to each other"));
    }
    if (!onTerms[order.front()].empty()) return std::nullopt;

    const Node& fromNode = block[from];
    std::vector<Node> out(block.begin(), block.begin() + static_cast<long>(from + 1));
    for (size_t x = 0; x < order.size(); ++x) {
        const size_t k = order[x];
        if (onTerms[k].empty()) {
            if (x > 0) out.push_back(madeNode(TokenKind::Comma, QStringLiteral(","), fromNode, false));
            appendSpaced(out, items[k].nodes);
            continue;
        }
        out.push_back(madeWord(QStringLiteral("LEFT"), fromNode));
        out.push_back(madeWord(QStringLiteral("JOIN"), fromNode));
        appendSpaced(out, items[k].nodes);
        out.push_back(madeWord(QStringLiteral("ON"), fromNode));
        for (size_t t = 0; t < onTerms[k].size(); ++t) {
            if (t) out.push_back(madeWord(QStringLiteral("AND"), fromNode));
            appendSpaced(out, onTerms[k][t]);
        }
    }
    bool first = true;
    for (const auto& term : rest) {
        if (term.empty()) continue;
        out.push_back(madeWord(first ? QStringLiteral("WHERE") : QStringLiteral("AND"), block[where]));
        appendSpaced(out, term);
        first = false;
    }
    out.insert(out.end(), block.begin() + static_cast<long>(end), block.end());
    return out;
}

}  // namespace sirol::sim
