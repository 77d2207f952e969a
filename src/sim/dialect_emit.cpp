// The emitter of the Oracle-dialect layer: nested tokens out as SQLite text.
#include "sim/dialect_emit.h"

#include <optional>

#include <QRegularExpression>
#include <QSet>

#include "common/db/error.h"

namespace sirol::sim {

using db::DbError;

namespace {

// Words that end an operand of || at the level they stand on.
const QSet<QString>& boundaryWords()
{
    static const QSet<QString> words = {
        "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "AS", "ON", "JOIN", "INNER", "LEFT", "RIGHT",
        "FULL", "OUTER", "CROSS", "NATURAL", "USING", "GROUP", "ORDER", "BY", "HAVING", "UNION",
        "ALL", "INTERSECT", "MINUS", "EXCEPT", "DISTINCT", "UNIQUE", "IN", "IS", "LIKE", "BETWEEN",
        "ESCAPE", "CASE", "WHEN", "THEN", "ELSE", "END", "INTO", "VALUES", "SET", "UPDATE",
        "DELETE", "INSERT", "CREATE", "TABLE", "VIEW", "INDEX", "DROP", "ALTER", "ASC", "DESC",
        "NULLS", "FIRST", "LAST", "WITH", "EXISTS", "ANY", "SOME", "PRIOR", "CONNECT", "START",
        "COLLATE", "FOR", "OVER", "PARTITION", "DEFAULT", "CONSTRAINT", "PRIMARY", "KEY",
        "REFERENCES", "CHECK", "RECURSIVE", "LIMIT", "OFFSET",
    };
    return words;
}

const QSet<QString>& comparisonOps()
{
    static const QSet<QString> ops = {"=", "<>", "!=", "<", ">", "<=", ">=", "^="};
    return ops;
}

bool isWord(const Node& n, const char* w) { return n.token.kind == TokenKind::Word && n.token.text == QLatin1String(w); }
bool isKeyword(const Node& n) { return n.token.kind == TokenKind::Word && boundaryWords().contains(n.token.text); }

bool isBoundary(const Node& n)
{
    switch (n.token.kind) {
    case TokenKind::Comma:
    case TokenKind::Semicolon: return true;
    case TokenKind::Op: return comparisonOps().contains(n.token.text);
    case TokenKind::Word: return boundaryWords().contains(n.token.text);
    default: return false;
    }
}

bool endsOperand(const Node& n)
{
    switch (n.token.kind) {
    case TokenKind::Word: return !isKeyword(n);
    case TokenKind::Quoted:
    case TokenKind::String:
    case TokenKind::Number:
    case TokenKind::Param:
    case TokenKind::Bind:
    case TokenKind::LParen: return true;
    default: return false;
    }
}

bool startsOperand(const Node& n)
{
    return n.token.kind != TokenKind::LParen && endsOperand(n);
}

class Emitter {
public:
    QString level(const std::vector<Node>& given) const
    {
        const std::optional<std::vector<Node>> joined = outerJoin(given);
        const std::vector<Node>& in = joined ? *joined : given;
        QString limit;
        const std::optional<std::vector<Node>> limited = rownumLimit(in, limit);
        return levelOf(limited ? *limited : in) + limit;
    }

private:
    static bool isOuterMark(const Node& n)
    {
        return n.isGroup() && n.children.size() == 1 && n.children[0].token.kind == TokenKind::Op && n.children[0].token.text == u"+";
    }

    static Node word(const QString& w, const Node& near)
    {
        Node n;
        n.token = near.token;
        n.token.kind = TokenKind::Word;
        n.token.text = w;
        n.token.original = w;
        n.token.spaceBefore = true;
        n.token.rewritten = false;
        return n;
    }

