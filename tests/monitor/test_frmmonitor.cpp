// The instance monitor window on a demo instance, driven by clicks and keys:
// its states, the interval check, the samples and their labels, the rights
// failure, the closing question and the beep.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>

#include "monitor_fixture.h"
#include "platform/settings.h"
#include "sim/workload.h"

namespace sirol::test {
namespace {

using monitor::frmmonitor;
using RunState = frmmonitor::RunState;

class MonitorWindow : public MonitorTest {};

struct Buttons {
    bool play, pause, stop, units;
};
Buttons buttons(frmmonitor* w)
{
    return {w->cmdplay->isEnabled(), w->cmdpush->isEnabled(), w->cmdstop->isEnabled(), w->op_sec->isEnabled()};
}
bool operator==(const Buttons& a, const Buttons& b)
{
    return a.play == b.play && a.pause == b.pause && a.stop == b.stop && a.units == b.units;
}

TEST_F(MonitorWindow, PlayPauseAndStopMoveTheButtonsAndTimers)
{
    frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr) << messages_->texts().join(" / ").toStdString();
    EXPECT_EQ(w->parentWidget()->windowTitle(), "Instance Monitor - SYSTEM@DEMO");
    EXPECT_FALSE(shell::state().not_open(shell::Tool::Monitor));
    EXPECT_EQ(shell::state().active_tool, 6);
    EXPECT_TRUE(buttons(w) == (Buttons{true, true, true, true}));
    EXPECT_TRUE(w->view_check());
    EXPECT_TRUE(w->op_sec->isChecked());

    QTest::mouseClick(w->cmdplay, Qt::LeftButton);
    EXPECT_EQ(w->runState(), RunState::Running);
    EXPECT_TRUE(buttons(w) == (Buttons{false, true, true, false}));
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->interval(), 1000);
    EXPECT_FALSE(w->timer_stop->isActive());
    EXPECT_FALSE(w->view_check());

    QTest::mouseClick(w->cmdpush, Qt::LeftButton);
    EXPECT_TRUE(buttons(w) == (Buttons{true, false, true, true}));
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_TRUE(w->timer_stop->isActive());
    EXPECT_FALSE(w->view_check());

    QTest::mouseClick(w->cmdstop, Qt::LeftButton);
    EXPECT_TRUE(buttons(w) == (Buttons{true, false, false, true}));
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_FALSE(w->timer_stop->isActive());
    EXPECT_TRUE(w->view_check());
    EXPECT_TRUE(w->time_current->text().isEmpty());
}

TEST_F(MonitorWindow, IntervalOutsideOneToSixtyIsRefused)
{
    frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr);
    for (const char* typed : {"", "0", "61", "99"}) {
        SCOPED_TRACE(typed);
        messages_->shown.clear();
        clearBox(w->txtinterval);
        QTest::keyClicks(w->txtinterval, QString::fromLatin1(typed));
        QTest::mouseClick(w->cmdplay, Qt::LeftButton);
        EXPECT_EQ(messages_->texts(), QStringList{"Interval값은 1부터 60 사이의 값입니다. 다시 입력해주세요!"});
        EXPECT_EQ(w->runState(), RunState::Opened);
        EXPECT_FALSE(w->Timer1->isActive());
        EXPECT_EQ(settings().read("frmmonitor", "interval"), "1");
        EXPECT_EQ(w->window()->focusWidget(), w->txtinterval);
    }
    // Letters, signs and Backspace never reach the box.
    clearBox(w->txtinterval);
    QTest::keyClicks(w->txtinterval, "0a-.5");
    QTest::keyClick(w->txtinterval, Qt::Key_Backspace);
    EXPECT_EQ(w->txtinterval->text(), "05");
    QTest::mouseClick(w->cmdplay, Qt::LeftButton);
    EXPECT_EQ(w->interval_seconds(), 5);
    EXPECT_EQ(settings().read("frmmonitor", "interval"), "05");
    EXPECT_EQ(settings().read("frmmonitor", "time"), "False");

    QTest::mouseClick(w->cmdpush, Qt::LeftButton);
    clearBox(w->txtinterval);
    QTest::keyClicks(w->txtinterval, "60");
    clickOption(w->op_min);
    QTest::mouseClick(w->cmdplay, Qt::LeftButton);
    EXPECT_EQ(w->interval_seconds(), 3600);
    EXPECT_EQ(settings().read("frmmonitor", "time"), "True");
}

