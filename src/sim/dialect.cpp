#include "sim/dialect.h"

#include <optional>

#include <QRegularExpression>
#include <QSet>

#include "common/db/error.h"
#include "sim/dictionary.h"

namespace sirol::sim {

using db::DbError;

namespace {

bool isIdStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// Scans a quoted run starting at sql[i] == quote; doubled quotes stay inside.
// Returns the index after the closing quote, or -1 when it is missing.
qsizetype scanQuoted(const QString& sql, qsizetype i, QChar quote)
{
    for (qsizetype j = i + 1; j < sql.size(); ++j) {
        if (sql[j] != quote) continue;
        if (j + 1 < sql.size() && sql[j + 1] == quote) { ++j; continue; }
        return j + 1;
    }
    return -1;
}

}  // namespace

std::vector<Token> tokenize(const QString& sql)
{
    static const QStringList twoCharOps = {"||", "<=", ">=", "<>", "!=", "^=", ":=", "=>", "**"};
    static const QString oneCharOps = QStringLiteral("+-*/=<>%&|^~@");
    std::vector<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    bool space = false;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) { space = true; ++i; continue; }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n') ++i;
            space = true;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            space = true;
            continue;
        }
        Token t;
        t.offset = static_cast<int>(i);
        t.spaceBefore = space;
        space = false;
        qsizetype end = i + 1;
        const bool national = (c == u'N' || c == u'n') && i + 1 < n && sql[i + 1] == u'\'';
        if (c == u'\'' || national) {
            const qsizetype start = national ? i + 1 : i;
            end = scanQuoted(sql, start, u'\'');
            if (end < 0) throw DbError::ora(1756, QStringLiteral("quoted string not properly terminated"));
            t.kind = TokenKind::String;
            t.text = sql.mid(start, end - start);
        } else if (c == u'"') {
            end = scanQuoted(sql, i, u'"');
            if (end < 0) throw DbError::ora(1740, QStringLiteral("missing double quote in identifier"));
            t.kind = TokenKind::Quoted;
            t.text = sql.mid(i, end - i);
        } else if (isIdStart(c)) {
            while (end < n && isIdChar(sql[end])) ++end;
            t.kind = TokenKind::Word;
            t.text = sql.mid(i, end - i).toUpper();
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            end = i;
            while (end < n && sql[end].isDigit()) ++end;
            if (end < n && sql[end] == u'.') {
                ++end;
                while (end < n && sql[end].isDigit()) ++end;
            }
            if (end < n && (sql[end] == u'e' || sql[end] == u'E')) {
                qsizetype k = end + 1;
                if (k < n && (sql[k] == u'+' || sql[k] == u'-')) ++k;
                if (k < n && sql[k].isDigit()) {
                    while (k < n && sql[k].isDigit()) ++k;
                    end = k;
                }
            }
            t.kind = TokenKind::Number;
            t.text = sql.mid(i, end - i);
        } else if (c == u'?') {
            t.kind = TokenKind::Param;
            t.text = c;
        } else if (c == u':' && i + 1 < n && (isIdStart(sql[i + 1]) || sql[i + 1].isDigit())) {
            while (end < n && isIdChar(sql[end])) ++end;
            t.kind = TokenKind::Bind;
            t.text = sql.mid(i, end - i);
        } else if (c == u'(' || c == u')' || c == u',' || c == u';' || c == u'.') {
            t.kind = c == u'(' ? TokenKind::LParen
                   : c == u')' ? TokenKind::RParen
                   : c == u',' ? TokenKind::Comma
                   : c == u';' ? TokenKind::Semicolon : TokenKind::Dot;
            t.text = c;
        } else if (i + 1 < n && twoCharOps.contains(sql.mid(i, 2))) {
            end = i + 2;
            t.kind = TokenKind::Op;
            t.text = sql.mid(i, 2);
        } else if (oneCharOps.contains(c)) {
            t.kind = TokenKind::Op;
            t.text = c;
        } else {
            throw DbError::ora(911, QStringLiteral("invalid character"));
        }
        t.original = sql.mid(i, end - i);
        out.push_back(std::move(t));
        i = end;
    }
    return out;
}

