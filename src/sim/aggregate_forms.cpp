// Oracle's KEEP (DENSE_RANK ...), WITHIN GROUP percentiles and
// RATIO_TO_REPORT as calls of the instance's own aggregates.
#include "sim/aggregate_forms.h"

#include <QSet>

#include "common/db/error.h"
#include "sim/nodes.h"

namespace sirol::sim {

using db::DbError;

namespace {

Node comma(const Node& near) { return madeNode(TokenKind::Comma, QStringLiteral(","), near, false); }
Node text(const QString& s, const Node& near) { return madeNode(TokenKind::String, u'\'' + s + u'\'', near); }

// The keys of ORDER BY k [ASC | DESC] [NULLS FIRST | LAST], ... as
// (direction, key) pairs; the direction as 'ASC', 'DESC NULLS LAST', ...
std::vector<std::pair<QString, std::vector<Node>>> orderKeys(const std::vector<Node>& order)
{
    if (order.size() < 3 || !isWordNode(order[0], "ORDER") || !isWordNode(order[1], "BY"))
        throw DbError::ora(924, QStringLiteral("missing BY keyword"));
    std::vector<std::pair<QString, std::vector<Node>>> keys;
    std::vector<Node> key;
    auto flush = [&] {
        QString nulls;
        if (key.size() > 2 && isWordNode(key[key.size() - 2], "NULLS") && (isWordNode(key.back(), "FIRST") || isWordNode(key.back(), "LAST"))) {
            nulls = QStringLiteral(" NULLS ") + key.back().token.text;
            key.resize(key.size() - 2);
        }
        QString direction = QStringLiteral("ASC");
        if (!key.empty() && (isWordNode(key.back(), "ASC") || isWordNode(key.back(), "DESC"))) {
            direction = key.back().token.text;
            key.pop_back();
        }
        if (key.empty()) throw DbError::ora(936, QStringLiteral("missing expression"));
        keys.emplace_back(direction + nulls, key);
        key.clear();
    };
    for (size_t k = 2; k < order.size(); ++k) {
        if (order[k].token.kind == TokenKind::Comma) flush();
        else key.push_back(order[k]);
    }
    flush();
    return keys;
}

// Replaces nodes [i, end) by name (arguments), headed as the original text was.
void replaceCall(std::vector<Node>& nodes, size_t i, size_t end, const QString& name, std::vector<Node> arguments)
{
    const std::vector<Node> was(nodes.begin() + static_cast<long>(i), nodes.begin() + static_cast<long>(end));
    Node call = madeWord(name, nodes[i]);
    call.token.spaceBefore = nodes[i].token.spaceBefore;
    call.token.rewritten = true;
    call.token.original = headingOf(was);
    Node group = madeGroup(std::move(arguments), nodes[i + 1], false);
    group.token.original.clear();
    nodes[i] = std::move(call);
    nodes[i + 1] = std::move(group);
    nodes.erase(nodes.begin() + static_cast<long>(i + 2), nodes.begin() + static_cast<long>(end));
}

// f (x) KEEP (DENSE_RANK FIRST | LAST ORDER BY ...) as ORA_KEEP ('F', last, x, direction, key, ...).
bool keep(std::vector<Node>& nodes, size_t i)
{
    static const QSet<QString> functions = {"MIN", "MAX", "SUM", "AVG", "COUNT", "STDDEV", "VARIANCE"};
    if (i + 3 >= nodes.size() || !isWordNode(nodes[i + 2], "KEEP") || !nodes[i + 3].isGroup()) return false;
    const QString name = nodes[i].token.text;
    if (!functions.contains(name)) return false;
    const std::vector<Node>& rank = nodes[i + 3].children;
    if (rank.empty() || !isWordNode(rank[0], "DENSE_RANK")) throw DbError::ora(2000, QStringLiteral("missing DENSE_RANK keyword"));
    if (rank.size() < 2 || (!isWordNode(rank[1], "FIRST") && !isWordNode(rank[1], "LAST")))
        throw DbError::ora(2000, QStringLiteral("missing FIRST/LAST keyword"));
    std::vector<Node> value = nodes[i + 1].children;
    if (!value.empty() && (isWordNode(value[0], "DISTINCT") || isWordNode(value[0], "UNIQUE")))
        throw DbError::ora(30482, QStringLiteral("DISTINCT option not allowed for this function"));
    if (!value.empty() && isWordNode(value[0], "ALL")) value.erase(value.begin());
    if (value.size() == 1 && isOpNode(value[0], "*") && name == u"COUNT") value[0] = madeNode(TokenKind::Number, QStringLiteral("1"), value[0]);
    if (value.empty()) throw DbError::ora(938, QStringLiteral("not enough arguments for function"));
    const Node& near = nodes[i + 1];
    std::vector<Node> args{text(name, near), comma(near),
                           madeNode(TokenKind::Number, isWordNode(rank[1], "LAST") ? QStringLiteral("1") : QStringLiteral("0"), near), comma(near)};
    appendSpaced(args, value);
    for (auto& [direction, key] : orderKeys(std::vector<Node>(rank.begin() + 2, rank.end()))) {
        args.push_back(comma(near));
        args.push_back(text(direction, near));
        args.push_back(comma(near));
        appendSpaced(args, key);
    }
    args.front().token.spaceBefore = false;
    replaceCall(nodes, i, i + 4, QStringLiteral("ORA_KEEP"), std::move(args));
    return true;
}

// PERCENTILE_CONT | PERCENTILE_DISC (p) WITHIN GROUP (ORDER BY x [ASC | DESC]) as ORA_PERCENTILE_xxx (p, x, direction).
bool percentile(std::vector<Node>& nodes, size_t i)
{
    const QString name = nodes[i].token.text;
    if (name != u"PERCENTILE_CONT" && name != u"PERCENTILE_DISC") return false;
    if (i + 4 >= nodes.size() || !isWordNode(nodes[i + 2], "WITHIN") || !isWordNode(nodes[i + 3], "GROUP") || !nodes[i + 4].isGroup())
        throw DbError::ora(30491, QStringLiteral("missing ORDER BY clause"));
    const auto keys = orderKeys(nodes[i + 4].children);
    if (keys.size() != 1) throw DbError::ora(30493, QStringLiteral("The percentile value should be a number between 0 and 1."));
    const Node& near = nodes[i + 1];
    std::vector<Node> args = nodes[i + 1].children;
    if (args.empty()) throw DbError::ora(938, QStringLiteral("not enough arguments for function"));
    args.push_back(comma(near));
    appendSpaced(args, keys[0].second);
    args.push_back(comma(near));
    args.push_back(text(keys[0].first, near));
    replaceCall(nodes, i, i + 5, QStringLiteral("ORA_") + name, std::move(args));
    return true;
}

// RATIO_TO_REPORT (x) OVER (partition) as ORA_DIV (x, SUM (x) OVER (partition)).
bool ratioToReport(std::vector<Node>& nodes, size_t i)
{
    if (nodes[i].token.text != u"RATIO_TO_REPORT") return false;
    if (i + 3 >= nodes.size() || !isWordNode(nodes[i + 2], "OVER") || !nodes[i + 3].isGroup())
        throw DbError::ora(30484, QStringLiteral("missing window specification for this function"));
    for (const Node& n : nodes[i + 3].children)
        if (isWordNode(n, "ORDER")) throw DbError::ora(30487, QStringLiteral("ORDER BY not allowed here"));
    const Node& near = nodes[i + 1];
    const std::vector<Node> value = nodes[i + 1].children;
    std::vector<Node> args = value;
    args.push_back(comma(near));
    appendSpaced(args, {madeWord(QStringLiteral("SUM"), near), madeGroup(value, near, false), madeWord(QStringLiteral("OVER"), near),
                        nodes[i + 3]});
    replaceCall(nodes, i, i + 4, QStringLiteral("ORA_DIV"), std::move(args));
    return true;
}

// RANK | DENSE_RANK | PERCENT_RANK | CUME_DIST (v, ...) WITHIN GROUP (ORDER BY k, ...):
// where a row of the values would rank among the group's keys, as
// ORA_HYPOTHETICAL ('RANK', direction, v, k, ...), one direction, value and key each.
bool hypothetical(std::vector<Node>& nodes, size_t i)
{
    static const QSet<QString> functions = {"RANK", "DENSE_RANK", "PERCENT_RANK", "CUME_DIST"};
    const QString name = nodes[i].token.text;
    if (!functions.contains(name) || i + 4 >= nodes.size() || !isWordNode(nodes[i + 2], "WITHIN") || !isWordNode(nodes[i + 3], "GROUP")
        || !nodes[i + 4].isGroup())
        return false;
    std::vector<std::vector<Node>> values(1);
    for (const Node& n : nodes[i + 1].children) {
        if (n.token.kind == TokenKind::Comma) values.emplace_back();
        else values.back().push_back(n);
    }
    const auto keys = orderKeys(nodes[i + 4].children);
    if (values.size() != keys.size() || values.front().empty()) throw DbError::ora(909, QStringLiteral("invalid number of arguments"));
    const Node& near = nodes[i + 1];
    std::vector<Node> args{text(name, near)};
    for (size_t k = 0; k < keys.size(); ++k) {
        args.push_back(comma(near));
        args.push_back(text(keys[k].first, near));
        args.push_back(comma(near));
        appendSpaced(args, values[k]);
        args.push_back(comma(near));
        appendSpaced(args, keys[k].second);
    }
    args.front().token.spaceBefore = false;
    replaceCall(nodes, i, i + 5, QStringLiteral("ORA_HYPOTHETICAL"), std::move(args));
    return true;
}

}  // namespace

bool aggregateForm(std::vector<Node>& nodes, size_t i)
{
    if (i + 1 >= nodes.size() || nodes[i].token.kind != TokenKind::Word || !nodes[i + 1].isGroup()) return false;
    return keep(nodes, i) || percentile(nodes, i) || ratioToReport(nodes, i) || hypothetical(nodes, i);
}

}  // namespace sirol::sim