TEST_F(MonitorWindow, SamplesFillTheGraphsAndLabelTheAxes)
{
    frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr);
    w->resize(1200, 800);
    EXPECT_EQ(w->axisLabels[0][0]->text(), "48.0");
    EXPECT_EQ(w->axisLabels[0][1]->text(), "36.0");
    EXPECT_EQ(w->axisLabels[0][2]->text(), "24.0");
    EXPECT_EQ(w->axisLabels[0][3]->text(), "12.0");
    EXPECT_EQ(w->axisLabels[0][4]->text(), "0.0");
    EXPECT_EQ(w->axisLabels[1][0]->text(), "100");
    EXPECT_EQ(w->axisLabels[1][4]->text(), "0");
    EXPECT_EQ(w->findChild<QLabel*>("lbls100_0"), w->axisLabels[0][0]);
    EXPECT_EQ(w->findChild<QLabel*>("lbl100_2"), w->axisLabels[5][0]);

    QTest::mouseClick(w->cmdplay, Qt::LeftButton);
    tick(w, 60);
    const monitor::MonitorState& st = monitor::monitorState();
    EXPECT_EQ(st.ring.sample_slot, 60);
    EXPECT_EQ(w->time_current->text(), "03:05:05");
    // Every shown figure has its samples, and the lines move.
    for (int g = 0; g < 6; ++g) {
        int values = 0;
        float low = 10, high = -10;
        for (int s = 0; s < 60; ++s) {
            const float y = st.y[static_cast<size_t>(g)][static_cast<size_t>(s)];
            if (!monitor::hasValue(y)) continue;
            ++values;
            low = std::min(low, y);
            high = std::max(high, y);
        }
        EXPECT_GE(values, 59) << "graph " << g;
        EXPECT_LT(low, high) << "graph " << g << " never moved";
    }
    // Graph 5's axis runs to the highest count of open transactions seen.
    bool ok = false;
    const int max = w->axisLabels[5][0]->text().toInt(&ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(max, st.active_max);
    EXPECT_EQ(w->axisLabels[5][4]->text(), "0");
    // From the sample of slot 41 on, five time labels per cell carry a time.
    for (int g : {0, 5}) {
        int captioned = 0;
        for (int k = 0; k < 10; ++k) captioned += !w->lbltime[static_cast<size_t>(k)][static_cast<size_t>(g)]->text().isEmpty();
        EXPECT_EQ(captioned, 5) << "graph " << g;
    }
    EXPECT_EQ(w->lbltime[1][0]->text(), "03:04:17");  // T2, the sample of slot 11
    EXPECT_EQ(w->lbltime[5][3]->text(), "03:04:57");  // T6, the sample of slot 51
    EXPECT_TRUE(w->lbltime[0][0]->text().isEmpty());  // T1, emptied at slot 51

    // Pause redraws without sampling; Stop empties the labels.
    QTest::mouseClick(w->cmdpush, Qt::LeftButton);
    clock_->advance(1000);
    w->timer_stop_Timer();
    EXPECT_EQ(st.ring.sample_slot, 60);
    QTest::mouseClick(w->cmdstop, Qt::LeftButton);
    for (const auto& tick : w->lbltime)
        for (QLabel* l : tick) EXPECT_TRUE(l->text().isEmpty());
    EXPECT_EQ(st.ring.sample_slot, 0);
}

TEST_F(MonitorWindow, ScreenshotAfter120Samples)
{
    frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr);
    main_->resize(1400, 900);
    main_->show();
    QTest::mouseClick(w->cmdplay, Qt::LeftButton);
    tick(w, 120);
    QApplication::processEvents();
    const QImage shot = main_->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    const QByteArray to = qgetenv("SIROL_MONITOR_SHOT");
    if (!to.isEmpty()) shot.save(QString::fromLocal8Bit(to));
    // Green lines are on the picture.
    int green = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) green += shot.pixelColor(x, y) == QColor(0, 128, 0);
    EXPECT_GT(green, 100);
    // The options dialog's three tabs, pictured beside the window when asked.
    if (to.isEmpty()) return;
    whenModalShown("frmmonitor_op", [&](QWidget* d) {
        auto* op = static_cast<monitor::frmmonitor_op*>(d);
        for (int tab = 0; tab < 3; ++tab) {
            op->SSTab->setCurrentIndex(tab);
            QApplication::processEvents();
            op->grab().save(QString::fromLocal8Bit(to) + QStringLiteral(".options%1.png").arg(tab));
        }
        QTest::mouseClick(op->cmd_cancel, Qt::LeftButton);
    });
    QTest::mouseClick(w->cmdoption, Qt::LeftButton);
}

