#pragma once

// What the instance monitor keeps for the whole run, apart from its window:
// the sample rings and their time stamps, the counter stores, the pool size,
// the sessions it switched trace on in, and the services a sample uses (the
// beep and the monitor's own session), each replaceable by tests.

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/db/value.h"
#include "monitor/figures.h"
#include "monitor/monitor_settings.h"
#include "monitor/ring.h"

namespace sirol::monitor {

struct MonitorState {
    RingCounters ring;
    // Heights per graph and slot, as fractions of the client height.
    std::array<std::array<float, kSlots>, 6> y{};
    std::array<float, kSlots> shared_free_mb{};
    std::array<float, kSlots> active_count{};
    std::array<QString, kSlots> sample_times;
    std::array<QString, 6> view_flags;
    float shared_pool_mb = 0;
    int active_max = 1;
    std::array<CounterStores, 4> stores;
    std::array<std::optional<int>, 4> current_ratio;
    // Sessions with trace switched on by the monitor: (sid, serial#).
    std::set<std::pair<QString, QString>> traced;
    QString service;  // the monitored connection's service, upper case

    MonitorState();
    bool shown(int graph) const { return view_flags[static_cast<size_t>(graph)] == QStringLiteral("1"); }
};

MonitorState& monitorState();
// A fresh state (tests).
void resetMonitorState();

// The system beep; tests count it.
class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};
Beeper& beeper();
void setBeeper(std::unique_ptr<Beeper> b);  // null restores the system beep

// What a sample needs of the monitor's session: the rows of a query, read
// forward with fields by position, and one bound trace call.
class MonitorSession {
public:
    virtual ~MonitorSession() = default;
    virtual std::vector<std::vector<db::Value>> rows(const QString& sql) = 0;
    virtual void traceCall(const QString& block, const QString& sid, const QString& serial) = 0;
};

// What a sample reads live from the options dialog's controls.
class OptionsLive {
public:
    virtual ~OptionsLive() = default;
    virtual QStringList traceEntries() const = 0;
    virtual TraceLevel chosenLevel() const = 0;
};

}  // namespace sirol::monitor
