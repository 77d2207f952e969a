#pragma once

// The fixed parts of the monitor's six graph cells as fractions of the
// client area: axes, grid lines, the red warning lines, the titles and the
// y-axis labels. The window multiplies them by its size at every layout.

#include <array>
#include <vector>

#include <QString>

namespace sirol::monitor {

enum class LineStyle { AxisY, AxisSolid, AxisDotted, Grid, Red };

struct LayoutLine {
    int graph;
    LineStyle style;
    double x1, y1, x2, y2;
};

struct LayoutLabel {
    int graph;
    int level;       // 0: "100", 1: "75", 2: "50", 3: "25", 4: "0"
    double left, top;
};

struct LayoutTitle {
    int graph;
    QString text;
    double left, top;
};

std::vector<LayoutLine> layoutLines();
std::vector<LayoutLabel> layoutLabels();
std::vector<LayoutTitle> layoutTitles();

// The height of a percentage v in graph g's cell.
inline double yOfPercent(double v, int graph) { return (graph % 3) * 0.3 + 0.1 + 0.002 * (100 - v); }

// The design captions of the y-axis labels of graphs 1 to 4.
inline const std::array<QString, 5>& percentCaptions()
{
    static const std::array<QString, 5> c{QStringLiteral("100"), QStringLiteral("75"), QStringLiteral("50"), QStringLiteral("25"),
                                          QStringLiteral("0")};
    return c;
}

}  // namespace sirol::monitor
