#pragma once

#include <functional>
#include <vector>

#include <QMap>
#include <QSet>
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
    Explain,   // EXPLAIN PLAN: the instance fills a plan table
    Catalog,   // DDL of objects SQLite lacks, kept in the dictionary: commits first
    Invalid,   // not a statement the instance knows: ORA-00900
};

// A CREATE or DROP of a sequence, synonym, cluster or stored program,
// objects the instance keeps as dictionary entries.
struct CatalogStatement {
    QString verb;      // CREATE, DROP, ALTER
    QString type;      // SEQUENCE, SYNONYM, CLUSTER, PROCEDURE, FUNCTION, PACKAGE, PACKAGE BODY, TRIGGER
    QString owner;     // upper case; empty: the login's schema
    QString name;      // upper case
    bool orReplace = false;
    bool isPublic = false;
    // SEQUENCE: START WITH, INCREMENT BY, MINVALUE, MAXVALUE, CACHE (numbers
    // as written), CYCLE, ORDER ("Y"/"N"). SYNONYM: FOR OWNER, FOR NAME.
    // TRIGGER: TIMING, EVENT, TABLE OWNER, TABLE, LEVEL (ROW or STATEMENT).
    // CLUSTER: KEY COLUMNS.
    QMap<QString, QString> options;
    QString source;    // the statement as written
};

// A column as the session sees it: its name as stored and its declared type.
struct ColumnType {
    QString name;
    QString type;
};

struct Context {
    Context(QString login = {}) : user(std::move(login)) {}
    QString user;  // the login's schema, which SQLite knows as "main"
    QString currentSchema;  // where unqualified sequences are; empty: the login's
    // The columns of [owner.]table (no owner: the login's own names); empty
    // when the name is not known. Unset in translations without a session.
    std::function<std::vector<ColumnType>(const QString& owner, const QString& table)> columns;
    // The name of a table or view of a schema as it is stored; empty when none or not a schema's own.
    std::function<QString(const QString& owner, const QString& table)> tableName;
    QString dateFormat = QStringLiteral("DD-MON-RR");  // the session's NLS_DATE_FORMAT
    // The names of the columns an SQLite query returns; throws Oracle's error
    // for one that does not prepare. Unset in translations without a session.
    std::function<QStringList(const QString& sqliteQuery)> queryColumns;
    // The login's package functions as PACKAGE.FUNCTION, upper case.
    QSet<QString> packageFunctions;
    // Whether a table of the login is a global temporary table, whose rows
    // the session keeps in its own TEMP table of that name.
    std::function<bool(const QString& table)> sessionTemporary;
    // The condition picking out one partition's rows of [owner.]table (no
    // owner: the login's); throws Oracle's error for a table without it.
    std::function<QString(const QString& owner, const QString& table, const QString& partition)> partitionRows;
};

struct Translation {
    StatementKind kind = StatementKind::Invalid;
    QString sql;  // SQLite text; empty for Commit, Rollback, NoOp and Invalid
    // Names written before a "." (schemas, tables, aliases), upper case:
    // only schemas named here may be used, as unqualified names stay in
    // the login's schema.
    QStringList qualifiers;
    // Explain: the statement to explain (Oracle text), the plan's
    // STATEMENT_ID (null when not set) and the plan table, upper case.
    QString explained;
    QString statementId;
    QString planOwner, planTable;
    CatalogStatement catalog;  // Catalog
    QStringList followUps;     // SQLite statements to run after sql, as one statement
};

// Translates one Oracle statement. Throws DbError for Oracle errors found
// while reading it (ORA-00911, ORA-00907, ORA-01756, ORA-01861).
Translation translate(const QString& oracleSql, const Context& context);
inline QString rewrite(const QString& oracleSql, const Context& context)
{
    return translate(oracleSql, context).sql;
}

// Splits a script into statements at ";" outside literals and comments; a
// stored program (CREATE PROCEDURE, FUNCTION, PACKAGE, TRIGGER) runs up to a
// line holding only "/", as in SQL*Plus.
QStringList splitScript(const QString& script);

}  // namespace sirol::sim
