#include "sim/query_forms.h"

#include <cmath>

#include <QSet>

#include "common/db/error.h"
#include "sim/aggregate_forms.h"
#include "sim/conversions.h"
#include "sim/dialect_time.h"
#include "sim/functions_dump.h"
#include "sim/grouping_sets.h"
#include "sim/hierarchy.h"
#include "sim/nodes.h"
#include "sim/outer_join.h"
#include "sim/partitions.h"
#include "sim/pivot.h"
#include "sim/query_checks.h"
#include "sim/row_limit.h"
#include "sim/table_clauses.h"
#include "sim/xplan.h"

namespace sirol::sim {

using db::DbError;

namespace {

bool isSetOperator(const Node& n)
{
    return isWordNode(n, "UNION") || isWordNode(n, "INTERSECT") || isWordNode(n, "EXCEPT") || isWordNode(n, "MINUS");
}

bool isComparison(const Node& n)
{
    static const QSet<QString> ops = {"=", "<>", "!=", "<", ">", "<=", ">="};
    return n.token.kind == TokenKind::Op && ops.contains(n.token.text);
}

Node rewrittenWord(const QString& sql, const Node& near)
{
    Node n = madeWord(sql, near);
    n.token.spaceBefore = near.token.spaceBefore;
    n.token.original = near.token.original;
    n.token.rewritten = true;
    return n;
}

void renameMinus(std::vector<Node>& nodes)
{
    for (Node& n : nodes)
        if (isWordNode(n, "MINUS")) n.token.text = QStringLiteral("EXCEPT");
}

// FOR UPDATE [OF ...] [NOWAIT | WAIT n | SKIP LOCKED]: every read here is consistent already.
void forUpdate(std::vector<Node>& nodes)
{
    if (findWord(nodes, "SELECT") == nodes.size()) return;
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
        if (isWordNode(nodes[i], "FOR") && isWordNode(nodes[i + 1], "UPDATE")) {
            nodes.resize(i);
            return;
        }
}

// Oracle sorts NULLs last ascending and first descending, unless told.
void nullsOrder(std::vector<Node>& nodes)
{
    static const QSet<QString> ends = {"FETCH", "OFFSET", "LIMIT", "FOR", "ROWS", "RANGE", "GROUPS"};
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
        if (!isWordNode(nodes[i], "ORDER") || !isWordNode(nodes[i + 1], "BY")) continue;
        size_t end = i + 2;
        while (end < nodes.size() && !(nodes[end].token.kind == TokenKind::Word && ends.contains(nodes[end].token.text))) ++end;
        std::vector<Node> out(nodes.begin(), nodes.begin() + static_cast<long>(i + 2));
        size_t a = i + 2;
        for (size_t k = i + 2; k <= end; ++k) {
            if (k < end && nodes[k].token.kind != TokenKind::Comma) continue;
            std::vector<Node> item(nodes.begin() + static_cast<long>(a), nodes.begin() + static_cast<long>(k));
            bool given = false;
            for (const Node& n : item) given = given || isWordNode(n, "NULLS");
            if (!item.empty() && !given) {
                const bool desc = isWordNode(item.back(), "DESC");
                item.push_back(madeWord(QStringLiteral("NULLS"), item.back()));
                item.push_back(madeWord(desc ? QStringLiteral("FIRST") : QStringLiteral("LAST"), item.back()));
            }
            out.insert(out.end(), item.begin(), item.end());
            if (k < end) out.push_back(nodes[k]);
            a = k + 1;
        }
        const size_t resume = out.size();
        out.insert(out.end(), nodes.begin() + static_cast<long>(end), nodes.end());
        nodes = std::move(out);
        i = resume;
    }
}

bool startsCondition(const Node& n)
{
    static const QSet<QString> words = {"AND", "OR", "NOT", "WHERE", "HAVING", "ON", "WHEN", "THEN", "ELSE", "SELECT", "SET", "START", "WITH"};
    return n.token.kind == TokenKind::Comma || (n.token.kind == TokenKind::Word && words.contains(n.token.text));
}

// x op ANY|SOME|ALL (subquery or list): a test over the values, each
// operand written once.
void anyAll(std::vector<Node>& nodes)
{
    for (size_t i = 1; i + 2 < nodes.size(); ++i) {
        if (!isComparison(nodes[i])) continue;
        const Node& quantifier = nodes[i + 1];
        const bool all = isWordNode(quantifier, "ALL");
        if (!all && !isWordNode(quantifier, "ANY") && !isWordNode(quantifier, "SOME")) continue;
        const Node& values = nodes[i + 2];
        if (!values.isGroup()) continue;
        size_t lo = i;
        while (lo > 0 && !startsCondition(nodes[lo - 1])) --lo;
        if (lo == i) continue;
        const Node& near = nodes[i];
        std::vector<Node> body;
        if (isSubquery(values)) {
            body = values.children;
        } else {
            body.push_back(madeWord(QStringLiteral("VALUES"), near));
            std::vector<Node> one;
            auto flush = [&] {
                if (body.size() > 1) body.push_back(madeNode(TokenKind::Comma, QStringLiteral(","), near, false));
                body.push_back(madeGroup(one, near));
                one.clear();
            };
            for (const Node& v : values.children) {
                if (v.token.kind == TokenKind::Comma) flush();
                else one.push_back(v);
            }
            flush();
        }
        const QString name = all ? QStringLiteral("ORA_ALL") : QStringLiteral("ORA_ANY");
        std::vector<Node> left(nodes.begin() + static_cast<long>(lo), nodes.begin() + static_cast<long>(i));
        std::vector<Node> test{madeGroup(left, near), nodes[i], madeWord(QStringLiteral("V"), near)};
        test[1].token.spaceBefore = true;
        std::vector<Node> sub{madeWord(QStringLiteral("WITH"), near), madeWord(name, near),
                              madeGroup({madeWord(QStringLiteral("V"), near)}, near, false), madeWord(QStringLiteral("AS"), near),
                              madeGroup(body, near), madeWord(QStringLiteral("SELECT"), near),
                              madeNode(TokenKind::Number, QStringLiteral("1"), near), madeWord(QStringLiteral("FROM"), near),
                              madeWord(name, near), madeWord(QStringLiteral("WHERE"), near)};
        if (all) {
            sub.push_back(madeGroup(test, near));
            sub.push_back(madeWord(QStringLiteral("IS"), near));
            sub.push_back(madeWord(QStringLiteral("NOT"), near));
            sub.push_back(madeNode(TokenKind::Number, QStringLiteral("1"), near));
        } else {
            appendSpaced(sub, test);
        }
        std::vector<Node> replacement;
        if (all) replacement.push_back(madeWord(QStringLiteral("NOT"), near));
        replacement.push_back(madeWord(QStringLiteral("EXISTS"), near));
        replacement.push_back(madeGroup(sub, near));
        replacement.front().token.spaceBefore = nodes[lo].token.spaceBefore;
        nodes.erase(nodes.begin() + static_cast<long>(lo), nodes.begin() + static_cast<long>(i + 3));
        nodes.insert(nodes.begin() + static_cast<long>(lo), replacement.begin(), replacement.end());
        i = lo + replacement.size() - 1;
    }
}

bool hasRownum(const std::vector<Node>& nodes)
{
    for (const Node& n : nodes) {
        if (isWordNode(n, "ROWNUM")) return true;
        if (n.isGroup() && !isSubquery(n) && hasRownum(n.children)) return true;
    }
    return false;
}

// ROWNUM in the select list and elsewhere outside WHERE: the row's number as it leaves WHERE.
void numberRows(std::vector<Node>& nodes)
{
    for (Node& n : nodes) {
        if (isWordNode(n, "ROWNUM")) n = rewrittenWord(QStringLiteral("ROW_NUMBER() OVER ()"), n);
        else if (n.isGroup() && !isSubquery(n)) numberRows(n.children);
    }
}

// ROWNUM with Oracle's meaning: numbered as rows pass WHERE, before GROUP
// BY and ORDER BY, so an upper bound keeps the first rows and a lower bound
// above 1 keeps none.
void rownum(std::vector<Node>& block)
{
    if (!hasRownum(block)) return;
    static const QSet<QString> clauseEnds = {"GROUP", "ORDER", "HAVING", "CONNECT", "START", "LIMIT", "FOR"};
    const size_t from = findWord(block, "FROM");
    const size_t where = findWord(block, "WHERE", from);
    size_t end = where + 1;
    while (end < block.size() && !(block[end].token.kind == TokenKind::Word && clauseEnds.contains(block[end].token.text))) ++end;
    std::optional<long long> limit;
    bool none = false;
    std::vector<std::vector<Node>> rest;
    if (where < block.size()) {
        std::vector<std::vector<Node>> terms(1);
        int between = 0;
        bool anyOr = false;
        for (size_t i = where + 1; i < end; ++i) {
            anyOr = anyOr || isWordNode(block[i], "OR");
            if (isWordNode(block[i], "BETWEEN")) ++between;
            if (isWordNode(block[i], "AND")) {
                if (between > 0) --between;
                else { terms.emplace_back(); continue; }
            }
            terms.back().push_back(block[i]);
        }
        if (anyOr) terms = {std::vector<Node>(block.begin() + static_cast<long>(where + 1), block.begin() + static_cast<long>(end))};
        for (auto& term : terms) {
            std::vector<Node> t = term;
            while (t.size() == 1 && t[0].isGroup() && !isSubquery(t[0])) t = std::vector<Node>(t[0].children);
            const bool leftRownum = t.size() == 3 && isWordNode(t[0], "ROWNUM") && t[2].token.kind == TokenKind::Number;
            const bool rightRownum = t.size() == 3 && isWordNode(t[2], "ROWNUM") && t[0].token.kind == TokenKind::Number;
            if ((!leftRownum && !rightRownum) || !isComparison(t[1])) {
                rest.push_back(term);
                continue;
            }
            QString op = t[1].token.text;
            if (rightRownum) op = op == u"<" ? ">" : op == u">" ? "<" : op == u"<=" ? ">=" : op == u">=" ? "<=" : op;
            const double n = (leftRownum ? t[2] : t[0]).token.text.toDouble();
            // The largest count of rows the test lets through (-1: all of them).
            long long most = -1;
            if (op == u"<=") most = static_cast<long long>(std::floor(n));
            else if (op == u"<") most = static_cast<long long>(std::ceil(n)) - 1;
            else if (op == u"=") most = n == 1 ? 1 : 0;
            else if (op == u">=") most = n <= 1 ? -1 : 0;
            else if (op == u">") most = n < 1 ? -1 : 0;
            else most = n == 1 ? 0 : (n > 1 ? static_cast<long long>(std::ceil(n)) - 1 : -1);
            if (most == 0) none = true;
            else if (most > 0) limit = limit ? std::min(*limit, most) : most;
        }
    }
    if (none) limit = 0;
    if (!limit) {
        numberRows(block);
        return;
    }
    const Node& near = block[where];
    std::vector<Node> rebuilt(block.begin(), block.begin() + static_cast<long>(where));
    auto condition = [&](std::vector<Node>& out) {
        bool first = true;
        for (const auto& term : rest) {
            out.push_back(madeWord(first ? QStringLiteral("WHERE") : QStringLiteral("AND"), near));
            appendSpaced(out, term);
            first = false;
        }
    };
    std::vector<Node> tail(block.begin() + static_cast<long>(end), block.end());
    static const QSet<QString> reshaping = {"GROUP", "ORDER", "HAVING", "DISTINCT", "UNIQUE"};
    bool plain = true;
    for (const Node& n : block) plain = plain && !(n.token.kind == TokenKind::Word && reshaping.contains(n.token.text));
    for (size_t i = 0; i + 1 < from && i + 1 < block.size(); ++i)
        if (block[i].token.kind == TokenKind::Word && isAggregateName(block[i].token.text) && block[i + 1].isGroup()) plain = false;
    const QString count = QString::number(*limit);
    if (plain) {
        condition(rebuilt);
        rebuilt.insert(rebuilt.end(), tail.begin(), tail.end());
        rebuilt.push_back(madeWord(QStringLiteral("LIMIT"), near));
        rebuilt.push_back(madeNode(TokenKind::Number, count, near));
    } else {
        // The first rows of the one table, under its own name, before grouping and sorting.
        std::vector<Node> item(block.begin() + static_cast<long>(from + 1), block.begin() + static_cast<long>(where));
        for (const Node& n : item)
            if (n.token.kind == TokenKind::Comma || isWordNode(n, "JOIN")) return;  // left to fail as unknown
        if (item.empty()) return;
        QString name = nodeName(item.back());
        if (item.size() == 3 && item[1].token.kind == TokenKind::Dot) name = nodeName(item[2]);
        std::vector<Node> inner{madeWord(QStringLiteral("SELECT"), near), madeNode(TokenKind::Op, QStringLiteral("*"), near),
                                madeWord(QStringLiteral("FROM"), near)};
        appendSpaced(inner, item);
        condition(inner);
        inner.push_back(madeWord(QStringLiteral("LIMIT"), near));
        inner.push_back(madeNode(TokenKind::Number, count, near));
        rebuilt.resize(from + 1);
        rebuilt.push_back(madeGroup(inner, near));
        rebuilt.push_back(madeNode(TokenKind::Quoted, u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"', near));
        rebuilt.insert(rebuilt.end(), tail.begin(), tail.end());
    }
    numberRows(rebuilt);
    block = std::move(rebuilt);
}

// A subquery standing for one value must return at most one row
// (ORA-01427): (WITH ORA_ONE(V) AS (subquery) SELECT ORA_SINGLE(V) FROM
// (SELECT V FROM ORA_ONE LIMIT 2)).
void singleRowSubqueries(std::vector<Node>& nodes)
{
    size_t select = nodes.size();
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (isWordNode(nodes[i], "SELECT")) select = i;
        if (isWordNode(nodes[i], "FROM")) select = nodes.size();
        if (!isSubquery(nodes[i]) || i == 0) continue;
        const Node& before = nodes[i - 1];
        const bool inList = select < i && (before.token.kind == TokenKind::Comma || isWordNode(before, "SELECT"));
        const bool operand = (before.token.kind == TokenKind::Op) || isWordNode(before, "THEN") || isWordNode(before, "ELSE")
                             || isWordNode(before, "WHEN") || isWordNode(before, "RETURN");
        if (!inList && !operand) continue;
        if (i + 1 < nodes.size() && (isWordNode(nodes[i + 1], "UNION") || isWordNode(nodes[i + 1], "MINUS")
                                     || isWordNode(nodes[i + 1], "INTERSECT") || isWordNode(nodes[i + 1], "EXCEPT")))
            continue;
        // a subquery of several columns compares as a row: the engine checks its rows itself
        const std::vector<Node>& inner = nodes[i].children;
        bool columns = false;
        for (size_t k = 1; k < inner.size() && !isWordNode(inner[k], "FROM"); ++k) columns = columns || inner[k].token.kind == TokenKind::Comma;
        if (columns) continue;
        const Node& near = nodes[i];
        auto word = [&](const char* w) { return madeWord(QLatin1String(w), near); };
        const Node v = word("V");
        std::vector<Node> rows{word("SELECT"), v, word("FROM"), word("ORA_ONE"), word("LIMIT"),
                               madeNode(TokenKind::Number, QStringLiteral("2"), near)};
        Node call = word("ORA_SINGLE");
        std::vector<Node> sub{word("WITH"), word("ORA_ONE"), madeGroup({v}, near, false), word("AS"),
                              madeGroup(nodes[i].children, near), word("SELECT"), call, madeGroup({v}, near, false),
                              word("FROM"), madeGroup(rows, near)};
        Node replacement = madeGroup(sub, near, near.token.spaceBefore);
        nodes[i] = std::move(replacement);
    }
}

// The packages whose functions SQL may call, each function as PACKAGE$NAME.
bool callablePackage(const Node& n) { return isWordNode(n, "DBMS_LOB") || isWordNode(n, "DBMS_METADATA"); }

// Calls SQLite spells otherwise: DBMS_LOB.f (...), EXTRACT (f FROM x), TRIM ([how] [set] FROM x).
// The originals stay for the column headings.
void calls(std::vector<Node>& nodes)
{
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
        // SYS.DBMS_METADATA.GET_DDL is the same call
        if (isWordNode(nodes[i], "SYS") && i + 5 < nodes.size() && nodes[i + 1].token.kind == TokenKind::Dot
            && callablePackage(nodes[i + 2]) && nodes[i + 3].token.kind == TokenKind::Dot) {
            nodes[i + 2].token.original = nodes[i].token.original + u'.' + nodes[i + 2].token.original;
            nodes[i + 2].token.spaceBefore = nodes[i].token.spaceBefore;
            nodes.erase(nodes.begin() + static_cast<long>(i), nodes.begin() + static_cast<long>(i + 2));
        }
        Node& n = nodes[i];
        if (callablePackage(n) && i + 3 < nodes.size() && nodes[i + 1].token.kind == TokenKind::Dot
            && nodes[i + 2].token.kind == TokenKind::Word && nodes[i + 3].isGroup()) {
            const QString name = nodes[i + 2].token.text;
            n = rewrittenWord(n.token.text + u'$' + name, n);
            n.token.original = n.token.original + u'.' + nodes[i + 2].token.original;
            nodes.erase(nodes.begin() + static_cast<long>(i + 1), nodes.begin() + static_cast<long>(i + 3));
            continue;
        }
        if (!nodes[i + 1].isGroup() || n.token.kind != TokenKind::Word) continue;
        if (aggregateForm(nodes, i)) continue;
        // LISTAGG (x [, sep]) WITHIN GROUP (ORDER BY k [DESC], ...) as ORA_LISTAGG (x, sep, 'ASC' | 'DESC', k, ...), a direction before each key
        if (n.token.text == u"LISTAGG" && i + 4 < nodes.size() && isWordNode(nodes[i + 2], "WITHIN") && isWordNode(nodes[i + 3], "GROUP")
            && nodes[i + 4].isGroup() && nodes[i + 4].children.size() > 2 && isWordNode(nodes[i + 4].children[0], "ORDER")) {
            const std::vector<Node> was(nodes.begin() + static_cast<long>(i), nodes.begin() + static_cast<long>(i + 5));
            std::vector<Node> args = nodes[i + 1].children;
            const Node& near = nodes[i + 1];
            bool hasSeparator = false;
            for (const Node& a : args) hasSeparator = hasSeparator || a.token.kind == TokenKind::Comma;
            auto comma = [&] { return madeNode(TokenKind::Comma, QStringLiteral(","), near, false); };
            if (!hasSeparator) {
                args.push_back(comma());
                args.push_back(madeWord(QStringLiteral("NULL"), near));
            }
            std::vector<Node> keys;
            std::vector<Node> key;
            auto flush = [&] {
                QString direction = QStringLiteral("'ASC'");
                if (!key.empty() && (isWordNode(key.back(), "ASC") || isWordNode(key.back(), "DESC"))) {
                    if (isWordNode(key.back(), "DESC")) direction = QStringLiteral("'DESC'");
                    key.pop_back();
                }
                if (key.empty()) return;
                keys.push_back(comma());
                keys.push_back(madeNode(TokenKind::String, direction, near));
                keys.push_back(comma());
                appendSpaced(keys, key);
                key.clear();
            };
            const std::vector<Node>& order = nodes[i + 4].children;
            for (size_t k = 2; k < order.size(); ++k) {
                if (order[k].token.kind == TokenKind::Comma) flush();
                else key.push_back(order[k]);
            }
            flush();
            args.insert(args.end(), keys.begin(), keys.end());
            Node call = rewrittenWord(QStringLiteral("ORA_LISTAGG"), n);
            call.token.original = headingOf(was);
            nodes[i] = call;
            nodes[i + 1].children = args;
            nodes[i + 1].token.original.clear();
            nodes.erase(nodes.begin() + static_cast<long>(i + 2), nodes.begin() + static_cast<long>(i + 5));
            continue;
        }
        std::vector<Node>& args = nodes[i + 1].children;
        const size_t from = findWord(args, "FROM");
        if (from == args.size() || isSubquery(nodes[i + 1])) continue;
        if (n.token.text == u"EXTRACT" && from == 1 && args[0].token.kind == TokenKind::Word) {
            n.token.text = QStringLiteral("ORA_EXTRACT");
            n.token.rewritten = true;
            const QString field = args[0].token.text;
            args[0] = madeNode(TokenKind::String, u'\'' + field + u'\'', args[0], false);
            args[0].token.original = field;
            args[1] = madeNode(TokenKind::Comma, QStringLiteral(","), args[1], false);
            args[1].token.original = QStringLiteral("FROM");
            if (from + 1 < args.size()) args[from + 1].token.spaceBefore = true;
        } else if (n.token.text == u"TRIM") {
            size_t k = 0;
            QString fn = QStringLiteral("TRIM");
            if (isWordNode(args[0], "LEADING")) fn = QStringLiteral("LTRIM"), k = 1;
            else if (isWordNode(args[0], "TRAILING")) fn = QStringLiteral("RTRIM"), k = 1;
            else if (isWordNode(args[0], "BOTH")) k = 1;
            std::vector<Node> set(args.begin() + static_cast<long>(k), args.begin() + static_cast<long>(from));
            std::vector<Node> source(args.begin() + static_cast<long>(from + 1), args.end());
            if (source.empty()) continue;
            if (set.empty()) set.push_back(madeNode(TokenKind::String, QStringLiteral("' '"), args[from]));
            source.front().token.spaceBefore = false;
            std::vector<Node> rebuilt = source;
            rebuilt.push_back(madeNode(TokenKind::Comma, QStringLiteral(","), args[from], false));
            appendSpaced(rebuilt, set);
            n.token.text = fn;
            n.token.rewritten = true;
            args = std::move(rebuilt);
        }
    }
}

void blockForms(std::vector<Node>& block, const Context& context)
{
    checkQueryBlock(block);
    if (auto h = hierarchicalQuery(block, context)) block = std::move(*h);
    if (auto g = groupingSets(block)) block = std::move(*g);
    if (auto j = outerJoins(block, context)) block = std::move(*j);
    rownum(block);
}

}  // namespace

