#pragma once

#include <vector>

#include <QRect>

namespace sirol::shell {

// Child-window arrangements the multiple-document area lacks. Each takes the
// number of windows and the client area and gives one rectangle per window.
std::vector<QRect> tile_horizontal(int count, const QRect& area);  // one above the other
std::vector<QRect> tile_vertical(int count, const QRect& area);    // side by side
// Minimised windows in rows along the bottom edge, left to right, rows
// stacking upwards when one row is full.
std::vector<QPoint> arrange_icons(int count, const QRect& area, const QSize& icon);

}  // namespace sirol::shell
