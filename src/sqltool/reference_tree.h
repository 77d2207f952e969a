#pragma once

#include <span>

#include <QString>

namespace sirol {
class KeyedTree;
}

namespace sirol::sqltool {

// Image numbers of the SQL tool's tree (ImageList1).
namespace tree_image {
constexpr int SchemaRoot = 1;
constexpr int HintRoot = 2;
constexpr int Category = 3;
constexpr int Syntax = 4;
constexpr int FunctionRoot = 5;
constexpr int Entry = 6;
}  // namespace tree_image

// One node of the reference of SQL functions and optimizer hints. Texts are
// UTF-8. The function root, three entries and two syntax lines have keys that
// differ from their texts.
struct ReferenceNode {
    const char* parentKey;  // null for a root
    const char* key;
    const char* text;
    int image;
    bool reveal;  // made visible right after it is added
};

// The tool tip of one syntax line, looked up by the node's text.
struct ReferenceTip {
    const char* syntaxText;
    const char* tip;
};

// The 249 reference nodes in order of addition: the function and hint roots,
// the 6 function and 7 hint classes, then each entry followed by its syntax
// line. Added right after the schema root they take places 2 to 250.
std::span<const ReferenceNode> reference_nodes();

// The 117 tips, one per syntax line: the hints first, then the functions.
std::span<const ReferenceTip> reference_tips();

// Adds the reference nodes to the tree in order, making "Aggregate" and
// "Other" visible as they are added. Throws what the tree throws.
void add_reference_nodes(KeyedTree& tree);

// The tip for a node whose text is exactly (with case) a syntax line; empty
// for any other text.
QString reference_tip(const QString& nodeText);

}  // namespace sirol::sqltool
