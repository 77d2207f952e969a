#include "sim/hierarchy.h"

#include <QSet>

#include "common/db/error.h"
#include "sim/nodes.h"

namespace sirol::sim {

using db::DbError;

namespace {

bool isKeywordName(const Node& n)
{
    static const QSet<QString> words = {"AND", "OR", "NOT", "NULL", "IS", "IN", "LIKE", "BETWEEN", "ESCAPE", "EXISTS", "CASE", "WHEN",
                                        "THEN", "ELSE", "END", "TRUE", "FALSE", "PRIOR", "LEVEL", "USER", "ROWNUM", "ANY", "ALL",
                                        "SOME", "DATE", "ASC", "DESC", "NULLS", "FIRST", "LAST", "AS", "DISTINCT"};
    return n.token.kind == TokenKind::Word && (words.contains(n.token.text) || n.token.rewritten);
}

struct Parts {
    std::vector<Node> list, item, where, start, connect, siblings, tail;
    bool nocycle = false;
};

// Column references rewritten for the recursive step: PRIOR ones to the
// parent row (ORA_P), the others to the child row under the item's name;
// LEVEL is the child's level.
void qualify(std::vector<Node>& nodes, const QString& name, bool recursive, QStringList* priorKeys)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        Node& n = nodes[i];
        if (n.isGroup()) {
            if (!isSubquery(n)) qualify(n.children, name, recursive, priorKeys);
            continue;
        }
        if (isWordNode(n, "LEVEL")) {
            n = madeNode(TokenKind::Word, recursive ? QStringLiteral("(ORA_P.ORA_LEVEL + 1)") : QStringLiteral("1"), n, n.token.spaceBefore);
            continue;
        }
        const bool prior = isWordNode(n, "PRIOR");
        size_t at = prior ? i + 1 : i;
        if (at >= nodes.size()) continue;
        if (prior) {
            nodes.erase(nodes.begin() + static_cast<long>(i));
            at = i;
            if (nodes[at].isGroup()) {
                if (priorKeys) *priorKeys << nodesText(nodes[at].children);
                std::vector<Node> inner = nodes[at].children;
                qualify(inner, recursive ? QStringLiteral("ORA_P") : name, recursive, nullptr);
                nodes[at].children = inner;
                continue;
            }
        }
        Node& ref = nodes[at];
        if (!isNameNode(ref) || isKeywordName(ref) || (at > 0 && nodes[at - 1].token.kind == TokenKind::Dot)) continue;
        if (at + 1 < nodes.size() && nodes[at + 1].isGroup()) continue;  // a function
        const bool qualified = at + 2 < nodes.size() && nodes[at + 1].token.kind == TokenKind::Dot;
        const QString column = qualified ? nodes[at + 2].token.text : ref.token.text;
        if (priorKeys && prior) *priorKeys << (qualified ? QString(column) : ref.token.text);
        const QString owner = prior && recursive ? QStringLiteral("ORA_P") : name;
        if (qualified) {
            ref.token.text = owner;
            i = at + 2;
        } else {
            ref.token.text = owner + u'.' + ref.token.text;
            i = at;
        }
    }
}

QString qualified(std::vector<Node> nodes, const QString& name, bool recursive)
{
    qualify(nodes, name, recursive, nullptr);
    return nodesText(nodes);
}

Node column(const QString& sql, const std::vector<Node>& was)
{
    Node n = madeNode(TokenKind::Word, sql, was.front(), was.front().token.spaceBefore);
    n.token.rewritten = true;
    n.token.original = headingOf(was);
    return n;
}

}  // namespace

