#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "sim/dialect.h"

// Small helpers over the nested tokens of one query level, shared by the
// rewrites of Oracle's query forms.
namespace sirol::sim {

inline bool isWordNode(const Node& n, const char* w) { return n.token.kind == TokenKind::Word && n.token.text == QLatin1String(w); }
inline bool isOpNode(const Node& n, const char* op) { return n.token.kind == TokenKind::Op && n.token.text == QLatin1String(op); }
inline bool isNameNode(const Node& n) { return n.token.kind == TokenKind::Word || n.token.kind == TokenKind::Quoted; }

// The name a word or quoted token stands for: words upper case, quoted ones as written.
inline QString nodeName(const Node& n)
{
    if (n.token.kind == TokenKind::Quoted) return n.token.text.mid(1, n.token.text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return n.token.text;
}

// A group that holds a query: "(SELECT ...)" or "(WITH ...)".
inline bool isSubquery(const Node& n)
{
    return n.isGroup() && !n.children.empty() && (isWordNode(n.children[0], "SELECT") || isWordNode(n.children[0], "WITH"));
}

// A made-up token standing near another one.
inline Node madeNode(TokenKind kind, const QString& text, const Node& near, bool space = true)
{
    Node n;
    n.token = near.token;
    n.token.kind = kind;
    n.token.text = text;
    n.token.original = text;
    n.token.spaceBefore = space;
    n.token.rewritten = false;
    return n;
}

inline Node madeWord(const QString& w, const Node& near) { return madeNode(TokenKind::Word, w, near); }

inline Node madeGroup(std::vector<Node> children, const Node& near, bool space = true)
{
    Node g = madeNode(TokenKind::LParen, QStringLiteral("("), near, space);
    if (!children.empty()) children.front().token.spaceBefore = false;
    g.children = std::move(children);
    return g;
}

// Appends nodes, the first one after a blank.
inline void appendSpaced(std::vector<Node>& out, std::vector<Node> part)
{
    if (!part.empty()) part.front().token.spaceBefore = true;
    out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
}

// Index of the first top-level word w in [from, nodes.size()), or nodes.size().
inline size_t findWord(const std::vector<Node>& nodes, const char* w, size_t from = 0)
{
    for (size_t i = from; i < nodes.size(); ++i)
        if (isWordNode(nodes[i], w)) return i;
    return nodes.size();
}

// The nodes as SQL text again: with the blanks as written, or without any.
inline QString nodesText(const std::vector<Node>& nodes, bool spaced = true)
{
    QString out;
    for (const Node& n : nodes) {
        if (spaced && n.token.spaceBefore) out += u' ';
        out += n.isGroup() ? u'(' + nodesText(n.children, spaced) + u')' : n.token.text;
    }
    return out;
}

// Whether nodes[i] is the argument group of a rewritten call whose name
// carries the heading of the whole call as written (its original text cleared).
inline bool coveredByCall(const std::vector<Node>& nodes, size_t i)
{
    return i > 0 && nodes[i].isGroup() && nodes[i].token.original.isEmpty() && nodes[i - 1].token.rewritten;
}

// The heading Oracle gives an expression: its text upper-cased, without blanks.
inline QString headingOf(const std::vector<Node>& nodes)
{
    QString out;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (coveredByCall(nodes, i)) continue;
        out += n.isGroup() ? u'(' + headingOf(n.children) + u')' : n.token.original.toUpper();
    }
    return out;
}

}  // namespace sirol::sim
