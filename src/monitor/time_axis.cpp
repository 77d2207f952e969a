#include "monitor/time_axis.h"

namespace sirol::monitor {

namespace {
constexpr int kSlotOf[kTicks] = {0, 11, 21, 31, 41, 50, 60, 70, 80, 90};
}

int tickSlot(int k) { return kSlotOf[k - 1]; }

std::vector<TickPlace> visibleTicks(const RingCounters& c, Moment m)
{
    // Between samples every position is one step further on, so that a tick
    // stands where the sample that passed it left it.
    const double step = m == Moment::AtSample ? 0.0 : kStep;
    std::vector<TickPlace> out;
    for (int k = 1; k <= kTicks; ++k) {
        const int t = tickSlot(k);
        const bool high = k > 5;
        const int counter = high ? c.high_count : c.sample_slot;
        // The tick's slot must have been sampled since the start.
        const int first = k == 1 ? 1 : (high ? t + 1 : t);
        if (counter < first || counter - t > 50) continue;
        out.push_back({k, rightEdge(0) + step - kStep * (counter - t)});
    }
    return out;
}

std::optional<CaptionStep> captionAt(const RingCounters& c)
{
    for (int k = 1; k <= 5; ++k)
        if (c.sample_slot == tickSlot(k) + (k == 1 ? 1 : 0)) return CaptionStep{k, k + 5};
    for (int k = 6; k <= 10; ++k)
        if (c.high_count == tickSlot(k) + 1) return CaptionStep{k, k - 5};
    return std::nullopt;
}

}  // namespace sirol::monitor