std::vector<Node> nest(const std::vector<Token>& tokens)
{
    std::vector<std::vector<Node>> stack(1);
    std::vector<Token> opens;
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::LParen) {
            opens.push_back(t);
            stack.emplace_back();
        } else if (t.kind == TokenKind::RParen) {
            if (opens.empty()) throw DbError::ora(933, QStringLiteral("SQL command not properly ended"));
            Node group{opens.back(), std::move(stack.back())};
            opens.pop_back();
            stack.pop_back();
            stack.back().push_back(std::move(group));
        } else {
            stack.back().push_back(Node{t, {}});
        }
    }
    if (!opens.empty()) throw DbError::ora(907, QStringLiteral("missing right parenthesis"));
    return std::move(stack.front());
}

namespace {

// CREATE [OR REPLACE] PROCEDURE | FUNCTION | PACKAGE | TRIGGER | TYPE at tokens[i].
bool startsProgram(const std::vector<Token>& t, size_t i)
{
    auto word = [&](size_t k, const char* w) { return k < t.size() && t[k].kind == TokenKind::Word && t[k].text == QLatin1String(w); };
    if (!word(i, "CREATE")) return false;
    size_t k = i + 1;
    if (word(k, "OR") && word(k + 1, "REPLACE")) k += 2;
    return word(k, "PROCEDURE") || word(k, "FUNCTION") || word(k, "PACKAGE") || word(k, "TRIGGER") || word(k, "TYPE");
}

}  // namespace

QStringList splitScript(const QString& script)
{
    static const QRegularExpression slashLine(QStringLiteral("^[ \\t]*/[ \\t]*\\r?$"), QRegularExpression::MultilineOption);
    QStringList out;
    int start = 0;
    auto take = [&](int end) {
        const QString s = script.mid(start, end - start).trimmed();
        if (!s.isEmpty()) out << s;
    };
    const std::vector<Token> tokens = tokenize(script);
    bool atStart = true;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (atStart && startsProgram(tokens, i)) {
            const auto m = slashLine.match(script, t.offset);
            const int end = m.hasMatch() ? static_cast<int>(m.capturedStart()) : static_cast<int>(script.size());
            take(end);
            start = m.hasMatch() ? static_cast<int>(m.capturedEnd()) : end;
            while (i + 1 < tokens.size() && tokens[i + 1].offset < start) ++i;
            continue;
        }
        atStart = false;
        if (t.kind != TokenKind::Semicolon) continue;
        take(t.offset);
        start = t.offset + 1;
        atStart = true;
    }
    take(static_cast<int>(script.size()));
    return out;
}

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

StatementKind kindOf(const std::vector<Token>& t)
{
    if (t.empty()) return StatementKind::Invalid;
    if (t[0].kind == TokenKind::LParen) return StatementKind::Query;
    if (t[0].kind != TokenKind::Word) return StatementKind::Invalid;
    const QString& w = t[0].text;
    const bool alone = t.size() == 1 || (t.size() == 2 && t[1].kind == TokenKind::Word && t[1].text == u"WORK");
    if (w == u"SELECT" || w == u"WITH") return StatementKind::Query;
    if (w == u"EXPLAIN") return StatementKind::Explain;
    if (w == u"INSERT" || w == u"UPDATE" || w == u"DELETE") return StatementKind::Dml;
    if (w == u"CREATE" || w == u"DROP" || w == u"ALTER" || w == u"TRUNCATE" || w == u"RENAME")
        return StatementKind::Ddl;
    if (w == u"GRANT" || w == u"REVOKE" || w == u"COMMENT") return StatementKind::NoOp;
    if (w == u"COMMIT" && alone) return StatementKind::Commit;
    if (w == u"ROLLBACK" && alone) return StatementKind::Rollback;
    return StatementKind::Invalid;
}

Token synthetic(TokenKind kind, const QString& text, const Token& from)
{
    Token t = from;
    t.kind = kind;
    t.text = text;
    return t;
}

Token inserted(const QString& word, const Token& from)
{
    Token t = synthetic(TokenKind::Word, word, from);
    t.spaceBefore = true;
    return t;
}

bool isWordToken(const Token& t, const char* w) { return t.kind == TokenKind::Word && t.text == QLatin1String(w); }

QString unquoted(const Token& t)
{
    if (t.kind == TokenKind::Quoted) return t.text.mid(1, t.text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return t.text;
}

// Index of the token closing the group opened at t[open], or t.size().
size_t closing(const std::vector<Token>& t, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (t[i].kind == TokenKind::LParen) ++depth;
        if (t[i].kind == TokenKind::RParen && --depth == 0) return i;
    }
    return t.size();
}