    // Oracle's (+) in its simple form: two tables in FROM, the marks all on
    // columns of one of them. That table becomes the LEFT JOIN side, the
    // marked terms its ON condition.
    static std::optional<std::vector<Node>> outerJoin(const std::vector<Node>& nodes)
    {
        static const QSet<QString> clauseEnds = {"GROUP", "ORDER", "HAVING", "UNION", "INTERSECT", "MINUS", "EXCEPT", "CONNECT", "START"};
        size_t from = nodes.size(), where = nodes.size(), end = nodes.size();
        int selects = 0;
        bool marked = false;
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (isOuterMark(nodes[i])) marked = true;
            if (nodes[i].token.kind != TokenKind::Word) continue;
            const QString& w = nodes[i].token.text;
            selects += w == u"SELECT";
            if (w == u"FROM" && from == nodes.size()) from = i;
            if (w == u"WHERE" && where == nodes.size()) where = i;
            if (where < nodes.size() && end == nodes.size() && clauseEnds.contains(w)) end = i;
        }
        if (!marked || selects != 1 || from >= where || where >= end) return std::nullopt;
        std::vector<std::vector<Node>> items(1);
        for (size_t i = from + 1; i < where; ++i) {
            if (nodes[i].token.kind == TokenKind::Comma) items.emplace_back();
            else items.back().push_back(nodes[i]);
        }
        if (items.size() != 2 || items[0].empty() || items[1].empty()) return std::nullopt;
        auto nameOf = [](const std::vector<Node>& item) {
            const Node& last = item.back();
            return last.token.kind == TokenKind::Quoted ? last.token.text.mid(1, last.token.text.size() - 2).toUpper() : last.token.text;
        };
        // WHERE terms split at top-level AND, keeping BETWEEN x AND y whole
        std::vector<std::vector<Node>> terms(1);
        int between = 0;
        for (size_t i = where + 1; i < end; ++i) {
            if (isWord(nodes[i], "OR")) return std::nullopt;
            if (isWord(nodes[i], "BETWEEN")) ++between;
            if (isWord(nodes[i], "AND")) {
                if (between > 0) --between;
                else { terms.emplace_back(); continue; }
            }
            terms.back().push_back(nodes[i]);
        }
        int side = -1;
        std::vector<std::vector<Node>> on, rest;
        for (auto& term : terms) {
            bool has = false;
            std::vector<Node> clean;
            for (size_t k = 0; k < term.size(); ++k) {
                if (!isOuterMark(term[k])) { clean.push_back(term[k]); continue; }
                has = true;
                if (k < 3 || term[k - 2].token.kind != TokenKind::Dot) return std::nullopt;
                const Node& q = term[k - 3];
                const QString qual = q.token.kind == TokenKind::Quoted ? q.token.text.mid(1, q.token.text.size() - 2).toUpper() : q.token.text;
                const int s = qual == nameOf(items[0]) ? 0 : qual == nameOf(items[1]) ? 1 : -1;
                if (s < 0 || (side >= 0 && side != s)) return std::nullopt;
                side = s;
            }
            (has ? on : rest).push_back(clean);
        }
        if (side < 0 || on.empty()) return std::nullopt;
        std::vector<Node> out(nodes.begin(), nodes.begin() + static_cast<long>(from + 1));
        auto append = [&](std::vector<Node> part) {
            if (!part.empty()) part.front().token.spaceBefore = true;
            out.insert(out.end(), part.begin(), part.end());
        };
        append(items[1 - side]);
        out.push_back(word(QStringLiteral("LEFT"), nodes[from]));
        out.push_back(word(QStringLiteral("JOIN"), nodes[from]));
        append(items[side]);
        out.push_back(word(QStringLiteral("ON"), nodes[from]));
        for (size_t k = 0; k < on.size(); ++k) {
            if (k) out.push_back(word(QStringLiteral("AND"), nodes[where]));
            append(on[k]);
        }
        if (!rest.empty() && !(rest.size() == 1 && rest[0].empty())) {
            out.push_back(word(QStringLiteral("WHERE"), nodes[where]));
            for (size_t k = 0; k < rest.size(); ++k) {
                if (k) out.push_back(word(QStringLiteral("AND"), nodes[where]));
                append(rest[k]);
            }
        }
        out.insert(out.end(), nodes.begin() + static_cast<long>(end), nodes.end());
        return out;
    }

