// Errors Oracle's parser raises for a query block before it runs: a missing
// FROM (ORA-00923), AS before a table alias (ORA-00933), a column beside an
// aggregate that is not grouped (ORA-00937, ORA-00979).
#include "sim/query_checks.h"

#include <QSet>

#include "common/db/error.h"
#include "sim/nodes.h"

namespace sirol::sim {

using db::DbError;

namespace {

const QSet<QString>& aggregateNames()
{
    static const QSet<QString> names = {"COUNT", "SUM", "AVG", "MIN", "MAX", "STDDEV", "VARIANCE", "LISTAGG", "MEDIAN",
                                        "STDDEV_POP", "STDDEV_SAMP", "VAR_POP", "VAR_SAMP", "CORR", "COVAR_POP", "COVAR_SAMP",
                                        "GROUP_CONCAT", "GROUPING", "GROUPING_ID", "COLLECT", "XMLAGG", "ORA_LISTAGG",
                                        "REGR_SLOPE", "REGR_INTERCEPT", "REGR_COUNT", "REGR_R2", "REGR_AVGX", "REGR_AVGY",
                                        "REGR_SXX", "REGR_SYY", "REGR_SXY", "ORA_KEEP", "ORA_PERCENTILE_CONT", "ORA_PERCENTILE_DISC", "ORA_HYPOTHETICAL"};
    return names;
}

const QSet<QString>& notColumns()
{
    static const QSet<QString> words = {"AND", "OR", "NOT", "BETWEEN", "IS", "NULL", "LIKE", "IN", "ESCAPE", "EXISTS", "CASE", "WHEN",
                                        "THEN", "ELSE", "END", "ANY", "ALL", "SOME", "PRIOR", "ROWNUM", "SYSDATE", "SYSTIMESTAMP",
                                        "USER", "UID", "LEVEL", "AS", "DISTINCT", "UNIQUE", "TRUE", "FALSE", "DATE", "INTERVAL",
                                        "CONNECT_BY_ISLEAF", "CONNECT_BY_ISCYCLE", "ROWID", "CURRENT_DATE", "CURRENT_TIMESTAMP"};
    return words;
}

struct Scan {
    bool aggregate = false;
    QStringList columns;  // bare column names outside aggregates, upper case
};

// Column references outside aggregate calls; analytic calls (… OVER (…)) and subqueries count as neither.
void scan(const std::vector<Node>& nodes, Scan& out)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (n.isGroup()) {
            if (!isSubquery(n)) scan(n.children, out);
            continue;
        }
        if (n.token.kind == TokenKind::Word && i + 1 < nodes.size() && nodes[i + 1].isGroup()) {
            // f (...) [WITHIN GROUP (...)] [KEEP (...)] [OVER (...)], as written where no rewrite reached yet
            size_t after = i + 2;
            const bool within = after + 2 < nodes.size() && isWordNode(nodes[after], "WITHIN") && isWordNode(nodes[after + 1], "GROUP")
                                && nodes[after + 2].isGroup();
            if (within) after += 3;
            const bool keep = after + 1 < nodes.size() && isWordNode(nodes[after], "KEEP") && nodes[after + 1].isGroup();
            if (keep) after += 2;
            const bool analytic = after < nodes.size() && isWordNode(nodes[after], "OVER");
            if ((within || keep || aggregateNames().contains(n.token.text)) && (!n.token.rewritten || n.token.text.startsWith(u"ORA_"))) {
                if (!analytic) out.aggregate = true;
                i = analytic ? after : after - 1;  // its arguments are not the group's columns; a window's are
                continue;
            }
            if (analytic) {
                i = after + 1;
                continue;
            }
            continue;  // a function: its arguments are scanned as the group that follows
        }
        if (!isNameNode(n) || n.token.rewritten || (i > 0 && nodes[i - 1].token.kind == TokenKind::Dot)) continue;
        if (n.token.kind == TokenKind::Word && notColumns().contains(n.token.text)) continue;
        size_t last = i;
        if (i + 2 < nodes.size() && nodes[i + 1].token.kind == TokenKind::Dot && isNameNode(nodes[i + 2])) last = i + 2;
        if (last + 1 < nodes.size() && nodes[last + 1].token.kind == TokenKind::Dot) {  // owner.table.column or a package call
            i = last;
            continue;
        }
        if (nodes[last].token.kind == TokenKind::Op) continue;
        out.columns << nodeName(nodes[last]).toUpper();
        i = last;
    }
}

// Every name written in the GROUP BY clause, upper case.
void namesIn(const std::vector<Node>& nodes, QSet<QString>& out)
{
    for (const Node& n : nodes) {
        if (n.isGroup()) namesIn(n.children, out);
        else if (isNameNode(n)) out.insert(nodeName(n).toUpper());
    }
}

