// The table alias of UPDATE and DELETE as SQLite reads it: after AS, and
// never before a column that SET assigns.
#include "sim/dml_aliases.h"

#include "sim/dialect_rules.h"

namespace sirol::sim {

namespace {

bool isClauseWord(const Token& t)
{
    return isWordToken(t, "SET") || isWordToken(t, "WHERE") || isWordToken(t, "RETURNING") || isWordToken(t, "LOG")
           || isWordToken(t, "PARTITION") || isWordToken(t, "AS");
}

// Drops "qualifier." before the column of each assignment in [from, to).
void unqualifyAssignments(std::vector<Token>& t, size_t from, size_t to, const QStringList& qualifiers)
{
    int depth = 0;
    bool atItem = true;
    bool targets = false;  // inside (a.x, a.y) = (subquery)
    for (size_t i = from; i < to && i < t.size(); ++i) {
        if (t[i].kind == TokenKind::LParen) {
            if (depth++ == 0) targets = atItem;
            continue;
        }
        if (t[i].kind == TokenKind::RParen) {
            if (--depth == 0) targets = false;
            atItem = false;
            continue;
        }
        const bool listLevel = depth == 0 || (depth == 1 && targets);
        if (t[i].kind == TokenKind::Comma) {
            atItem = atItem || listLevel;
            continue;
        }
        if (atItem && listLevel && isNameAt(t, i) && i + 2 < to && t[i + 1].kind == TokenKind::Dot && isNameAt(t, i + 2)
            && qualifiers.contains(unquoted(t[i]).toUpper())) {
            const bool space = t[i].spaceBefore;
            t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(i + 2));
            t[i].spaceBefore = space;
            to -= 2;
        }
        atItem = false;
    }
}

}  // namespace

void dmlAliases(std::vector<Token>& t)
{
    const bool update = !t.empty() && isWordToken(t[0], "UPDATE");
    const bool remove = !t.empty() && isWordToken(t[0], "DELETE");
    if (!update && !remove) return;
    size_t i = 1;
    if (remove && i < t.size() && isWordToken(t[i], "FROM")) ++i;
    if (!isNameAt(t, i)) return;  // a subquery, or nothing
    if (i + 2 < t.size() && t[i + 1].kind == TokenKind::Dot && isNameAt(t, i + 2)) i += 2;
    QStringList qualifiers{unquoted(t[i]).toUpper()};
    ++i;
    if (isNameAt(t, i) && !isClauseWord(t[i])) {
        qualifiers << unquoted(t[i]).toUpper();
        Token as = t[i];
        as.kind = TokenKind::Word;
        as.text = as.original = QStringLiteral("AS");
        as.spaceBefore = true;
        t.insert(t.begin() + static_cast<long>(i), as);
        i += 2;
    }
    if (!update || i >= t.size() || !isWordToken(t[i], "SET")) return;
    size_t end = i + 1;
    for (int depth = 0; end < t.size(); ++end) {
        if (t[end].kind == TokenKind::LParen) ++depth;
        if (t[end].kind == TokenKind::RParen) --depth;
        if (depth == 0 && (isWordToken(t[end], "WHERE") || isWordToken(t[end], "RETURNING"))) break;
    }
    unqualifyAssignments(t, i + 1, end, qualifiers);
}

}  // namespace sirol::sim
