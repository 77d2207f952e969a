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

QStringList splitScript(const QString& script)
{
    QStringList out;
    int start = 0;
    auto take = [&](int end) {
        const QString s = script.mid(start, end - start).trimmed();
        if (!s.isEmpty()) out << s;
    };
    for (const Token& t : tokenize(script)) {
        if (t.kind != TokenKind::Semicolon) continue;
        take(t.offset);
        start = t.offset + 1;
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
    QString level(const std::vector<Node>& in) const
    {
        QString limit;
        const std::optional<std::vector<Node>> limited = rownumLimit(in, limit);
        return levelOf(limited ? *limited : in) + limit;
    }

private:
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

// Statement forms SQLite spells differently.
void reshape(std::vector<Token>& t)
{
    auto word = [&](size_t i, const char* w) {
        return i < t.size() && t[i].kind == TokenKind::Word && t[i].text == QLatin1String(w);
    };
    if (word(0, "TRUNCATE") && word(1, "TABLE")) {
        t[0] = synthetic(TokenKind::Word, QStringLiteral("DELETE"), t[0]);
        t[1] = synthetic(TokenKind::Word, QStringLiteral("FROM"), t[1]);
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
    }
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

Translation translate(const QString& oracleSql, const Context& context)
{
    std::vector<Token> tokens = tokenize(oracleSql);
    Translation tr;
    tr.kind = kindOf(tokens);
    if (tr.kind == StatementKind::Invalid || tr.kind == StatementKind::Commit
        || tr.kind == StatementKind::Rollback || tr.kind == StatementKind::NoOp)
        return tr;
    for (const Token& t : tokens)
        if (t.kind == TokenKind::Semicolon) throw DbError::ora(911, QStringLiteral("invalid character"));
    reshape(tokens);
    const std::vector<Token> rewritten = localRewrites(tokens, context);
    for (size_t i = 0; i + 1 < rewritten.size(); ++i) {
        const Token& t = rewritten[i];
        if (rewritten[i + 1].kind != TokenKind::Dot) continue;
        if (t.kind == TokenKind::Word) tr.qualifiers << t.text;
        if (t.kind == TokenKind::Quoted) tr.qualifiers << t.text.mid(1, t.text.size() - 2).toUpper();
    }
    const std::vector<Node> tree = nest(rewritten);
    tr.sql = Emitter().level(tree).trimmed();
    return tr;
}

}  // namespace sirol::sim