    // Oracle's "WHERE ROWNUM <= n" as SQLite's LIMIT, where both mean the
    // same: one plain SELECT without grouping, ordering, DISTINCT or
    // aggregates, the ROWNUM test a top-level AND term.
    static std::optional<std::vector<Node>> rownumLimit(const std::vector<Node>& nodes, QString& limit)
    {
        static const QSet<QString> blockers = {"UNION", "INTERSECT", "MINUS", "EXCEPT", "ORDER", "GROUP", "HAVING",
                                               "DISTINCT", "UNIQUE", "OR", "CONNECT"};
        static const QSet<QString> aggregates = {"COUNT", "SUM", "AVG", "MIN", "MAX"};
        static const QRegularExpression integer(QStringLiteral("^\\d+$"));
        int selects = 0;
        bool where = false;
        size_t at = nodes.size();
        for (size_t i = 0; i < nodes.size(); ++i) {
            const Token& t = nodes[i].token;
            if (t.kind != TokenKind::Word) continue;
            if (blockers.contains(t.text)) return std::nullopt;
            if (aggregates.contains(t.text) && i + 1 < nodes.size() && nodes[i + 1].isGroup()) return std::nullopt;
            selects += t.text == u"SELECT";
            where = where || t.text == u"WHERE";
            if (t.text == u"ROWNUM" && where && i > 0 && (isWord(nodes[i - 1], "WHERE") || isWord(nodes[i - 1], "AND"))
                && i + 2 < nodes.size() && nodes[i + 1].token.kind == TokenKind::Op
                && (nodes[i + 1].token.text == u"<=" || nodes[i + 1].token.text == u"<" || nodes[i + 1].token.text == u"=")
                && integer.match(nodes[i + 2].token.text).hasMatch() && nodes[i + 2].token.kind == TokenKind::Number
                && (i + 3 == nodes.size() || isWord(nodes[i + 3], "AND")))
                at = i;
        }
        if (selects != 1 || at == nodes.size()) return std::nullopt;
        const QString& op = nodes[at + 1].token.text;
        const long long n = nodes[at + 2].token.text.toLongLong();
        const long long rows = op == u"<=" ? n : op == u"<" ? std::max(0LL, n - 1) : (n == 1 ? 1 : 0);
        std::vector<Node> out(nodes.begin(), nodes.begin() + static_cast<long>(at));
        Node one = nodes[at];
        one.token.kind = TokenKind::Number;
        one.token.text = QStringLiteral("1");
        out.push_back(one);
        out.insert(out.end(), nodes.begin() + static_cast<long>(at + 3), nodes.end());
        limit = QStringLiteral(" LIMIT %1").arg(rows);
        return out;
    }

    QString levelOf(const std::vector<Node>& nodes) const
    {
        QString out;
        const size_t n = nodes.size();
        size_t i = 0;
        while (i < n) {
            if (!isWord(nodes[i], "SELECT")) {
                size_t j = i + 1;
                while (j < n && !isWord(nodes[j], "SELECT")) ++j;
                out += range(nodes, i, j);
                i = j;
                continue;
            }
            out += piece(nodes[i]);
            ++i;
            while (i < n && (isWord(nodes[i], "DISTINCT") || isWord(nodes[i], "ALL") || isWord(nodes[i], "UNIQUE")))
                out += piece(nodes[i++]);
            size_t end = i;
            while (end < n && !endsSelectList(nodes[end])) ++end;
            size_t a = i;
            for (size_t k = i; k <= end; ++k) {
                if (k < end && nodes[k].token.kind != TokenKind::Comma) continue;
                out += range(nodes, a, k) + alias(nodes, a, k);
                if (k < end) out += piece(nodes[k]);
                a = k + 1;
            }
            i = end;
        }
        return out;
    }

    static bool endsSelectList(const Node& n)
    {
        static const QSet<QString> words = {"FROM", "INTO", "WHERE", "GROUP", "ORDER", "HAVING",
                                            "UNION", "INTERSECT", "MINUS", "EXCEPT"};
        return n.token.kind == TokenKind::Word && words.contains(n.token.text);
    }

    QString piece(const Node& n) const
    {
        const QString lead = n.token.spaceBefore ? QStringLiteral(" ") : QString();
        if (n.isGroup()) return lead + u'(' + level(n.children) + u')';
        return lead + n.token.text;
    }

    QString plain(const std::vector<Node>& nodes, size_t a, size_t b) const
    {
        QString out;
        for (size_t i = a; i < b; ++i) out += piece(nodes[i]);
        return out;
    }

    // Emits nodes [a, b) of one level, turning each chain of || into
    // ORA_CONCAT calls with Oracle's precedence (|| binds like + and -).
    QString range(const std::vector<Node>& nodes, size_t a, size_t b) const
    {
        QString out;
        size_t i = a;
        while (i < b) {
            if (isBoundary(nodes[i])) { out += piece(nodes[i++]); continue; }
            size_t j = i + 1;
            while (j < b && !isBoundary(nodes[j]) && !(startsOperand(nodes[j]) && endsOperand(nodes[j - 1]))) ++j;
            out += segment(nodes, i, j);
            i = j;
        }
        return out;
    }

    // Positions of the binary operators among ops in [a, b) of one level.
    static std::vector<size_t> binaryOps(const std::vector<Node>& nodes, size_t a, size_t b,
                                         std::initializer_list<const char16_t*> ops)
    {
        std::vector<size_t> out;
        for (size_t k = a + 1; k < b; ++k) {
            const Token& t = nodes[k].token;
            if (t.kind != TokenKind::Op || !endsOperand(nodes[k - 1])) continue;  // a sign, not an operator
            for (const char16_t* op : ops)
                if (t.text == QStringView(op)) out.push_back(k);
        }
        return out;
    }

    static QString lead(const Node& n) { return n.token.spaceBefore ? QStringLiteral(" ") : QString(); }

