#pragma once

#include <vector>

#include <QString>

#include "common/db/driver.h"
#include "common/db/error.h"

// Anonymous PL/SQL blocks of the simple kind tools send:
//   [DECLARE name type [:= literal]; ...]
//   BEGIN statement; ... [EXCEPTION WHEN OTHERS THEN NULL;] END [name];
// with the statements NULL, COMMIT, ROLLBACK, INSERT, UPDATE, DELETE,
// EXECUTE IMMEDIATE '<sql>' and calls of stored procedures whose arguments
// are literals, bind markers, declared variables, USER or package constants,
// in positional or named ("formal => value") notation. A line holding only "/"
// may follow.
namespace sirol::sim {

// An argument of a call.
struct BlockArgument {
    enum class Kind { Literal, Marker, Variable, User };  // User: the login's name, as the function USER gives it
    Kind kind = Kind::Literal;
    db::BoundParam literal;  // Literal: an input value
    int index = 0;           // Marker: which of the block's markers; Variable: which variable
    QString formal;          // named notation "formal => value": the formal's name, upper case
};

struct BlockStatement {
    enum class Kind { Null, Commit, Rollback, Sql, ExecuteImmediate, Call };
    Kind kind = Kind::Null;
    int line = 1, column = 1;  // where the statement starts in the block
    // Sql: the statement as written; ExecuteImmediate: the literal's text;
    // Call: the procedure's name, parts joined by ".".
    QString text;
    int firstMarker = 0, markers = 0;  // Sql: the block's markers it holds
    std::vector<BlockArgument> arguments;  // Call
};

struct BlockVariable {
    QString name;  // upper case
    db::ParamType type = db::ParamType::String;
    db::Value value;  // the default, null when none
};

struct Block {
    std::vector<BlockVariable> variables;
    std::vector<BlockStatement> statements;
    bool ignoreErrors = false;  // EXCEPTION WHEN OTHERS THEN NULL
    int markers = 0;            // "?" and ":name" markers, each taking the next parameter
};

// Whether the text starts with BEGIN or DECLARE (after white space and comments).
bool isBlock(const QString& sql);

// Reads a block. What it cannot read fails as Oracle's compiler does:
// ORA-06550 with the line and column, then PLS-00103 and the like.
Block parseBlock(const QString& sql);

// "ORA-06550: line L, column C:\n<message>", as DbError 6550.
db::DbError compileError(int line, int column, const QString& message);

}  // namespace sirol::sim