std::optional<std::vector<Node>> hierarchicalQuery(const std::vector<Node>& block, const Context& context)
{
    size_t connect = block.size();
    for (size_t i = 0; i + 1 < block.size(); ++i)
        if (isWordNode(block[i], "CONNECT") && isWordNode(block[i + 1], "BY")) connect = i;
    if (connect == block.size()) return std::nullopt;

    // The clauses by where they start.
    Parts p;
    const size_t from = findWord(block, "FROM");
    if (from == block.size()) return std::nullopt;
    p.list.assign(block.begin() + 1, block.begin() + static_cast<long>(from));
    std::vector<Node>* into = &p.item;
    for (size_t i = from + 1; i < block.size(); ++i) {
        const Node& n = block[i];
        auto next = [&](size_t k) { return i + k < block.size() ? &block[i + k] : nullptr; };
        if (isWordNode(n, "WHERE")) { into = &p.where; continue; }
        if (isWordNode(n, "START") && next(1) && isWordNode(*next(1), "WITH")) { into = &p.start; ++i; continue; }
        if (isWordNode(n, "CONNECT") && next(1) && isWordNode(*next(1), "BY")) {
            into = &p.connect;
            ++i;
            if (next(1) && isWordNode(*next(1), "NOCYCLE")) { p.nocycle = true; ++i; }
            continue;
        }
        if (isWordNode(n, "ORDER") && next(2) && isWordNode(*next(1), "SIBLINGS") && isWordNode(*next(2), "BY")) {
            into = &p.siblings;
            i += 2;
            continue;
        }
        if (isWordNode(n, "GROUP") || isWordNode(n, "ORDER") || isWordNode(n, "HAVING") || isWordNode(n, "LIMIT")) into = &p.tail;
        into->push_back(n);
    }
    if (p.connect.empty()) throw DbError::ora(936, QStringLiteral("missing expression"));
    for (const Node& n : p.item)
        if (n.token.kind == TokenKind::Comma || isWordNode(n, "JOIN"))
            throw DbError::ora(3001, QStringLiteral("unimplemented feature"));  // joins under CONNECT BY
    if (p.item.empty()) return std::nullopt;

    // The item's name and source: "[owner.]table [alias]" or "(subquery) alias".
    std::vector<Node> source = p.item;
    QString name;
    QString owner, table;
    if (p.item.size() >= 2 && isNameNode(p.item.back()) && p.item[p.item.size() - 2].token.kind != TokenKind::Dot) {
        name = p.item.back().token.text;
        source.pop_back();
    }
    if (source.size() == 1 && isNameNode(source[0])) table = nodeName(source[0]);
    if (source.size() == 3 && source[1].token.kind == TokenKind::Dot) {
        owner = nodeName(source[0]);
        table = nodeName(source[2]);
    }
    if (owner == u"MAIN") owner.clear();
    if (name.isEmpty()) {
        if (table.isEmpty()) return std::nullopt;
        name = source.back().token.text;
    }
    const QString sourceText = nodesText(source);
    const QString itemText = sourceText + u' ' + name;

    // What the select list, WHERE and the rest ask of the hierarchy.
    QStringList baseColumns, stepColumns;
    int paths = 0, roots = 0;
    bool leaf = false;
    std::function<void(std::vector<Node>&)> pseudo = [&](std::vector<Node>& nodes) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            Node& n = nodes[i];
            if (n.isGroup()) {
                if (!isSubquery(n)) pseudo(n.children);
                continue;
            }
            if (isWordNode(n, "LEVEL")) {
                n = column(QStringLiteral("ORA_LEVEL"), {n});
            } else if (isWordNode(n, "CONNECT_BY_ISLEAF")) {
                leaf = true;
                n = column(QStringLiteral("ORA_LEAF"), {n});
            } else if (isWordNode(n, "SYS_CONNECT_BY_PATH") && i + 1 < nodes.size() && nodes[i + 1].isGroup()) {
                const std::vector<Node>& args = nodes[i + 1].children;
                size_t comma = 0;
                while (comma < args.size() && args[comma].token.kind != TokenKind::Comma) ++comma;
                if (comma + 1 >= args.size()) throw DbError::ora(909, QStringLiteral("invalid number of arguments"));
                const std::vector<Node> value(args.begin(), args.begin() + static_cast<long>(comma));
                const std::vector<Node> separator(args.begin() + static_cast<long>(comma + 1), args.end());
                const QString path = QStringLiteral("ORA_PATH%1").arg(++paths);
                baseColumns << QStringLiteral("(%1) || (%2) AS %3").arg(nodesText(separator), qualified(value, name, false), path);
                stepColumns << QStringLiteral("ORA_P.%1 || (%2) || (%3)").arg(path, nodesText(separator), qualified(value, name, true));
                n = column(path, {nodes[i], nodes[i + 1]});
                nodes.erase(nodes.begin() + static_cast<long>(i + 1));
            } else if (isWordNode(n, "CONNECT_BY_ROOT") && i + 1 < nodes.size()) {
                size_t end = i + 2;
                if (end < nodes.size() && nodes[end - 1].token.kind != TokenKind::LParen && nodes[end].token.kind == TokenKind::Dot) end += 2;
                const std::vector<Node> value(nodes.begin() + static_cast<long>(i + 1), nodes.begin() + static_cast<long>(end));
                const QString root = QStringLiteral("ORA_ROOT%1").arg(++roots);
                baseColumns << QStringLiteral("(%1) AS %2").arg(qualified(value, name, false), root);
                stepColumns << QStringLiteral("ORA_P.%1").arg(root);
                std::vector<Node> was(nodes.begin() + static_cast<long>(i), nodes.begin() + static_cast<long>(end));
                n = column(root, was);
                nodes.erase(nodes.begin() + static_cast<long>(i + 1), nodes.begin() + static_cast<long>(end));
            }
        }
    };
    pseudo(p.list);
    pseudo(p.where);
    pseudo(p.tail);

    // Depth first, siblings in the order asked for.
    QStringList order{QStringLiteral("ORA_LEVEL DESC")};
    std::vector<std::vector<Node>> siblingItems(1);
    for (const Node& n : p.siblings) {
        if (n.token.kind == TokenKind::Comma) siblingItems.emplace_back();
        else siblingItems.back().push_back(n);
    }
    int siblings = 0;
    for (auto& item : siblingItems) {
        if (item.empty()) continue;
        QString direction = QStringLiteral("ASC");
        QString nulls;
        while (item.size() > 1 && item.back().token.kind == TokenKind::Word
               && (item.back().token.text == u"ASC" || item.back().token.text == u"DESC" || item.back().token.text == u"FIRST"
                   || item.back().token.text == u"LAST" || item.back().token.text == u"NULLS")) {
            const QString w = item.back().token.text;
            if (w == u"ASC" || w == u"DESC") direction = w;
            else if (w != u"NULLS") nulls = w;
            item.pop_back();
        }
        if (nulls.isEmpty()) nulls = direction == u"DESC" ? QStringLiteral("FIRST") : QStringLiteral("LAST");
        const QString key = QStringLiteral("ORA_SIB%1").arg(++siblings);
        baseColumns << QStringLiteral("(%1) AS %2").arg(qualified(item, name, false), key);
        stepColumns << QStringLiteral("(%1)").arg(qualified(item, name, true));
        order << QStringLiteral("%1 %2 NULLS %3").arg(key, direction, nulls);
    }

    // The parent's key that PRIOR names: a row met again on its own path is a loop.
    std::vector<Node> step = p.connect;
    QStringList priorKeys;
    qualify(step, name, true, &priorKeys);
    QString loopCheck;
    if (!priorKeys.isEmpty()) {
        QStringList baseKey, stepKey;
        for (const QString& k : priorKeys) {
            std::vector<Node> keyNodes = nest(tokenize(k));
            baseKey << qualified(keyNodes, name, false);
            stepKey << qualified(keyNodes, name, false);
        }
        baseColumns << QStringLiteral("ORA_ROWKEY(%1) AS ORA_IDS").arg(baseKey.join(QStringLiteral(", ")));
        stepColumns << QStringLiteral("ORA_P.ORA_IDS || ORA_ROWKEY(%1)").arg(stepKey.join(QStringLiteral(", ")));
        loopCheck = QStringLiteral(" AND ORA_NOLOOP(ORA_P.ORA_IDS, ORA_ROWKEY(%1), %2)").arg(stepKey.join(QStringLiteral(", ")),
                                                                                           p.nocycle ? QStringLiteral("1") : QStringLiteral("0"));
    }

    QString base = QStringLiteral("SELECT %1.*, 1 AS ORA_LEVEL").arg(name);
    for (const QString& c : baseColumns) base += QStringLiteral(", ") + c;
    base += QStringLiteral(" FROM ") + itemText;
    if (!p.start.empty()) base += QStringLiteral(" WHERE ") + qualified(p.start, name, false);
    QString recursive = QStringLiteral("SELECT %1.*, ORA_P.ORA_LEVEL + 1").arg(name);
    for (const QString& c : stepColumns) recursive += QStringLiteral(", ") + c;
    recursive += QStringLiteral(" FROM ORA_TREE ORA_P JOIN %1 ON (%2)%3").arg(itemText, nodesText(step), loopCheck);
    QString leafColumn;
    if (leaf) {
        // a leaf has no row that the connect condition makes its child
        std::vector<Node> probe = p.connect;
        qualify(probe, QStringLiteral("ORA_C"), true, nullptr);
        const QString test = nodesText(probe).replace(QStringLiteral("ORA_P."), QStringLiteral("ORA_TREE."));
        leafColumn = QStringLiteral(", CASE WHEN EXISTS (SELECT 1 FROM %1 ORA_C WHERE %2) THEN 0 ELSE 1 END AS ORA_LEAF").arg(sourceText, test);
    }
    const QString cte = QStringLiteral("WITH RECURSIVE ORA_TREE AS (%1 UNION ALL %2 ORDER BY %3) SELECT ORA_TREE.*%4 FROM ORA_TREE")
                            .arg(base, recursive, order.join(QStringLiteral(", ")), leafColumn);

    // SELECT * shows the item's own columns, not the hierarchy's.
    std::vector<Node> list = p.list;
    const bool star = list.size() == 1 && isOpNode(list[0], "*");
    if (star && context.columns && !table.isEmpty()) {
        QStringList names;
        for (const ColumnType& c : context.columns(owner, table)) names << u'"' + c.name + u'"';
        if (!names.isEmpty()) list = nest(tokenize(names.join(QStringLiteral(", "))));
        if (!list.empty()) list.front().token.spaceBefore = true;
    }

    std::vector<Node> out{block.front()};
    out.insert(out.end(), list.begin(), list.end());
    out.push_back(block[from]);
    out.push_back(madeGroup(nest(tokenize(cte)), block[from]));
    out.push_back(madeNode(TokenKind::Word, name, block[from]));
    if (!p.where.empty()) {
        out.push_back(madeWord(QStringLiteral("WHERE"), block[from]));
        appendSpaced(out, p.where);
    }
    if (!p.tail.empty()) appendSpaced(out, p.tail);
    return out;
}

}  // namespace sirol::sim
