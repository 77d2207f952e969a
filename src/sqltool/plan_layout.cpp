#include "sqltool/plan_layout.h"

#include <cmath>

namespace sirol::sqltool {

namespace {

constexpr std::array<int, kButtonRowSize> kRowOffsets{0, 360, 720, 1200, 1560, 2040, 2400, 2880, 4560};

// The per-tab widths and heights that follow the tab strip.
void follow_strip(PlanLayout& l, TabLayout& t)
{
    t.richtxt.width = l.SSTab1.width - 100;
    t.SSTab2.width = l.SSTab1.width - 100;
    t.SSTab2.height = l.SSTab1.height - t.SSTab2.top - 50;
    t.msh.width = t.SSTab2.width - 100;
    t.msh.height = t.SSTab2.height - t.msh.top - 350;
    t.TreeView.width = t.SSTab2.width - 100;
    // The grid's top serves the plan tree too.
    t.TreeView.height = t.SSTab2.height - t.msh.top - 350;
}

void follow_bar(const PlanLayout& l, TabLayout& t)
{
    t.imgSplitterw.width = l.SSTab1.width;
    t.picSplitterw.width = l.SSTab1.width;
}

}  // namespace

PlanLayout design_layout()
{
    PlanLayout l;
    l.cmschema = {75, 0, 3840, 300};
    l.TV = {75, 360, 3840, 6000};
    l.imgSplitter = {kFirstVerticalSplit, 0, 150, 6500};
    l.picSplitter = {kFirstVerticalSplit, 0, 75, 6480};
    l.SSTab1 = {kFirstVerticalSplit + 200, 360, 8000, 9000};
    for (int i = 0; i < kButtonRowSize; ++i)
        l.row[static_cast<size_t>(i)] = {l.SSTab1.left + kRowOffsets[static_cast<size_t>(i)], 50, 375, 250};
    l.row[Label1] = {l.SSTab1.left + kRowOffsets[Label1], 120, 1680, 250};
    l.row[txt_limit] = {l.SSTab1.left + kRowOffsets[txt_limit], 50, 495, 270};
    for (int i = 0; i < kTabCount; ++i) {
        TabLayout& t = l.tabs[static_cast<size_t>(i)];
        const int barHeight = i < 2 ? 170 : 165;
        t.richtxt = {45, 360, 7900, kFirstSplit - 280};
        t.imgSplitterw = {45, kFirstSplit, 8000, barHeight};
        t.picSplitterw = {45, kFirstSplit, 8000, barHeight / 2};
        t.SSTab2 = {45, kFirstSplit + 200, 7900, 3900};
        t.msh = {50, 70, 7800, 3480};
        t.TreeView = {50, 70, 7800, 3480};
    }
    return l;
}

void form_resize(PlanLayout& l, int W, int H)
{
    l.TV.height = H - 400 - l.TV.top;
    l.SSTab1.height = H - 400 - l.SSTab1.top;
    l.SSTab1.width = W - 200 - l.SSTab1.left;
    for (int i = 0; i < kTabCount; ++i) {
        TabLayout& t = l.tabs[static_cast<size_t>(i)];
        follow_strip(l, t);
        h_size_controls(l, i, t.imgSplitterw.top);
        follow_bar(l, t);
    }
    l.imgSplitter.height = H;
    l.picSplitter.height = H;
    size_controls(l, l.imgSplitter.left, W);
}

void size_controls(PlanLayout& l, int x, int W)
{
    if (x < 1500) x = 1500;
    if (x > W - 1500) x = W - 1500;  // on a window narrower than 3000 this bound wins
    l.TV.width = x;
    l.cmschema.width = x;
    l.imgSplitter.left = x;
    l.SSTab1.left = l.TV.width + 200;
    for (int i = 0; i < kButtonRowSize; ++i)
        l.row[static_cast<size_t>(i)].left = l.SSTab1.left + kRowOffsets[static_cast<size_t>(i)];
    l.SSTab1.width = W - 200 - l.SSTab1.left;
    for (TabLayout& t : l.tabs) {
        follow_strip(l, t);
        follow_bar(l, t);
    }
}

void h_size_controls(PlanLayout& l, int k, int y)
{
    TabLayout& t = l.tabs[static_cast<size_t>(k)];
    t.richtxt.height = y - 280;
    t.imgSplitterw.top = y;
    t.SSTab2.top = y + 200;
    t.SSTab2.height = l.SSTab1.height - t.SSTab2.top - 50;
    t.msh.height = t.SSTab2.height - t.msh.top - 350;
    t.TreeView.height = t.msh.height;
}

void opening_layout(PlanLayout& l, int H)
{
    for (TabLayout& t : l.tabs) {
        l.SSTab1.height = H - 400 - l.SSTab1.top;
        t.richtxt.height = static_cast<int>(std::lround(l.SSTab1.height * 0.77));
        t.SSTab2.top = t.richtxt.height + 480;
        t.SSTab2.height = l.SSTab1.height - t.SSTab2.top - 50;
    }
}

int vertical_bar_left(int imageLeft, int mouseX, int W)
{
    int p = imageLeft + mouseX;
    if (p < 500)
        p = 500;
    else if (p > W - 500)
        p = W - 500;
    return p;
}

int horizontal_bar_top(int imageTop, int mouseY, int H)
{
    const int p = imageTop + mouseY;
    if (p < 500) return 600;  // 600, not 500: the bar keeps clear of the tab row
    if (p > H - 1500) return H - 1500;
    return p;
}

int bar_thickness(double imageTwips) { return static_cast<int>(std::lround(imageTwips)) / 2; }

}  // namespace sirol::sqltool