std::vector<Node> queryForms(const std::vector<Node>& level, const Context& context)
{
    std::vector<Node> nodes = level;
    rowLimit(nodes, context);
    xplanCalls(nodes);
    dumpCalls(nodes, context);
    partitionReads(nodes, context);
    pivotClauses(nodes, context);
    tableClauses(nodes, context);
    renameMinus(nodes);
    calls(nodes);
    forUpdate(nodes);
    nullsOrder(nodes);
    anyAll(nodes);
    singleRowSubqueries(nodes);
    castTimeWrites(nodes, context);
    convertLiterals(nodes, context);
    exactNumbers(nodes);
    const size_t select = findWord(nodes, "SELECT");
    if (select == nodes.size()) return nodes;
    std::vector<Node> out(nodes.begin(), nodes.begin() + static_cast<long>(select));
    size_t a = select;
    for (size_t k = select; k <= nodes.size(); ++k) {
        if (k < nodes.size() && !isSetOperator(nodes[k])) continue;
        std::vector<Node> block(nodes.begin() + static_cast<long>(a), nodes.begin() + static_cast<long>(k));
        if (!block.empty() && isWordNode(block.front(), "SELECT")) blockForms(block, context);
        out.insert(out.end(), block.begin(), block.end());
        if (k < nodes.size()) out.push_back(nodes[k]);
        a = k + 1;
    }
    return out;
}

}  // namespace sirol::sim
