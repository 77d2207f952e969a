#pragma once

// The monitor's sample ring: 101 slots per figure, the counters that say
// which slot the next sample goes into and how far the two halves of the ring
// have scrolled, and the segments of a running graph taken from them. Every
// placement is by whole slot ages; the widths are fractions of the client
// width, 0.008 per sample.

#include <array>
#include <vector>

namespace sirol::monitor {

inline constexpr int kSlots = 101;
inline constexpr double kStep = 0.008;

struct RingCounters {
    int sample_slot = 0;      // slot of the next sample
    bool high_started = false;
    int high_count = 50;      // 50..150
    long long samples = 0;    // samples since the last start (load or Stop)

    void reset() { *this = RingCounters{}; }
    // Step 3 of a sample: the sample in slot 50 draws with the second half on.
    void beginSample()
    {
        ++samples;
        if (sample_slot == 50) high_started = true;
    }
    // After the sample: the next slot, the second half counted on.
    void advance()
    {
        sample_slot = sample_slot == 100 ? 0 : sample_slot + 1;
        if (high_started) high_count = high_count == 150 ? 50 : high_count + 1;
    }
    // The running sums the original kept, derived from the counters.
    double shiftLow() const { return kStep * sample_slot; }
    double shiftHigh() const { return kStep * (high_count - 49); }
};

// The newest slot drawn: at a sample the slot being sampled, between samples
// the slot sampled last.
enum class Moment { AtSample, BetweenSamples };
int newestSlot(const RingCounters& c, Moment m);
inline int age(int slot, int newest) { return ((newest - slot) % kSlots + kSlots) % kSlots; }

// Right end of the graphs: graph g's newest point, as a fraction of the width.
inline double rightEdge(int graph) { return graph < 3 ? 0.45 : 0.95; }
inline double rowTop(int graph) { return (graph % 3) * 0.3; }

struct Segment {
    double x1, y1, x2, y2;  // fractions of the client width and height
};

// The segments of one graph: the newest 51 of the ring, the newest at the
// right edge; slots from before the last start, and slots without a value,
// are not drawn.
std::vector<Segment> segments(const std::array<float, kSlots>& heights, const RingCounters& c, Moment m, int graph);

// Seconds counted towards the next sample: a sample every interval ticks,
// redraws between them.
class TickScheduler {
public:
    void start() { tick_count_ = 1; }
    // True when this tick takes a sample.
    bool tick(int interval)
    {
        if (tick_count_ != interval) {
            ++tick_count_;
            return false;
        }
        tick_count_ = 1;
        return true;
    }
    int tickCount() const { return tick_count_; }

private:
    int tick_count_ = 1;
};

}  // namespace sirol::monitor
