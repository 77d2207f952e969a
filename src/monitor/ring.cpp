#include "monitor/ring.h"

#include <cmath>

namespace sirol::monitor {

int newestSlot(const RingCounters& c, Moment m)
{
    if (m == Moment::AtSample) return c.sample_slot;
    return c.sample_slot == 0 ? 100 : c.sample_slot - 1;
}

std::vector<Segment> segments(const std::array<float, kSlots>& heights, const RingCounters& c, Moment m, int graph)
{
    std::vector<Segment> out;
    if (c.samples < 2) return out;
    const int newest = newestSlot(c, m);
    const bool firstPass = c.samples <= kSlots;
    const double right = rightEdge(graph);
    for (int j = 0; j < kSlots; ++j) {
        const int older = j == 0 ? 100 : j - 1;
        const int a = age(j, newest);
        if (a > 50) continue;
        // In the first pass only slots sampled since the start count; the
        // segment from slot 100 to slot 0 comes with the second pass.
        if (firstPass && (j < 1 || j > newest)) continue;
        const double y1 = heights[static_cast<size_t>(older)], y2 = heights[static_cast<size_t>(j)];
        if (std::isnan(y1) || std::isnan(y2)) continue;
        const double x2 = right - kStep * a;
        out.push_back({x2 - kStep, y1, x2, y2});
    }
    return out;
}

}  // namespace sirol::monitor
