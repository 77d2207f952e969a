#include "monitor/graph_layout.h"

namespace sirol::monitor {

std::vector<LayoutLine> layoutLines()
{
    std::vector<LayoutLine> out;
    for (int g = 0; g < 6; ++g) {
        const double r = (g % 3) * 0.3, c = g < 3 ? 0.0 : 0.5;
        out.push_back({g, LineStyle::AxisY, 0.045 + c, r + 0.1, 0.045 + c, r + 0.2965});
        out.push_back({g, g >= 4 ? LineStyle::AxisDotted : LineStyle::AxisSolid, 0.049 + c, r + 0.3, 0.45 + c, r + 0.3});
        for (double y : {0.1, 0.15, 0.2, 0.25}) out.push_back({g, LineStyle::Grid, 0.05 + c, r + y, 0.45 + c, r + y});
    }
    // The warning lines stay at 99, 90, 90 and 1 % whatever the thresholds.
    out.push_back({1, LineStyle::Red, 0.05, 0.402, 0.45, 0.402});
    out.push_back({2, LineStyle::Red, 0.05, 0.72, 0.45, 0.72});
    out.push_back({3, LineStyle::Red, 0.55, 0.12, 0.95, 0.12});
    out.push_back({4, LineStyle::Red, 0.55, 0.598, 0.95, 0.598});
    return out;
}

std::vector<LayoutLabel> layoutLabels()
{
    static const double tops[5] = {0.095, 0.145, 0.195, 0.245, 0.295};
    static const double shortLeft[5] = {0.018, 0.023, 0.023, 0.023, 0.028};
    std::vector<LayoutLabel> out;
    for (int g = 0; g < 6; ++g) {
        const double r = (g % 3) * 0.3;
        for (int level = 0; level < 5; ++level) {
            // Graph 0's and graph 5's labels are numbers of any length and
            // stand flush; the percentages step in as they get shorter.
            const bool flush = g == 0 || g == 5;
            const double left = (flush ? 0.018 : shortLeft[level]) + (g < 3 ? 0.0 : 0.5);
            out.push_back({g, level, left, r + tops[level]});
        }
    }
    return out;
}

std::vector<LayoutTitle> layoutTitles()
{
    static const char* const texts[6] = {"-Shared Pool Size Free Memory(Mega)",  "-Library Cache Hit Ratio(%)",
                                         "-Dictionary Cache Hit Ratio(%)",       "-Buffer Cache Hit Ratio(%)",
                                         "-Redo Buffer Allocation Retries Hit Ratio(%)", "-Active Transactions"};
    std::vector<LayoutTitle> out;
    for (int g = 0; g < 6; ++g)
        out.push_back({g, QString::fromLatin1(texts[g]), (g < 3 ? 0.05 : 0.55), (g % 3) * 0.3 + 0.31});
    return out;
}

}  // namespace sirol::monitor
