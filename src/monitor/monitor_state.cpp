#include "monitor/monitor_state.h"

#include <QApplication>

namespace sirol::monitor {

MonitorState::MonitorState()
{
    for (auto& ring : y) ring.fill(kNoValue);
    shared_free_mb.fill(kNoValue);
    active_count.fill(kNoValue);
}

namespace {

std::unique_ptr<MonitorState>& stateSlot()
{
    static std::unique_ptr<MonitorState> s;
    return s;
}

class SystemBeeper final : public Beeper {
public:
    void beep() override { QApplication::beep(); }
};

std::unique_ptr<Beeper>& beeperSlot()
{
    static std::unique_ptr<Beeper> b;
    return b;
}

}  // namespace

MonitorState& monitorState()
{
    auto& s = stateSlot();
    if (!s) s = std::make_unique<MonitorState>();
    return *s;
}

void resetMonitorState() { stateSlot() = std::make_unique<MonitorState>(); }

Beeper& beeper()
{
    auto& b = beeperSlot();
    if (!b) b = std::make_unique<SystemBeeper>();
    return *b;
}

void setBeeper(std::unique_ptr<Beeper> b) { beeperSlot() = std::move(b); }

}  // namespace sirol::monitor
