#pragma once

// The time axis of the running graphs: ten ticks tied to the ring slots 0,
// 11, 21, 31, 41 (first half) and 50, 60, 70, 80, 90 (second half), each
// with one time label per graph cell. Which ticks show, where, and which
// labels take the time of a sample, by whole slot ages and the counters.

#include <optional>
#include <vector>

#include "monitor/ring.h"

namespace sirol::monitor {

inline constexpr int kTicks = 10;
int tickSlot(int k);  // k = 1..10

struct TickPlace {
    int k = 0;       // 1..10
    double x = 0;    // left column; the right column adds 0.5
};

// The visible ticks. At a sample the counters are those of the sample (not
// yet advanced); between samples, as the last sample left them advanced.
std::vector<TickPlace> visibleTicks(const RingCounters& c, Moment m);

// At a sample: the label to caption with the sample's time and its partner
// fifty slots away to empty.
struct CaptionStep {
    int caption = 0;
    int clear = 0;
};
std::optional<CaptionStep> captionAt(const RingCounters& c);

// Geometry of a tick and its label in cell g, as fractions of the client.
inline double tickX(const TickPlace& t, int graph) { return t.x + (graph < 3 ? 0.0 : 0.5); }
inline double tickTop(int graph) { return rowTop(graph) + 0.085; }
inline double tickBottom(int graph) { return rowTop(graph) + 0.095; }
inline double labelLeft(const TickPlace& t, int graph) { return tickX(t, graph) - 0.02; }
inline double labelTop(int graph) { return rowTop(graph) + 0.065; }

}  // namespace sirol::monitor
