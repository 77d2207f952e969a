// SAMPLE as a filter on a pseudo-random number per row; AS OF as the error
// of a flashback query that finds no snapshot.
#include "sim/table_clauses.h"

#include <QSet>

#include "common/db/error.h"
#include "sim/nodes.h"
#include "sim/pivot.h"

namespace sirol::sim {

using db::DbError;

namespace {

// [owner.]table ending at nodes[last]: the index of its first node, or last + 1 when there is none.
size_t tableStart(const std::vector<Node>& nodes, size_t last)
{
    if (!isNameNode(nodes[last])) return last + 1;
    if (last >= 2 && nodes[last - 1].token.kind == TokenKind::Dot && isNameNode(nodes[last - 2])) return last - 2;
    return last;
}

bool isAlias(const Node& n)
{
    static const QSet<QString> words = {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "INTERSECT", "MINUS", "EXCEPT", "JOIN",
                                        "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "ON", "USING", "CONNECT", "START",
                                        "FETCH", "OFFSET", "FOR", "PIVOT", "UNPIVOT", "MODEL", "LIMIT", "SEED"};
    return n.token.kind == TokenKind::Quoted || (n.token.kind == TokenKind::Word && !words.contains(n.token.text));
}

// table SAMPLE [BLOCK] (percent [, groups]) [SEED (n)] [alias] at nodes[at] == SAMPLE.
void sample(std::vector<Node>& nodes, size_t at)
{
    const size_t start = tableStart(nodes, at - 1);
    if (start > at - 1) return;
    size_t k = at + 1;
    if (k < nodes.size() && isWordNode(nodes[k], "BLOCK")) ++k;
    if (k >= nodes.size() || !nodes[k].isGroup() || nodes[k].children.empty()) return;  // a column named SAMPLE
    std::vector<Node> percent;
    for (const Node& n : nodes[k].children) {
        if (n.token.kind == TokenKind::Comma) break;
        percent.push_back(n);
    }
    if (percent.size() == 1 && percent.front().token.kind == TokenKind::Number) {
        const double p = percent.front().token.text.toDouble();
        if (p < 0.000001 || p >= 100) throw DbError::ora(30562, QStringLiteral("SAMPLE percentage must be in the range [0.000001,100)"));
    }
    ++k;
    QString draw = QStringLiteral("RANDOM()");
    if (k + 1 < nodes.size() && isWordNode(nodes[k], "SEED") && nodes[k + 1].isGroup()) {
        // the same rows for the same seed
        draw = QStringLiteral("(ROWID * 1103515245 + (%1) * 12345)").arg(nodesText(nodes[k + 1].children).trimmed());
        k += 2;
    }
    const Node& near = nodes[start];
    std::vector<Node> table(nodes.begin() + static_cast<long>(start), nodes.begin() + static_cast<long>(at));
    Node alias = table.back();
    if (k < nodes.size() && isAlias(nodes[k])) alias = nodes[k++];
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE ABS(%2 % 1000000) < (%3) * 10000")
                            .arg(nodesText(table).trimmed(), draw, nodesText(percent).trimmed());
    std::vector<Node> replacement{madeGroup(nest(tokenize(sql)), near, near.token.spaceBefore), alias};
    replacement.back().token.spaceBefore = true;
    nodes.erase(nodes.begin() + static_cast<long>(start), nodes.begin() + static_cast<long>(k));
    nodes.insert(nodes.begin() + static_cast<long>(start), replacement.begin(), replacement.end());
}

}  // namespace

void tableClauses(std::vector<Node>& nodes, const Context& context)
{
    for (size_t i = 1; i < nodes.size(); ++i) {
        if (isWordNode(nodes[i], "SAMPLE")) {
            sample(nodes, i);
            continue;
        }
        if (!isWordNode(nodes[i], "AS") || i + 2 >= nodes.size() || !isWordNode(nodes[i + 1], "OF")) continue;
        const bool scn = isWordNode(nodes[i + 2], "SCN");
        if (!scn && !isWordNode(nodes[i + 2], "TIMESTAMP")) continue;
        const size_t start = tableStart(nodes, i - 1);
        if (start > i - 1) continue;
        // A table that is not there fails as such first.
        sourceColumns(std::vector<Node>(nodes.begin() + static_cast<long>(start), nodes.begin() + static_cast<long>(i)), withClause(nodes),
                      context);
        if (scn) throw DbError::ora(8181, QStringLiteral("specified number is not a valid system change number"));
        throw DbError::ora(8180, QStringLiteral("no snapshot found based on specified time"));
    }
}

}  // namespace sirol::sim