TEST_F(MonitorWindow, ScottGetsBothMessagesThenOneLoginAndNoMonitor)
{
    frmmonitor* w = openMonitor(QStringLiteral("scott"), QStringLiteral("tiger"));
    QApplication::processEvents();
    EXPECT_EQ(messages_->texts(), (QStringList{"DBA 권한이 아닙니다! 다시 확인해주세요", "접속 권한이 없습니다."}));
    EXPECT_EQ(logins_, 2);  // the Tool entry's, and once more
    EXPECT_EQ(w, nullptr);
    EXPECT_TRUE(shell::state().not_open(shell::Tool::Monitor));
    EXPECT_TRUE(shell::state().window_closed(shell::Tool::Monitor));
}

TEST_F(MonitorWindow, ClosingWhileRunningAsksAndCancelKeepsEverything)
{
    frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr);
    messages_->answers = {false};
    QTest::mouseClick(w->cmdplay, Qt::LeftButton);
    w->parentWidget()->close();
    QApplication::processEvents();
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, "인스턴스 모니터링을 종료하시겠습니까?");
    EXPECT_TRUE(messages_->shown[0].question);
    ASSERT_EQ(monitor(), w);
    EXPECT_TRUE(w->Timer1->isActive());

    // The main window's closing goes through the same question.
    messages_->answers = {false};
    main_->close();
    QApplication::processEvents();
    EXPECT_TRUE(main_->isVisible() || !main_.isNull());
    ASSERT_EQ(monitor(), w);

    QTest::mouseClick(w->cmdstop, Qt::LeftButton);
    messages_->shown.clear();
    w->parentWidget()->close();
    QApplication::processEvents();
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_EQ(monitor(), nullptr);
    EXPECT_TRUE(shell::state().not_open(shell::Tool::Monitor));
}

TEST_F(MonitorWindow, BeepsOnlyPastTheLimitsAndNotWhenTheBeepIsOff)
{
    frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr);
    // Beep On in the options dialog, by a click and OK.
    bool answered = false;
    whenModalShown("frmmonitor_op", [&answered](QWidget* d) {
        answered = true;
        auto* op = static_cast<monitor::frmmonitor_op*>(d);
        op->SSTab->setCurrentIndex(0);
        clickOption(op->op_beep_on);
        QTest::mouseClick(op->cmd_ok, Qt::LeftButton);
    });
    QTest::mouseClick(w->cmdoption, Qt::LeftButton);
    ASSERT_TRUE(answered);
    ASSERT_EQ(settings().read("frmmonitor_op", "beep"), "False");

    QTest::mouseClick(w->cmdplay, Qt::LeftButton);
    tick(w, 1);  // the first sample compares with nothing
    std::array<int, 5> byStrain{};
    for (int i = 0; i < 60; ++i) {
        const int before = beeps_->count;
        tick(w, 1);
        const auto strain = sim::Workload::strainAt(clock_->ms / 1000);
        if (beeps_->count > before) ++byStrain[static_cast<size_t>(strain)];
    }
    EXPECT_EQ(byStrain[0], 0) << "a beep without a figure past its limit";
    for (int k = 1; k <= 4; ++k) EXPECT_GT(byStrain[static_cast<size_t>(k)], 0) << "strain " << k;

    settings().save("frmmonitor_op", "beep", "True");  // read again at every tick
    const int before = beeps_->count;
    tick(w, 60);
    EXPECT_EQ(beeps_->count, before);
}

TEST_F(MonitorWindow, ALostSessionFoundWhileRunningClosesWithoutTheQuestion)
{
    frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->cmdplay, Qt::LeftButton);
    shell::state().session(shell::Tool::Monitor).conn->close();
    int relogins = 0;
    whenLoginShown([&relogins](shell::frmLogin* d) {
        ++relogins;
        d->cmdCancel->click();
    });
    w->activate();
    QApplication::processEvents();
    EXPECT_EQ(messages_->texts(), QStringList{"접속 권한이 없습니다."});  // no closing question first
    EXPECT_EQ(relogins, 1);
    EXPECT_EQ(monitor(), nullptr);
    EXPECT_TRUE(shell::state().not_open(shell::Tool::Monitor));
}

}  // namespace
}  // namespace sirol::test