// Removes Oracle's physical attributes (TABLESPACE, STORAGE, PCTFREE,
// LOGGING, CLUSTER ..., ...) that follow position from in a CREATE TABLE or
// CREATE INDEX; SQLite has no such thing.
void dropPhysicalAttributes(std::vector<Token>& t, size_t from)
{
    static const QSet<QString> withNumber = {"PCTFREE", "PCTUSED", "INITRANS", "MAXTRANS", "PARALLEL"};
    static const QSet<QString> single = {"LOGGING", "NOLOGGING", "COMPRESS", "NOCOMPRESS", "CACHE", "NOCACHE",
                                         "NOPARALLEL", "MONITORING", "NOMONITORING", "ONLINE", "COMPUTE", "STATISTICS"};
    size_t i = from;
    while (i < t.size()) {
        if (t[i].kind != TokenKind::Word) { ++i; continue; }
        const QString& w = t[i].text;
        size_t end = i;
        if (w == u"TABLESPACE" && i + 1 < t.size()) end = i + 2;
        else if (withNumber.contains(w)) end = i + (i + 1 < t.size() && t[i + 1].kind == TokenKind::Number ? 2 : 1);
        else if (single.contains(w)) end = i + 1;
        else if ((w == u"STORAGE" || w == u"CLUSTER") && i + 1 < t.size()) {
            size_t k = w == u"CLUSTER" ? i + 2 : i + 1;
            end = k < t.size() && t[k].kind == TokenKind::LParen ? closing(t, k) + 1 : k;
        }
        if (end == i) { ++i; continue; }
        t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(std::min(end, t.size())));
    }
}

// Column definitions in the way SQLite reads Oracle's: INTEGER stays a
// number column (SQLite would make it the rowid), a length in BYTE or CHAR
// is a length.
void reshapeColumnTypes(std::vector<Token>& t, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < t.size(); ++i) {
        if (isWordToken(t[i], "INTEGER") && !(i > 0 && t[i - 1].kind == TokenKind::Dot)) t[i].text = QStringLiteral("INT");
        if ((isWordToken(t[i], "BYTE") || isWordToken(t[i], "CHAR")) && i > 0 && t[i - 1].kind == TokenKind::Number
            && i + 1 < t.size() && t[i + 1].kind == TokenKind::RParen) {
            t.erase(t.begin() + static_cast<long>(i));
            --to;
        }
    }
}

