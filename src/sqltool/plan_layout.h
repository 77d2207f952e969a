#pragma once

#include <array>

namespace sirol::sqltool {

// Places and sizes in twips. A control inside a tab strip is placed
// relative to that strip.
struct TwipRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TwipRect&) const = default;
};

// The controls of one editor tab.
struct TabLayout {
    TwipRect richtxt, imgSplitterw, picSplitterw, SSTab2, msh, TreeView;
};

// The row of command buttons, the label and the row-limit box, in order.
enum ButtonRow { cmd_open, cmd_store, cmd_output, cmd_commit, cmd_rollback, cmddata, cmdplan, Label1, txt_limit };
inline constexpr int kButtonRowSize = 9;
inline constexpr int kTabCount = 10;

struct PlanLayout {
    TwipRect cmschema, TV, imgSplitter, picSplitter, SSTab1;
    std::array<TwipRect, kButtonRowSize> row;
    std::array<TabLayout, kTabCount> tabs;
};

// The smallest outer size the window may take.
inline constexpr int kMinWidth = 3000;
inline constexpr int kMinHeight = 300;
// Where every tab's split starts and where closing puts it back.
inline constexpr int kFirstSplit = 4680;
inline constexpr int kFirstVerticalSplit = 3840;

// The places before the first resize.
PlanLayout design_layout();

// The resize pass for an outer window size of W × H twips.
void form_resize(PlanLayout& l, int W, int H);
// Lays the window out for a vertical split at x (clamped to 1500 … W − 1500).
void size_controls(PlanLayout& l, int x, int W);
// Lays out tab k's horizontal split at y.
void h_size_controls(PlanLayout& l, int k, int y);

// The heights the opening work gives every tab for a window H twips high:
// the editor 77% of the tab strip, the result strip below it.
void opening_layout(PlanLayout& l, int H);

// Where the bars go while a split is dragged.
int vertical_bar_left(int imageLeft, int mouseX, int W);
int horizontal_bar_top(int imageTop, int mouseY, int H);
// The bar's thickness from the image's: whole twips, halved, remainder dropped.
int bar_thickness(double imageTwips);

}  // namespace sirol::sqltool
