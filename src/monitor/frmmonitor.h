#pragma once

// The instance monitor's tool window: a strip of controls along the top
// (interval, unit, play, pause, stop, options, the clock of the last sample)
// over six running graphs drawn in pixels as fractions of the client area.
// The sampling, figures and layout are plain logic beside it.

#include <array>
#include <optional>

#include "monitor/monitor_state.h"
#include "monitor/ring.h"
#include "shell/tool_window.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace sirol::monitor {

class frmmonitor : public shell::ToolWindow {
    Q_OBJECT
public:
    enum class RunState { Opened, Running, Paused, Stopped };

    frmmonitor();
    ~frmmonitor() override;

    bool queryClose() override;

    RunState runState() const { return state_; }
    bool view_check() const { return state_ == RunState::Opened || state_ == RunState::Stopped; }
    int list_count() const { return list_count_; }
    int interval_seconds() const { return interval_; }
    // Loads the view flags and the trace-list count (the options dialog's OK calls it too).
    void options();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtinterval = nullptr;
    QRadioButton* op_sec = nullptr;
    QRadioButton* op_min = nullptr;
    QPushButton* cmdplay = nullptr;
    QPushButton* cmdpush = nullptr;
    QPushButton* cmdstop = nullptr;
    QPushButton* cmdoption = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* time_current = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* timer_stop = nullptr;
    // y-axis labels per graph, "100" .. "0"; titles; time labels [tick 1..10][graph].
    std::array<std::array<QLabel*, 5>, 6> axisLabels{};
    std::array<QLabel*, 6> titles{};
    std::array<std::array<QLabel*, 6>, 10> lbltime{};

public slots:
    void cmdplay_Click();
    void cmdpush_Click();
    void cmdstop_Click();
    void cmdoption_Click();
    void Timer1_Timer();
    void timer_stop_Timer();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setRunState(RunState s);
    void location();
    void rightsFailure();
    void takeSample(bool beepOff);
    void redraw();
    void placeTimeLabels(const RingCounters& c, Moment m);

    RunState state_ = RunState::Opened;
    TickScheduler scheduler_;
    int interval_ = 1;
    int list_count_ = -1;
    bool inTick_ = false;
    // What the surface shows: nothing (cleared), the last sample, or a redraw.
    struct Drawing {
        Moment moment;
        RingCounters counters;
    };
    std::optional<Drawing> drawn_;
};

}  // namespace sirol::monitor