// Statement forms SQLite spells differently. Returns further statements to
// run after this one, as one ALTER TABLE may do several things.
std::vector<std::vector<Token>> reshape(std::vector<Token>& t)
{
    std::vector<std::vector<Token>> more;
    auto word = [&](size_t i, const char* w) { return i < t.size() && isWordToken(t[i], w); };
    if (word(0, "TRUNCATE") && word(1, "TABLE")) {
        t[0] = synthetic(TokenKind::Word, QStringLiteral("DELETE"), t[0]);
        t[1] = synthetic(TokenKind::Word, QStringLiteral("FROM"), t[1]);
        if (t.size() > 3 && word(t.size() - 1, "STORAGE") && (word(t.size() - 2, "DROP") || word(t.size() - 2, "REUSE")))
            t.resize(t.size() - 2);
    } else if (word(0, "RENAME")) {
        t[0] = synthetic(TokenKind::Word, QStringLiteral("ALTER"), t[0]);
        t.insert(t.begin() + 1, inserted(QStringLiteral("TABLE"), t[0]));
        for (size_t i = 2; i < t.size(); ++i)
            if (word(i, "TO")) {
                t.insert(t.begin() + static_cast<long>(i), inserted(QStringLiteral("RENAME"), t[i]));
                break;
            }
    } else if (word(0, "DELETE") && !word(1, "FROM")) {
        t.insert(t.begin() + 1, inserted(QStringLiteral("FROM"), t[0]));
    } else if (word(0, "DROP") && word(1, "TABLE")) {
        if (word(t.size() - 1, "PURGE")) t.pop_back();
        if (t.size() >= 2 && word(t.size() - 2, "CASCADE") && word(t.size() - 1, "CONSTRAINTS")) t.resize(t.size() - 2);
    } else if (word(0, "DROP") && word(1, "VIEW")) {
        if (word(t.size() - 1, "CONSTRAINTS") && word(t.size() - 2, "CASCADE")) t.resize(t.size() - 2);
    } else if (word(0, "CREATE") && (word(1, "TABLE") || (word(1, "GLOBAL") && word(2, "TEMPORARY")))) {
        if (word(1, "GLOBAL")) t.erase(t.begin() + 1, t.begin() + 3);  // kept as a plain table
        size_t open = 2;
        while (open < t.size() && t[open].kind != TokenKind::LParen && !word(open, "AS")) ++open;
        if (open < t.size() && t[open].kind == TokenKind::LParen) {
            const size_t close = closing(t, open);
            reshapeColumnTypes(t, open, close);
            const size_t end = closing(t, open);
            size_t as = end;
            while (as < t.size() && !word(as, "AS")) ++as;
            std::vector<Token> tail(t.begin() + static_cast<long>(as), t.end());
            t.resize(as);
            dropPhysicalAttributes(t, end + 1);
            t.insert(t.end(), tail.begin(), tail.end());
        } else if (open < t.size()) {
            std::vector<Token> tail(t.begin() + static_cast<long>(open), t.end());
            t.resize(open);
            dropPhysicalAttributes(t, 3);
            t.insert(t.end(), tail.begin(), tail.end());
        }
    } else if (word(0, "CREATE") && (word(1, "INDEX") || (word(1, "UNIQUE") && word(2, "INDEX")) || (word(1, "BITMAP") && word(2, "INDEX")))) {
        if (word(1, "BITMAP")) t.erase(t.begin() + 1);
        size_t open = 0;
        while (open < t.size() && t[open].kind != TokenKind::LParen) ++open;
        if (open < t.size()) dropPhysicalAttributes(t, closing(t, open) + 1);
    } else if (word(0, "CREATE") && (word(1, "VIEW") || word(1, "FORCE") || word(1, "NOFORCE") || (word(1, "OR") && word(2, "REPLACE")))) {
        const bool replace = word(1, "OR");
        if (replace) t.erase(t.begin() + 1, t.begin() + 3);
        if (word(1, "FORCE") || word(1, "NOFORCE")) t.erase(t.begin() + 1);
        // WITH READ ONLY, WITH CHECK OPTION [CONSTRAINT name] at the end
        for (size_t i = t.size(); i-- > 3;) {
            if (word(i, "WITH") && (word(i + 1, "READ") || word(i + 1, "CHECK"))) {
                t.resize(i);
                break;
            }
            if (t[i].kind == TokenKind::RParen) break;
        }
        if (replace && word(1, "VIEW")) {
            size_t nameEnd = 3;
            if (nameEnd < t.size() && t[nameEnd].kind == TokenKind::Dot) nameEnd += 2;
            std::vector<Token> create = t;
            std::vector<Token> drop{t[0], t[1]};
            drop[0].text = QStringLiteral("DROP");
            drop.push_back(inserted(QStringLiteral("IF"), t[1]));
            drop.push_back(inserted(QStringLiteral("EXISTS"), t[1]));
            drop.insert(drop.end(), t.begin() + 2, t.begin() + static_cast<long>(std::min(nameEnd, t.size())));
            t = drop;
            more.push_back(create);
        }
    } else if (word(0, "ALTER") && word(1, "TABLE")) {
        size_t at = 3;
        if (word(at, "ADD") || word(at, "MODIFY") || word(at, "DROP")) {
        } else if (at < t.size() && t[at].kind == TokenKind::Dot) {
            at += 2;
        }
        if (word(at, "MODIFY"))
            throw db::DbError::ora(3001, QStringLiteral("unimplemented feature"));
        const bool add = word(at, "ADD");
        const bool drop = word(at, "DROP") && at + 1 < t.size() && t[at + 1].kind == TokenKind::LParen;
        if (add && (word(at + 1, "CONSTRAINT") || word(at + 1, "PRIMARY") || word(at + 1, "UNIQUE") || word(at + 1, "FOREIGN")
                    || word(at + 1, "CHECK")))
            throw db::DbError::ora(3001, QStringLiteral("unimplemented feature"));
        if ((add || drop) && at + 1 < t.size() && t[at + 1].kind == TokenKind::LParen) {
            // ADD (a NUMBER, b DATE) / DROP (a, b): one SQLite statement each
            const size_t open = at + 1, close = closing(t, open);
            std::vector<std::vector<Token>> parts(1);
            int depth = 0;
            for (size_t i = open + 1; i < close; ++i) {
                if (t[i].kind == TokenKind::LParen) ++depth;
                if (t[i].kind == TokenKind::RParen) --depth;
                if (depth == 0 && t[i].kind == TokenKind::Comma) { parts.emplace_back(); continue; }
                parts.back().push_back(t[i]);
            }
            std::vector<Token> head(t.begin(), t.begin() + static_cast<long>(at + 1));
            if (drop) head.push_back(inserted(QStringLiteral("COLUMN"), t[at]));
            std::vector<std::vector<Token>> all;
            for (auto& p : parts) {
                if (p.empty()) continue;
                std::vector<Token> one = head;
                p.front().spaceBefore = true;
                one.insert(one.end(), p.begin(), p.end());
                reshapeColumnTypes(one, head.size(), one.size());
                all.push_back(one);
            }
            if (!all.empty()) {
                t = all.front();
                more.assign(all.begin() + 1, all.end());
            }
        } else if (add) {
            reshapeColumnTypes(t, at + 1, t.size());
        }
    }
    return more;
}

