#include "sim/index_owner.h"

#include "sim/dialect_rules.h"

namespace sirol::sim {

namespace {

}  // namespace

void moveIndexTableOwner(std::vector<Token>& t)
{
    size_t index = 0;
    while (index < t.size() && !isWordToken(t[index], "INDEX")) ++index;
    const size_t name = index + 1;
    size_t on = name;
    while (on < t.size() && !isWordToken(t[on], "ON")) ++on;
    if (!isNameAt(t, on + 1) || on + 2 >= t.size() || t[on + 2].kind != TokenKind::Dot || !isNameAt(t, on + 3)) return;
    const Token owner = t[on + 1];
    const bool qualified = name + 1 < t.size() && t[name + 1].kind == TokenKind::Dot;
    if (qualified && unquoted(t[name]) != unquoted(owner)) return;
    t.erase(t.begin() + static_cast<long>(on + 1), t.begin() + static_cast<long>(on + 3));
    t[on + 1].spaceBefore = true;
    if (!qualified) {
        Token dot = owner;
        dot.kind = TokenKind::Dot;
        dot.text = dot.original = QStringLiteral(".");
        dot.spaceBefore = false;
        Token moved = owner;
        moved.spaceBefore = true;
        t[name].spaceBefore = false;
        t.insert(t.begin() + static_cast<long>(name), {moved, dot});
    }
}

}  // namespace sirol::sim