// The select list's items, each without a trailing alias.
std::vector<std::vector<Node>> selectItems(const std::vector<Node>& block, size_t from)
{
    std::vector<std::vector<Node>> items(1);
    size_t i = 1;
    while (i < from && (isWordNode(block[i], "DISTINCT") || isWordNode(block[i], "UNIQUE") || isWordNode(block[i], "ALL"))) ++i;
    for (; i < from; ++i) {
        if (block[i].token.kind == TokenKind::Comma) items.emplace_back();
        else items.back().push_back(block[i]);
    }
    for (auto& item : items) {
        if (item.size() >= 2 && isNameNode(item.back()) && !item.back().token.rewritten) {
            const Node& before = item[item.size() - 2];
            const bool ends = before.isGroup() || before.token.kind == TokenKind::String || before.token.kind == TokenKind::Number
                              || (isNameNode(before) && !(before.token.kind == TokenKind::Word && notColumns().contains(before.token.text)))
                              || isWordNode(before, "AS") || isWordNode(before, "END");
            if (ends && before.token.kind != TokenKind::Dot) {
                item.pop_back();
                if (!item.empty() && isWordNode(item.back(), "AS")) item.pop_back();
            }
        }
    }
    return items;
}

// A select list item that is a condition: Oracle has no truth values to
// select (ORA-00923), and REGEXP_LIKE is a condition, not a function.
void checkNoCondition(const std::vector<Node>& item)
{
    static const QSet<QString> words = {"AND", "OR", "NOT", "LIKE", "BETWEEN", "IS", "IN", "EXISTS"};
    static const QSet<QString> comparisons = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
    int cases = 0;
    for (size_t i = 0; i < item.size(); ++i) {
        const Node& n = item[i];
        if (isWordNode(n, "CASE")) ++cases;
        else if (isWordNode(n, "END") && cases > 0) --cases;
        if (cases > 0 || n.token.rewritten) continue;
        if ((n.token.kind == TokenKind::Op && comparisons.contains(n.token.text)) || (n.token.kind == TokenKind::Word && words.contains(n.token.text)))
            throw DbError::ora(923, QStringLiteral("FROM keyword not found where expected"));
        if (isWordNode(n, "REGEXP_LIKE") && i + 1 < item.size() && item[i + 1].isGroup())
            throw DbError::ora(904, QStringLiteral("\"REGEXP_LIKE\": invalid identifier"));
    }
}

}  // namespace

bool isAggregateName(const QString& name) { return aggregateNames().contains(name); }

void checkQueryBlock(const std::vector<Node>& block)
{
    if (block.empty() || !isWordNode(block.front(), "SELECT")) return;
    const size_t into = findWord(block, "INTO");
    const size_t from = findWord(block, "FROM");
    if (from == block.size()) throw DbError::ora(923, QStringLiteral("FROM keyword not found where expected"));
    static const QSet<QString> fromEnds = {"WHERE", "GROUP", "ORDER", "HAVING", "CONNECT", "START", "LIMIT"};
    for (size_t i = from + 1; i + 1 < block.size(); ++i) {
        if (block[i].token.kind == TokenKind::Word && fromEnds.contains(block[i].token.text)) break;
        if (isWordNode(block[i], "AS") && (isNameNode(block[i - 1]) || block[i - 1].isGroup()) && isNameNode(block[i + 1]))
            throw DbError::ora(933, QStringLiteral("SQL command not properly ended"));
    }

    const size_t listEnd = std::min(into, from);
    size_t group = findWord(block, "GROUP", from);
    const bool grouped = group + 1 < block.size() && isWordNode(block[group + 1], "BY");
    QSet<QString> groupNames;
    if (grouped) {
        static const QSet<QString> groupEnds = {"HAVING", "ORDER", "LIMIT", "UNION", "INTERSECT", "EXCEPT", "MINUS"};
        std::vector<Node> clause;
        for (size_t i = group + 2; i < block.size() && !(block[i].token.kind == TokenKind::Word && groupEnds.contains(block[i].token.text)); ++i)
            clause.push_back(block[i]);
        namesIn(clause, groupNames);
    }
    Scan all;
    std::vector<Scan> perItem;
    for (const auto& item : selectItems(block, listEnd)) {
        checkNoCondition(item);
        Scan s;
        scan(item, s);
        all.aggregate = all.aggregate || s.aggregate;
        perItem.push_back(s);
    }
    if (!grouped && !all.aggregate) return;
    for (const Scan& s : perItem)
        for (const QString& column : s.columns) {
            if (groupNames.contains(column)) continue;
            if (!grouped) throw DbError::ora(937, QStringLiteral("not a single-group group function"));
            throw DbError::ora(979, QStringLiteral("not a GROUP BY expression"));
        }
}

}  // namespace sirol::sim
