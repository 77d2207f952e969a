#pragma once

// The demo instance's own workload: a few sessions of the seed's users that
// run queries and DML while nobody else works, some holding transactions
// open for a while, and now and then push one of the health figures across
// its usual warning line, so that the instance monitor has something to show.
// It runs on no thread of its own: the model steps it one second of clock
// time at a time before each statement of a real session.

#include <cstdint>
#include <vector>

namespace sirol::sim {

class PerfModel;

class Workload {
public:
    explicit Workload(PerfModel& model);
    // The work of one second; second counts from the clock's zero, so the
    // pattern repeats each minute.
    void step(std::int64_t second);

    // The phase of the minute in which each figure is pushed across its line.
    enum class Strain { None, Library, Dictionary, Buffer, Redo };
    static Strain strainAt(std::int64_t second);

private:
    std::uint32_t random();
    int between(int low, int high) { return low + static_cast<int>(random() % static_cast<std::uint32_t>(high - low + 1)); }

    PerfModel& model_;
    std::vector<int> sids_;
    std::uint32_t seed_ = 12345;
    std::int64_t statements_ = 0;
};

}  // namespace sirol::sim
