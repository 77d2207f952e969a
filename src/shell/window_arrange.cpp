#include "shell/window_arrange.h"

#include <algorithm>

namespace sirol::shell {

namespace {
// Splits length into count parts that differ by at most one pixel.
std::vector<std::pair<int, int>> split(int start, int length, int count)
{
    std::vector<std::pair<int, int>> parts;
    for (int i = 0; i < count; ++i) {
        const int from = start + static_cast<int>(static_cast<long long>(length) * i / count);
        const int to = start + static_cast<int>(static_cast<long long>(length) * (i + 1) / count);
        parts.emplace_back(from, to - from);
    }
    return parts;
}
}  // namespace

std::vector<QRect> tile_horizontal(int count, const QRect& area)
{
    std::vector<QRect> out;
    if (count <= 0) return out;
    for (auto [y, h] : split(area.top(), area.height(), count))
        out.emplace_back(area.left(), y, area.width(), h);
    return out;
}

std::vector<QRect> tile_vertical(int count, const QRect& area)
{
    std::vector<QRect> out;
    if (count <= 0) return out;
    for (auto [x, w] : split(area.left(), area.width(), count))
        out.emplace_back(x, area.top(), w, area.height());
    return out;
}

std::vector<QPoint> arrange_icons(int count, const QRect& area, const QSize& icon)
{
    std::vector<QPoint> out;
    if (count <= 0 || icon.width() <= 0 || icon.height() <= 0) return out;
    const int perRow = std::max(1, area.width() / icon.width());
    for (int i = 0; i < count; ++i) {
        const int row = i / perRow, col = i % perRow;
        out.emplace_back(area.left() + col * icon.width(),
                         area.top() + area.height() - (row + 1) * icon.height());
    }
    return out;
}

}  // namespace sirol::shell