    // An additive-level chain: || becomes ORA_CONCAT, keeping Oracle's
    // precedence (|| binds like + and -, below * and /).
    QString segment(const std::vector<Node>& nodes, size_t a, size_t b) const
    {
        const std::vector<size_t> ops = binaryOps(nodes, a, b, {u"||", u"+", u"-"});
        size_t concats = 0;
        for (size_t k : ops) concats += nodes[k].token.text == u"||";
        size_t allConcats = 0;
        for (size_t k = a; k < b; ++k) allConcats += nodes[k].token.text == u"||" && nodes[k].token.kind == TokenKind::Op;
        if (concats != allConcats) return plain(nodes, a, b);  // a || without left operand: leave it to SQLite
        std::vector<size_t> bounds{a};
        for (size_t k : ops) bounds.push_back(k);
        bounds.push_back(b);
        auto operand = [&](size_t x) { return term(nodes, x == 0 ? a : bounds[x] + 1, bounds[x + 1]); };
        if (concats == 0) {
            QString out = operand(0);
            for (size_t x = 1; x + 1 < bounds.size(); ++x) out += piece(nodes[bounds[x]]) + operand(x);
            return out;
        }
        QString cur = operand(0).trimmed();
        for (size_t x = 1; x + 1 < bounds.size(); ++x) {
            const QString& op = nodes[bounds[x]].token.text;
            const QString next = operand(x).trimmed();
            cur = op == u"||" ? QStringLiteral("ORA_CONCAT(%1, %2)").arg(cur, next) : QStringLiteral("%1 %2 %3").arg(cur, op, next);
        }
        return lead(nodes[a]) + cur;
    }

    // A multiplicative-level chain: / becomes ORA_DIV, which divides as
    // Oracle does (7/2 is 3.5) and refuses a zero divisor.
    QString term(const std::vector<Node>& nodes, size_t a, size_t b) const
    {
        if (a >= b) return {};
        const std::vector<size_t> ops = binaryOps(nodes, a, b, {u"*", u"/"});
        bool divides = false;
        for (size_t k : ops) divides = divides || nodes[k].token.text == u"/";
        if (!divides) return plain(nodes, a, b);
        QString cur = plain(nodes, a, ops.front()).trimmed();
        for (size_t x = 0; x < ops.size(); ++x) {
            const size_t end = x + 1 < ops.size() ? ops[x + 1] : b;
            const QString next = plain(nodes, ops[x] + 1, end).trimmed();
            cur = nodes[ops[x]].token.text == u"/" ? QStringLiteral("ORA_DIV(%1, %2)").arg(cur, next)
                                                   : QStringLiteral("%1 * %2").arg(cur, next);
        }
        return lead(nodes[a]) + cur;
    }

    static QString heading(const std::vector<Node>& nodes, size_t a, size_t b)
    {
        QString out;
        for (size_t i = a; i < b; ++i) {
            const Node& n = nodes[i];
            out += n.isGroup() ? u'(' + heading(n.children, 0, n.children.size()) + u')'
                               : n.token.original.toUpper();
        }
        return out;
    }

    static bool isPlainName(const Node& n)
    {
        if (n.token.kind == TokenKind::Quoted) return true;
        return n.token.kind == TokenKind::Word && !isKeyword(n) && !n.token.rewritten;
    }

    // Oracle names an unaliased expression column by its text, upper-cased
    // and without blanks; SQLite would name it by the rewritten text.
    static QString alias(const std::vector<Node>& nodes, size_t a, size_t b)
    {
        if (b <= a) return {};
        const Node& last = nodes[b - 1];
        const bool star = last.token.kind == TokenKind::Op && last.token.text == u"*";
        bool column = true;
        for (size_t i = a; i < b && column; ++i) {
            const bool namePlace = (i - a) % 2 == 0;
            column = namePlace ? (isPlainName(nodes[i]) || (star && i + 1 == b))
                               : nodes[i].token.kind == TokenKind::Dot;
        }
        if (column && (b - a) % 2 == 1) return {};
        if (b - a >= 2 && (last.token.kind == TokenKind::Quoted || (last.token.kind == TokenKind::Word && !isKeyword(last)))) {
            const Node& before = nodes[b - 2];
            if (isWord(before, "AS") || endsOperand(before)) return {};
        }
        QString name = heading(nodes, a, b);
        name.replace(u'"', QStringLiteral("\"\""));
        return QStringLiteral(" AS \"%1\"").arg(name);
    }
};

}  // namespace

QString emitLevel(const std::vector<Node>& nodes) { return Emitter().level(nodes); }

}  // namespace sirol::sim