// Token-local rewrites: names, literals and pseudo-columns.
std::vector<Token> localRewrites(const std::vector<Token>& in, const Context& ctx)
{
    static const QRegularExpression dateLiteral(QStringLiteral("^'(\\d{4})-(\\d{1,2})-(\\d{1,2})'$"));
    const QString user = ctx.user.toUpper();
    std::vector<Token> out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        Token t = in[i];
        const Token* next = i + 1 < in.size() ? &in[i + 1] : nullptr;
        const bool afterDot = i > 0 && in[i - 1].kind == TokenKind::Dot;
        const bool beforeDot = next && next->kind == TokenKind::Dot;
        const bool beforeParen = next && next->kind == TokenKind::LParen;
        if ((t.kind == TokenKind::Word || t.kind == TokenKind::Quoted) && !afterDot && beforeDot) {
            // [owner.]sequence.NEXTVAL / CURRVAL: the instance's sequence functions
            const bool owned = i + 4 < in.size() && in[i + 2].kind != TokenKind::Dot && in[i + 3].kind == TokenKind::Dot
                               && (isWordToken(in[i + 4], "NEXTVAL") || isWordToken(in[i + 4], "CURRVAL"));
            const bool plain = i + 2 < in.size() && (isWordToken(in[i + 2], "NEXTVAL") || isWordToken(in[i + 2], "CURRVAL"));
            if (owned || plain) {
                const QString owner = owned ? unquoted(t).toUpper() : user;
                const QString name = owned ? unquoted(in[i + 2]) : unquoted(t);
                const size_t last = owned ? i + 4 : i + 2;
                auto lit = [](const QString& v) { return u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\''; };
                Token call = synthetic(TokenKind::Word,
                                       QStringLiteral("ORA_%1(%2, %3)").arg(in[last].text, lit(owner), lit(name)), t);
                call.rewritten = true;
                call.original.clear();
                for (size_t k = i; k <= last; ++k) call.original += in[k].original;
                out.push_back(call);
                i = last;
                continue;
            }
        }
        if (t.kind == TokenKind::Word && t.text == u"SYSDATE" && i > 0 && isWordToken(in[i - 1], "DEFAULT")) {
            t.text = QStringLiteral("(ORA_SYSDATE())");
            t.rewritten = true;
            out.push_back(std::move(t));
            continue;
        }
        if (t.kind == TokenKind::String && t.text == u"''") {
            t = synthetic(TokenKind::Word, QStringLiteral("NULL"), t);
            t.rewritten = true;
        } else if (t.kind == TokenKind::Op && t.text == u"^=") {
            t.text = QStringLiteral("<>");
        } else if (t.kind == TokenKind::Word && !afterDot) {
            if (beforeDot && t.text == user) {
                t.text = QStringLiteral("MAIN");
            } else if (beforeDot && (t.text == u"SYS" || t.text == u"PUBLIC") && i + 2 < in.size()
                       && in[i + 2].kind == TokenKind::Word && isDictionaryView(in[i + 2].text)) {
                const bool space = t.spaceBefore;
                t = in[i + 2];
                t.spaceBefore = space;
                i += 2;
            } else if (t.text == u"DATE" && next && next->kind == TokenKind::String) {
                const auto m = dateLiteral.match(next->text);
                if (!m.hasMatch()) throw DbError::ora(1861, QStringLiteral("literal does not match format string"));
                Token lit = synthetic(TokenKind::String,
                                      QStringLiteral("'%1-%2-%3 00:00:00'").arg(m.captured(1), m.captured(2).rightJustified(2, u'0'),
                                                                                 m.captured(3).rightJustified(2, u'0')),
                                      t);
                lit.original = t.original + next->original;
                out.push_back(lit);
                ++i;
                continue;
            } else if (t.text == u"SYSDATE" && !beforeDot && !beforeParen) {
                t.text = QStringLiteral("ORA_SYSDATE()");
                t.rewritten = true;
            } else if (t.text == u"USER" && !beforeDot && !beforeParen
                       && !(i > 0 && in[i - 1].kind == TokenKind::Word
                            && (in[i - 1].text == u"CREATE" || in[i - 1].text == u"ALTER" || in[i - 1].text == u"DROP"))) {
                t = synthetic(TokenKind::String, u'\'' + QString(user).replace(u'\'', QStringLiteral("''")) + u'\'', t);
            }
        }
        if (t.kind == TokenKind::Word && (t.text.contains(u'#') || t.text.contains(u'$')))
            t = synthetic(TokenKind::Quoted, u'"' + t.text + u'"', t);
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace

namespace {

// [owner.]name at t[i]; returns the index after it.
size_t readName(const std::vector<Token>& t, size_t i, QString& owner, QString& name)
{
    auto nameToken = [&](size_t k) { return k < t.size() && (t[k].kind == TokenKind::Word || t[k].kind == TokenKind::Quoted); };
    if (!nameToken(i)) throw db::DbError::ora(903, QStringLiteral("invalid table name"));
    if (i + 2 < t.size() && t[i + 1].kind == TokenKind::Dot && nameToken(i + 2)) {
        owner = unquoted(t[i]).toUpper();
        name = unquoted(t[i + 2]);
        return i + 3;
    }
    name = unquoted(t[i]);
    return i + 1;
}

// EXPLAIN PLAN [SET STATEMENT_ID = 'text'] [INTO [schema.]table] FOR statement
void readExplain(const std::vector<Token>& t, const QString& sql, const Context& ctx, Translation& tr)
{
    const db::DbError missingKeyword = db::DbError::ora(905, QStringLiteral("missing keyword"));
    if (t.size() < 2 || !isWordToken(t[1], "PLAN")) throw missingKeyword;
    size_t i = 2;
    tr.planOwner = ctx.user.toUpper();
    tr.planTable = QStringLiteral("PLAN_TABLE");
    if (i < t.size() && isWordToken(t[i], "SET")) {
        if (i + 3 >= t.size() || !isWordToken(t[i + 1], "STATEMENT_ID") || t[i + 2].text != u"=" || t[i + 3].kind != TokenKind::String)
            throw missingKeyword;
        tr.statementId = t[i + 3].text.mid(1, t[i + 3].text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        i += 4;
    }
    if (i < t.size() && isWordToken(t[i], "INTO")) {
        QString owner;
        i = readName(t, i + 1, owner, tr.planTable);
        if (!owner.isEmpty()) tr.planOwner = owner;
    }
    if (i >= t.size() || !isWordToken(t[i], "FOR")) throw missingKeyword;
    tr.explained = i + 1 < t.size() ? sql.mid(t[i + 1].offset) : QString();
}

QString numberText(const std::vector<Token>& t, size_t& i)
{
    QString sign;
    if (i < t.size() && t[i].kind == TokenKind::Op && (t[i].text == u"-" || t[i].text == u"+")) sign = t[i++].text == u"-" ? "-" : "";
    if (i >= t.size() || t[i].kind != TokenKind::Number) throw db::DbError::ora(2, QStringLiteral("invalid number"));
    return sign + t[i++].text;
}

// CREATE / DROP / ALTER of the objects the instance keeps as dictionary entries.
bool readCatalog(const std::vector<Token>& t, const QString& sql, Translation& tr)
{
    auto word = [&](size_t k, const char* w) { return k < t.size() && isWordToken(t[k], w); };
    CatalogStatement& c = tr.catalog;
    size_t i = 1;
    c.verb = t[0].text;
    if (c.verb == u"CREATE" && word(1, "OR") && word(2, "REPLACE")) {
        c.orReplace = true;
        i = 3;
    }
    if (word(i, "PUBLIC") && c.verb != u"ALTER") {
        c.isPublic = true;
        ++i;
    }
    static const QSet<QString> types = {"SEQUENCE", "SYNONYM", "CLUSTER", "PROCEDURE", "FUNCTION", "PACKAGE", "TRIGGER"};
    if (i >= t.size() || t[i].kind != TokenKind::Word || !types.contains(t[i].text)) return false;
    c.type = t[i++].text;
    if (c.type == u"PACKAGE" && word(i, "BODY")) {
        c.type = QStringLiteral("PACKAGE BODY");
        ++i;
    }
    if (c.verb == u"ALTER" && c.type != u"SEQUENCE") return false;
    if (c.isPublic && c.type != u"SYNONYM") throw db::DbError::ora(905, QStringLiteral("missing keyword"));
    c.source = sql.trimmed();
    i = readName(t, i, c.owner, c.name);
    if (c.type != u"PROCEDURE" && c.type != u"FUNCTION" && !c.type.startsWith(QStringLiteral("PACKAGE")) && c.type != u"TRIGGER")
        for (const Token& k : t)
            if (k.kind == TokenKind::Semicolon) throw db::DbError::ora(911, QStringLiteral("invalid character"));
    if (c.name.isEmpty()) throw db::DbError::ora(903, QStringLiteral("invalid table name"));
    if (t[i - 1].kind != TokenKind::Quoted) c.name = c.name.toUpper();
    if (c.isPublic) c.owner = QStringLiteral("PUBLIC");
    if (c.verb == u"DROP") return true;

    if (c.type == u"SEQUENCE") {
        while (i < t.size()) {
            if (word(i, "START") && word(i + 1, "WITH")) { i += 2; c.options[QStringLiteral("START WITH")] = numberText(t, i); }
            else if (word(i, "INCREMENT") && word(i + 1, "BY")) { i += 2; c.options[QStringLiteral("INCREMENT BY")] = numberText(t, i); }
            else if (word(i, "MINVALUE")) { ++i; c.options[QStringLiteral("MINVALUE")] = numberText(t, i); }
            else if (word(i, "MAXVALUE")) { ++i; c.options[QStringLiteral("MAXVALUE")] = numberText(t, i); }
            else if (word(i, "CACHE")) { ++i; c.options[QStringLiteral("CACHE")] = numberText(t, i); }
            else if (word(i, "NOCACHE")) { ++i; c.options[QStringLiteral("CACHE")] = QStringLiteral("0"); }
            else if (word(i, "NOMINVALUE") || word(i, "NOMAXVALUE")) { c.options.remove(t[i].text.mid(2)); ++i; }
            else if (word(i, "CYCLE") || word(i, "NOCYCLE")) { c.options[QStringLiteral("CYCLE")] = t[i].text == u"CYCLE" ? "Y" : "N"; ++i; }
            else if (word(i, "ORDER") || word(i, "NOORDER")) { c.options[QStringLiteral("ORDER")] = t[i].text == u"ORDER" ? "Y" : "N"; ++i; }
            else throw db::DbError::ora(933, QStringLiteral("SQL command not properly ended"));
        }
    } else if (c.type == u"SYNONYM") {
        if (!word(i, "FOR")) throw db::DbError::ora(905, QStringLiteral("missing keyword"));
        QString owner, name;
        i = readName(t, i + 1, owner, name);
        c.options[QStringLiteral("FOR OWNER")] = owner;
        c.options[QStringLiteral("FOR NAME")] = t[i - 1].kind == TokenKind::Quoted ? name : name.toUpper();
        if (i < t.size() && t[i].kind == TokenKind::Op && t[i].text == u"@" && i + 1 < t.size())
            c.options[QStringLiteral("DB LINK")] = t[i + 1].text;
    } else if (c.type == u"CLUSTER") {
        if (i >= t.size() || t[i].kind != TokenKind::LParen) throw db::DbError::ora(906, QStringLiteral("missing left parenthesis"));
        const size_t close = closing(t, i);
        QStringList keys;
        bool first = true;
        for (size_t k = i + 1; k < close; ++k) {
            if (t[k].kind == TokenKind::Comma) { first = true; continue; }
            if (first) keys << unquoted(t[k]).toUpper();
            first = false;
        }
        c.options[QStringLiteral("KEY COLUMNS")] = keys.join(u',');
        for (size_t k = close; k + 1 < t.size(); ++k)
            if (word(k, "HASHKEYS")) c.options[QStringLiteral("HASHKEYS")] = t[k + 1].text;
            else if (word(k, "SIZE")) c.options[QStringLiteral("SIZE")] = t[k + 1].text;
    } else if (c.type == u"TRIGGER") {
        QStringList events;
        for (; i < t.size(); ++i) {
            if (word(i, "BEFORE") || word(i, "AFTER")) c.options[QStringLiteral("TIMING")] = t[i].text;
            else if (word(i, "INSTEAD") && word(i + 1, "OF")) { c.options[QStringLiteral("TIMING")] = QStringLiteral("INSTEAD OF"); ++i; }
            else if (word(i, "INSERT") || word(i, "UPDATE") || word(i, "DELETE")) events << t[i].text;
            else if (word(i, "ON")) {
                QString owner, table;
                i = readName(t, i + 1, owner, table) - 1;
                c.options[QStringLiteral("TABLE OWNER")] = owner;
                c.options[QStringLiteral("TABLE")] = table.toUpper();
            } else if (word(i, "FOR") && word(i + 1, "EACH") && word(i + 2, "ROW")) {
                c.options[QStringLiteral("LEVEL")] = QStringLiteral("ROW");
                break;
            } else if (word(i, "BEGIN") || word(i, "DECLARE") || word(i, "WHEN") || word(i, "CALL")) {
                break;
            }
        }
        c.options[QStringLiteral("EVENT")] = events.join(QStringLiteral(" OR "));
        if (c.options.value(QStringLiteral("TABLE")).isEmpty()) throw db::DbError::ora(905, QStringLiteral("missing keyword"));
    } else if (c.type == u"PACKAGE") {
        QStringList units;
        for (size_t k = i; k + 1 < t.size(); ++k)
            if ((word(k, "PROCEDURE") || word(k, "FUNCTION")) && t[k + 1].kind == TokenKind::Word) units << t[k + 1].text;
        c.options[QStringLiteral("UNITS")] = units.join(u',');
    }
    return true;
}

}  // namespace

Translation translate(const QString& oracleSql, const Context& context)
{
    std::vector<Token> tokens = tokenize(oracleSql);
    Translation tr;
    tr.kind = kindOf(tokens);
    if (tr.kind == StatementKind::Explain) {
        readExplain(tokens, oracleSql, context, tr);
        return tr;
    }
    if (tr.kind == StatementKind::Ddl && readCatalog(tokens, oracleSql, tr)) {
        tr.kind = StatementKind::Catalog;
        return tr;
    }
    if (tr.kind == StatementKind::Invalid || tr.kind == StatementKind::Commit
        || tr.kind == StatementKind::Rollback || tr.kind == StatementKind::NoOp)
        return tr;
    for (const Token& t : tokens)
        if (t.kind == TokenKind::Semicolon) throw DbError::ora(911, QStringLiteral("invalid character"));
    std::vector<std::vector<Token>> more = reshape(tokens);
    auto emitStatement = [&](const std::vector<Token>& statement) {
        const std::vector<Token> rewritten = localRewrites(statement, context);
        for (size_t i = 0; i + 1 < rewritten.size(); ++i) {
            const Token& t = rewritten[i];
            if (rewritten[i + 1].kind != TokenKind::Dot) continue;
            QString q;
            if (t.kind == TokenKind::Word) q = t.text;
            if (t.kind == TokenKind::Quoted) q = t.text.mid(1, t.text.size() - 2).toUpper();
            if (!q.isEmpty() && !tr.qualifiers.contains(q)) tr.qualifiers << q;
        }
        return Emitter().level(nest(rewritten)).trimmed();
    };
    tr.sql = emitStatement(tokens);
    for (const std::vector<Token>& statement : more) tr.followUps << emitStatement(statement);
    return tr;
}

}  // namespace sirol::sim
