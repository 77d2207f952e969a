// The Oracle-dialect layer's reading side: the tokenizer, script splitting,
// the statement readers and translate(), which runs the rules and the emitter.
#include "sim/dialect.h"

#include <optional>

#include <QRegularExpression>
#include <QSet>

#include "common/db/error.h"
#include "sim/dialect_emit.h"
#include "sim/dialect_rules.h"
#include "sim/dictionary.h"
#include "sim/limits.h"

namespace sirol::sim {

using db::DbError;

namespace {

bool isSqliteOnlyKeyword(const QString& word)
{
    static const QSet<QString> words{QStringLiteral("LIMIT"), QStringLiteral("NOTHING"), QStringLiteral("AUTOINCREMENT"),
                                     QStringLiteral("INDEXED"), QStringLiteral("ISNULL"), QStringLiteral("NOTNULL")};
    return words.contains(word);
}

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
    checkStatementLength(sql);
    std::vector<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    bool space = false;
    int depth = 0;  // the rewriter recurses per level: bounded here, before it runs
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
            // Words SQLite reserves and Oracle does not: in Oracle SQL they are names like any other
            // (dba_profiles.limit, a table called NOTHING)
            if (isSqliteOnlyKeyword(t.text)) {
                t.kind = TokenKind::Quoted;
                t.text = u'"' + t.text + u'"';
            }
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
            if (c == u'(' && ++depth > kMaxNesting) nestingTooDeep();
            if (c == u')' && depth > 0) --depth;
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
        return emitLevel(nest(rewritten), context).trimmed();
    };
    tr.sql = emitStatement(tokens);
    for (const std::vector<Token>& statement : more) tr.followUps << emitStatement(statement);
    return tr;
}

}  // namespace sirol::sim
