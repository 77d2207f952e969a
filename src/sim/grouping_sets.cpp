#include "sim/grouping_sets.h"

#include <QSet>

#include "common/db/error.h"
#include "sim/nodes.h"

namespace sirol::sim {

using db::DbError;

namespace {

using Expr = std::vector<Node>;
using Set = std::vector<Expr>;

// What makes two group expressions the same: a column by its name, whatever qualifies it.
QString keyOf(const Expr& e)
{
    if (e.size() == 3 && isNameNode(e[0]) && e[1].token.kind == TokenKind::Dot && isNameNode(e[2])) return nodeName(e[2]).toUpper();
    if (e.size() == 1 && isNameNode(e[0])) return nodeName(e[0]).toUpper();
    return nodesText(e, false);
}

std::vector<Expr> splitCommas(const std::vector<Node>& nodes)
{
    std::vector<Expr> out(1);
    for (const Node& n : nodes) {
        if (n.token.kind == TokenKind::Comma) out.emplace_back();
        else out.back().push_back(n);
    }
    if (out.size() == 1 && out[0].empty()) out.clear();
    return out;
}

// One element of ROLLUP, CUBE or GROUPING SETS: "(a, b)" is a composite of columns, "()" none.
Set element(const Expr& e)
{
    if (e.size() == 1 && e[0].isGroup() && !isSubquery(e[0])) return splitCommas(e[0].children);
    return {e};
}

Set joined(const Set& a, const Set& b)
{
    Set out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// The groupings one GROUP BY item stands for, in Oracle's order.
std::optional<std::vector<Set>> groupingsOf(const Expr& item)
{
    if (item.size() == 2 && item[1].isGroup() && (isWordNode(item[0], "ROLLUP") || isWordNode(item[0], "CUBE"))) {
        std::vector<Set> parts;
        for (const Expr& e : splitCommas(item[1].children)) parts.push_back(element(e));
        std::vector<Set> out;
        if (isWordNode(item[0], "ROLLUP")) {
            for (size_t n = parts.size() + 1; n-- > 0;) {
                Set s;
                for (size_t k = 0; k < n; ++k) s = joined(s, parts[k]);
                out.push_back(s);
            }
        } else {
            const size_t count = parts.size();
            if (count > 12) throw DbError::ora(3001, QStringLiteral("unimplemented feature"));
            // all subsets, the fullest first
            std::vector<unsigned> masks;
            for (unsigned m = 0; m < (1u << count); ++m) masks.push_back(m);
            std::stable_sort(masks.begin(), masks.end(), [](unsigned a, unsigned b) {
                return __builtin_popcount(a) > __builtin_popcount(b);
            });
            for (unsigned m : masks) {
                Set s;
                for (size_t k = 0; k < count; ++k)
                    if (m & (1u << (count - 1 - k))) s = joined(s, parts[k]);
                out.push_back(s);
            }
        }
        return out;
    }
    if (item.size() == 3 && isWordNode(item[0], "GROUPING") && isWordNode(item[1], "SETS") && item[2].isGroup()) {
        std::vector<Set> out;
        for (const Expr& e : splitCommas(item[2].children)) {
            if (!e.empty() && (isWordNode(e[0], "ROLLUP") || isWordNode(e[0], "CUBE"))) {
                const auto inner = groupingsOf(e);
                if (inner) out.insert(out.end(), inner->begin(), inner->end());
            } else {
                out.push_back(element(e));
            }
        }
        return out;
    }
    return std::nullopt;
}

bool isAggregateCall(const std::vector<Node>& nodes, size_t i)
{
    static const QSet<QString> names = {"COUNT", "SUM", "AVG", "MIN", "MAX", "STDDEV", "VARIANCE", "LISTAGG", "MEDIAN"};
    return i + 1 < nodes.size() && nodes[i].token.kind == TokenKind::Word && names.contains(nodes[i].token.text) && nodes[i + 1].isGroup();
}

Node valueNode(const QString& sql, const std::vector<Node>& was)
{
    Node n = madeNode(TokenKind::Word, sql, was.front(), was.front().token.spaceBefore);
    n.token.rewritten = true;
    n.token.original = headingOf(was);
    return n;
}

// The select list or HAVING of one grouping: GROUPING and GROUPING_ID as
// numbers, the expressions this grouping leaves out as NULL.
void forGrouping(std::vector<Node>& nodes, const QSet<QString>& grouped, const QSet<QString>& all)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        Node& n = nodes[i];
        if (n.isGroup()) {
            if (!isSubquery(n)) forGrouping(n.children, grouped, all);
            continue;
        }
        if ((isWordNode(n, "GROUPING") || isWordNode(n, "GROUPING_ID")) && i + 1 < nodes.size() && nodes[i + 1].isGroup()) {
            long long value = 0;
            for (const Expr& arg : splitCommas(nodes[i + 1].children)) value = value * 2 + (grouped.contains(keyOf(arg)) ? 0 : 1);
            nodes[i] = valueNode(QString::number(value), {nodes[i], nodes[i + 1]});
            nodes.erase(nodes.begin() + static_cast<long>(i + 1));
            continue;
        }
        if (isAggregateCall(nodes, i)) {
            ++i;
            continue;
        }
        // a column, qualified or not
        if (!isNameNode(n) || (i > 0 && nodes[i - 1].token.kind == TokenKind::Dot)) continue;
        size_t last = i;
        if (i + 2 < nodes.size() && nodes[i + 1].token.kind == TokenKind::Dot && isNameNode(nodes[i + 2])) last = i + 2;
        if (last + 1 < nodes.size() && (nodes[last + 1].isGroup() || nodes[last + 1].token.kind == TokenKind::Dot)) continue;
        const QString key = nodeName(nodes[last]).toUpper();
        if (!all.contains(key) || grouped.contains(key)) {
            i = last;
            continue;
        }
        const std::vector<Node> was(nodes.begin() + static_cast<long>(i), nodes.begin() + static_cast<long>(last + 1));
        nodes[i] = valueNode(QStringLiteral("NULL"), was);
        nodes.erase(nodes.begin() + static_cast<long>(i + 1), nodes.begin() + static_cast<long>(last + 1));
    }
}

}  // namespace

