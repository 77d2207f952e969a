// The emitter of the Oracle-dialect layer: nested tokens out as SQLite text.
#include "sim/dialect_emit.h"

#include <optional>

#include <QRegularExpression>
#include <QSet>

#include "common/db/error.h"
#include "sim/nodes.h"
#include "sim/query_forms.h"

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
    explicit Emitter(const Context& context) : context_(context) {}

    QString level(const std::vector<Node>& given) const { return levelOf(queryForms(given, context_)); }

private:
    const Context& context_;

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

    // Index after the END that closes the CASE at nodes[i], or b when none does.
    static size_t caseEnd(const std::vector<Node>& nodes, size_t i, size_t b)
    {
        int depth = 0;
        for (size_t k = i; k < b; ++k) {
            if (isWord(nodes[k], "CASE")) ++depth;
            else if (isWord(nodes[k], "END") && --depth == 0) return k + 1;
        }
        return b;
    }

    // Whether n ends an operand: a value, or the END of a CASE expression.
    static bool endsValue(const Node& n) { return endsOperand(n) || isWord(n, "END"); }

    // A CASE expression [i, e): its keywords as written, the expressions between them rewritten.
    QString caseText(const std::vector<Node>& nodes, size_t i, size_t e) const
    {
        const size_t end = e > i + 1 && isWord(nodes[e - 1], "END") ? e - 1 : e;
        QString out = piece(nodes[i]) + range(nodes, i + 1, end);
        if (end < e) out += piece(nodes[end]);
        return out;
    }

    QString plain(const std::vector<Node>& nodes, size_t a, size_t b) const
    {
        QString out;
        for (size_t i = a; i < b; ++i) {
            if (isWord(nodes[i], "CASE")) {
                const size_t e = caseEnd(nodes, i, b);
                out += caseText(nodes, i, e);
                i = e - 1;
                continue;
            }
            out += piece(nodes[i]);
        }
        return out;
    }

    // Emits nodes [a, b) of one level, turning each chain of || into
    // ORA_CONCAT calls with Oracle's precedence (|| binds like + and -).
    QString range(const std::vector<Node>& nodes, size_t a, size_t b) const
    {
        QString out;
        size_t i = a;
        while (i < b) {
            // a CASE expression is an operand like any other: 'a' || CASE ... END
            const bool caseStart = isWord(nodes[i], "CASE");
            if (isBoundary(nodes[i]) && !caseStart) { out += piece(nodes[i++]); continue; }
            size_t j = caseStart ? caseEnd(nodes, i, b) : i + 1;
            while (j < b) {
                if (isWord(nodes[j], "CASE")) {
                    if (endsValue(nodes[j - 1])) break;
                    j = caseEnd(nodes, j, b);
                    continue;
                }
                if (isBoundary(nodes[j]) || (startsOperand(nodes[j]) && endsValue(nodes[j - 1]))) break;
                ++j;
            }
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
        for (size_t k = a; k < b; ++k) {
            if (isWord(nodes[k], "CASE")) {  // its operators are its own
                k = caseEnd(nodes, k, b) - 1;
                continue;
            }
            const Token& t = nodes[k].token;
            if (k == a || t.kind != TokenKind::Op || !endsValue(nodes[k - 1])) continue;  // a sign, not an operator
            for (const char16_t* op : ops)
                if (t.text == QStringView(op)) out.push_back(k);
        }
        return out;
    }

    static QString lead(const Node& n) { return n.token.spaceBefore ? QStringLiteral(" ") : QString(); }

    // An additive-level chain: ||, + and - become ORA_CONCAT, ORA_ADD and
    // ORA_SUB, keeping Oracle's precedence (|| binds like + and -, below * and /).
    QString segment(const std::vector<Node>& nodes, size_t a, size_t b) const
    {
        const std::vector<size_t> ops = binaryOps(nodes, a, b, {u"||", u"+", u"-"});
        size_t concats = 0;
        for (size_t k : ops) concats += nodes[k].token.text == u"||";
        size_t allConcats = 0;
        for (size_t k = a; k < b; ++k) {
            if (isWord(nodes[k], "CASE")) k = caseEnd(nodes, k, b) - 1;
            else allConcats += nodes[k].token.text == u"||" && nodes[k].token.kind == TokenKind::Op;
        }
        if (concats != allConcats) return plain(nodes, a, b);  // a || without left operand: leave it to SQLite
        std::vector<size_t> bounds{a};
        for (size_t k : ops) bounds.push_back(k);
        bounds.push_back(b);
        auto operand = [&](size_t x) { return term(nodes, x == 0 ? a : bounds[x] + 1, bounds[x + 1]); };
        if (ops.empty()) return operand(0);
        // + and - as ORA_ADD and ORA_SUB: a date moves by days, two dates
        // give the days between them, decimals add without binary drift
        QString cur = operand(0).trimmed();
        for (size_t x = 1; x + 1 < bounds.size(); ++x) {
            const QString& op = nodes[bounds[x]].token.text;
            const QString next = operand(x).trimmed();
            const char* fn = op == u"||" ? "ORA_CONCAT" : op == u"+" ? "ORA_ADD" : "ORA_SUB";
            cur = QStringLiteral("%1(%2, %3)").arg(QLatin1String(fn), cur, next);
        }
        return lead(nodes[a]) + cur;
    }

    // A multiplicative-level chain: / becomes ORA_DIV, which divides as
    // Oracle does (7/2 is 3.5) and refuses a zero divisor, and * ORA_MUL,
    // which multiplies an interval too.
    QString term(const std::vector<Node>& nodes, size_t a, size_t b) const
    {
        if (a >= b) return {};
        const std::vector<size_t> ops = binaryOps(nodes, a, b, {u"*", u"/"});
        if (ops.empty()) return plain(nodes, a, b);
        QString cur = plain(nodes, a, ops.front()).trimmed();
        for (size_t x = 0; x < ops.size(); ++x) {
            const size_t end = x + 1 < ops.size() ? ops[x + 1] : b;
            const QString next = plain(nodes, ops[x] + 1, end).trimmed();
            cur = QStringLiteral("%1(%2, %3)").arg(nodes[ops[x]].token.text == u"/" ? QLatin1String("ORA_DIV") : QLatin1String("ORA_MUL"), cur, next);
        }
        return lead(nodes[a]) + cur;
    }

    static QString heading(const std::vector<Node>& nodes, size_t a, size_t b)
    {
        QString out;
        for (size_t i = a; i < b; ++i) {
            const Node& n = nodes[i];
            if (coveredByCall(nodes, i)) continue;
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

QString emitLevel(const std::vector<Node>& nodes, const Context& context) { return Emitter(context).level(nodes); }

}  // namespace sirol::sim
