#pragma once

#include <vector>

#include <QString>
#include <QStringList>

// The Oracle-dialect layer of the demo instance: one tokenizer and one
// rewriter that turn the Oracle SQL the tools send into SQLite SQL.
namespace sirol::sim {

enum class TokenKind { Word, Quoted, String, Number, Param, Bind, Op, LParen, RParen, Comma, Semicolon, Dot };

struct Token {
    TokenKind kind = TokenKind::Word;
    QString text;       // as written; words are upper-cased, strings keep their quotes
    QString original;   // the source text of the token
    bool spaceBefore = false;
    bool rewritten = false;  // stands for something else than its text says
    int offset = 0;     // position in the source text
};

// Splits Oracle SQL into tokens; white space and comments are dropped
// (spaceBefore records them). Throws DbError for an unterminated literal.
std::vector<Token> tokenize(const QString& sql);

// A token with its parenthesised group, if it is "(".
struct Node {
    Token token;
    std::vector<Node> children;  // for LParen: the tokens up to the matching ")"
    bool isGroup() const { return token.kind == TokenKind::LParen; }
};

// Nests tokens by parentheses; throws DbError when they do not balance.
std::vector<Node> nest(const std::vector<Token>& tokens);

enum class StatementKind {
    Query,     // SELECT, WITH
    Dml,       // INSERT, UPDATE, DELETE
    Ddl,       // CREATE, DROP, ALTER, TRUNCATE, RENAME: commits first
    NoOp,      // GRANT, REVOKE, COMMENT: commits, nothing else to do here
    Commit,
    Rollback,
    Invalid,   // not a statement the instance knows: ORA-00900
};

struct Context {
    QString user;  // the login's schema, which SQLite knows as "main"
};

struct Translation {
    StatementKind kind = StatementKind::Invalid;
    QString sql;  // SQLite text; empty for Commit, Rollback, NoOp and Invalid
    // Names written before a "." (schemas, tables, aliases), upper case:
    // only schemas named here may be used, as unqualified names stay in
    // the login's schema.
    QStringList qualifiers;
};

// Translates one Oracle statement. Throws DbError for Oracle errors found
// while reading it (ORA-00911, ORA-00907, ORA-01756, ORA-01861).
Translation translate(const QString& oracleSql, const Context& context);
inline QString rewrite(const QString& oracleSql, const Context& context)
{
    return translate(oracleSql, context).sql;
}

// Splits a script into statements at ";" outside literals and comments.
QStringList splitScript(const QString& script);

}  // namespace sirol::sim
