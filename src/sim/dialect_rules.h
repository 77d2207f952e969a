#pragma once

#include <vector>

#include <QString>

#include "sim/dialect.h"

// The rewriting rules of the Oracle-dialect layer: statement forms SQLite
// spells differently and token-local rewrites, applied before emitting.
namespace sirol::sim {

bool isWordToken(const Token& t, const char* w);
// t[i] is the word w; false past the end.
bool isWordAt(const std::vector<Token>& t, size_t i, const char* w);
// t[i] is a name, a word or a quoted name; false past the end.
bool isNameAt(const std::vector<Token>& t, size_t i);
// A name token without its quotes, doubled quotes made single.
QString unquoted(const Token& t);
// Index of the token closing the group opened at t[open], or t.size().
size_t closing(const std::vector<Token>& t, size_t open);

// Statement forms SQLite spells differently. Returns further statements to
// run after this one, as one ALTER TABLE may do several things.
std::vector<std::vector<Token>> reshape(std::vector<Token>& t);

// Token-local rewrites: names, literals and pseudo-columns.
std::vector<Token> localRewrites(const std::vector<Token>& in, const Context& ctx);

}  // namespace sirol::sim