std::optional<std::vector<Node>> groupingSets(const std::vector<Node>& block)
{
    const size_t from = findWord(block, "FROM");
    size_t group = findWord(block, "GROUP", from);
    if (group + 1 >= block.size() || !isWordNode(block[group + 1], "BY")) return std::nullopt;
    size_t end = group + 2;
    while (end < block.size() && !isWordNode(block[end], "HAVING") && !isWordNode(block[end], "ORDER") && !isWordNode(block[end], "LIMIT")) ++end;
    const std::vector<Expr> items = splitCommas(std::vector<Node>(block.begin() + static_cast<long>(group + 2), block.begin() + static_cast<long>(end)));
    std::vector<Set> groupings{{}};
    bool special = false;
    for (const Expr& item : items) {
        const auto sets = groupingsOf(item);
        special = special || sets.has_value();
        const std::vector<Set> choices = sets ? *sets : std::vector<Set>{{item}};
        std::vector<Set> next;
        for (const Set& a : groupings)
            for (const Set& b : choices) next.push_back(joined(a, b));
        groupings = std::move(next);
    }
    if (!special) return std::nullopt;
    QSet<QString> all;
    for (const Set& s : groupings)
        for (const Expr& e : s) all.insert(keyOf(e));

    size_t having = end, order = end;
    while (order < block.size() && !isWordNode(block[order], "ORDER") && !isWordNode(block[order], "LIMIT")) ++order;
    const Node& near = block[group];
    std::vector<Node> branches;
    for (size_t g = 0; g < groupings.size(); ++g) {
        const Set& s = groupings[g];
        QSet<QString> grouped;
        for (const Expr& e : s) grouped.insert(keyOf(e));
        std::vector<Node> list(block.begin(), block.begin() + static_cast<long>(from));
        forGrouping(list, grouped, all);
        std::vector<Node> branch = list;
        branch.insert(branch.end(), block.begin() + static_cast<long>(from), block.begin() + static_cast<long>(group));
        if (!s.empty()) {
            branch.push_back(madeWord(QStringLiteral("GROUP"), near));
            branch.push_back(madeWord(QStringLiteral("BY"), near));
            for (size_t k = 0; k < s.size(); ++k) {
                if (k) branch.push_back(madeNode(TokenKind::Comma, QStringLiteral(","), near, false));
                appendSpaced(branch, s[k]);
            }
        }
        if (having < order && isWordNode(block[having], "HAVING")) {
            std::vector<Node> condition(block.begin() + static_cast<long>(having), block.begin() + static_cast<long>(order));
            forGrouping(condition, grouped, all);
            appendSpaced(branch, condition);
        }
        if (g) {
            branches.push_back(madeWord(QStringLiteral("UNION"), near));
            branches.push_back(madeWord(QStringLiteral("ALL"), near));
        }
        appendSpaced(branches, branch);
    }
    std::vector<Node> out{madeWord(QStringLiteral("SELECT"), block.front()), madeNode(TokenKind::Op, QStringLiteral("*"), near),
                          madeWord(QStringLiteral("FROM"), near), madeGroup(branches, near)};
    out.front().token.spaceBefore = block.front().token.spaceBefore;
    // ORDER BY names the union's columns: qualifiers go
    for (size_t i = order; i < block.size(); ++i) {
        if (i + 2 < block.size() && isNameNode(block[i]) && block[i + 1].token.kind == TokenKind::Dot && isNameNode(block[i + 2])
            && !(i > 0 && block[i - 1].token.kind == TokenKind::Dot)) {
            Node name = block[i + 2];
            name.token.spaceBefore = block[i].token.spaceBefore;
            out.push_back(name);
            i += 2;
            continue;
        }
        out.push_back(block[i]);
    }
    return out;
}

}  // namespace sirol::sim
