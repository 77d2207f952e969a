#pragma once

// One sample of the instance monitor as a run flow without a window: the
// shown figures in graph order, each stored in the ring slot of the sample,
// with its beep and its session-trace step; the time stamp and the report
// at the half passes; then the counters move on. Failures leave "no value"
// where they apply and are collected for the window to show.

#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "monitor/monitor_state.h"
#include "monitor/time_axis.h"

namespace sirol {
class SettingsStore;
}

namespace sirol::monitor {

inline const QString kPoolSizeQuery = QStringLiteral("select value/1048576 from v$parameter where name='shared_pool_size'");
inline const QString kPoolSumQuery = QStringLiteral("select sum(bytes)/1048576 from v$sgastat where pool = 'shared pool'");
inline const QString kFreeMemoryQuery =
    QStringLiteral("select bytes/1048576 from v$sgastat where name = 'free memory' and pool = 'shared pool'");
inline const QString kActiveQuery = QStringLiteral("select count(status) from v$transaction");
inline const QString kSessionsQuery =
    QStringLiteral("select sid, serial#, username from v$session where username is not null order by username");

// The shared pool's size in MB: the parameter, or under automatic memory
// management (a parameter of 0) the sum of the pool's parts; no value when
// neither gives one. Throws the session's error; a query without a row
// throws too.
float readPoolSize(MonitorSession& session);

struct SampleResult {
    QString clock;                        // "hh:mm:ss" of the sample
    RingCounters counters;                // as during the sample, before they moved on
    std::optional<CaptionStep> caption;
    std::optional<QStringList> activeLabels;  // graph 5's axis, when relabelled
    QStringList errors;                   // descriptions of what failed, in order
    bool reported = false;
};

class SampleCycle {
public:
    SampleCycle(MonitorState& state, MonitorSession& session, const OptionsLive& options, const SettingsStore& settings);

    // The report writer, called at slots 49 and 100 while the report is on;
    // it throws on failure.
    std::function<void(const QDateTime&)> report;

    // Takes the sample at the clock reading now.
    SampleResult sample(const QDateTime& now, bool beepOff);

private:
    void sharedPool(int slot, SampleResult& out);
    void ratio(Ratio r, int slot, bool beepOff, SampleResult& out);
    void active(int slot, SampleResult& out);
    void traceStep(Ratio r, int shown, SampleResult& out);

    MonitorState& st_;
    MonitorSession& session_;
    const OptionsLive& options_;
    const SettingsStore& settings_;
};

// "yy/MM/dd HH:mm:ss" and "HH:mm:ss" with the system's separators.
QString stampText(const QDateTime& t);
QString clockText(const QDateTime& t);

}  // namespace sirol::monitor
