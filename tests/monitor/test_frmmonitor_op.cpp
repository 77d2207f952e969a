// The monitor's options dialog as a user meets it: first-run defaults, the
// threshold boxes at OK, Cancel, the level timer, the session tip and the
// report-folder dialog.
#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>

#include "monitor_fixture.h"
#include "platform/settings.h"

namespace sirol::test {
namespace {

using monitor::frmmonitor_op;

class MonitorOptions : public MonitorTest {
protected:
    // Opens the dialog with the monitor's option button and runs body in it.
    void withDialog(monitor::frmmonitor* w, std::function<void(frmmonitor_op*)> body)
    {
        bool ran = false;
        whenModalShown("frmmonitor_op", [&](QWidget* d) {
            ran = true;
            body(static_cast<frmmonitor_op*>(d));
            if (d->isVisible()) QTest::mouseClick(static_cast<frmmonitor_op*>(d)->cmd_cancel, Qt::LeftButton);
        });
        QTest::mouseClick(w->cmdoption, Qt::LeftButton);
        ASSERT_TRUE(ran);
    }
};

TEST_F(MonitorOptions, FirstRunShowsTheDefaults)
{
    monitor::frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(settings().read("frmmonitor_op_help", "session_tip"), "True");
    const QString folder = settings().read("frmmonitor_op", "directory");
    EXPECT_EQ(QDir::fromNativeSeparators(folder), QDir(home_.path()).filePath("Documents/Sirol/Instance_Monitor"));
    EXPECT_TRUE(QDir(folder).exists());
    withDialog(w, [&](frmmonitor_op* d) {
        for (QCheckBox* c : d->chk_view) EXPECT_TRUE(c->isChecked());
        EXPECT_TRUE(d->op_beep_off->isChecked());
        EXPECT_TRUE(d->op_t_off->isChecked());
        EXPECT_FALSE(d->frm_trace_level->isEnabled());
        EXPECT_FALSE(d->frm_session->isEnabled());
        EXPECT_TRUE(d->chk_trace[0]->isChecked());
        EXPECT_EQ(d->txt_trace[0]->text(), "99");
        EXPECT_EQ(d->txt_trace[1]->text(), "90");
        EXPECT_EQ(d->txt_trace[2]->text(), "90");
        EXPECT_EQ(d->txt_trace[3]->text(), "1");
        EXPECT_TRUE(d->op_r_off->isChecked());
        EXPECT_EQ(d->dir_txt->text(), folder);
        EXPECT_TRUE(d->Frame1->isEnabled());
        // The candidate list holds the instance's sessions with a user name.
        ASSERT_GT(d->lst_session_before->count(), 1);
        EXPECT_TRUE(d->lst_session_before->item(0)->text().contains(QRegularExpression("^\\d+  \\d+   [A-Z]+$")));
        EXPECT_EQ(d->SSTab->tabText(1), " Trace && Session ");
    });
    // While the monitor runs the view and report choices are locked.
    QTest::mouseClick(w->cmdplay, Qt::LeftButton);
    withDialog(w, [](frmmonitor_op* d) {
        EXPECT_FALSE(d->Frame1->isEnabled());
        EXPECT_FALSE(d->Report->isEnabled());
        QTest::mouseClick(d->cmd_ok, Qt::LeftButton);
    });
    EXPECT_EQ(settings().read("frmmonitor_op", "view_lib"), "1");  // saved unchanged
    EXPECT_EQ(settings().read("frmmonitor_op", "hr_trace"), "True");
}

TEST_F(MonitorOptions, EmptyThresholdsGetTheirDefaultsWithOneMessageEachInOrder)
{
    monitor::frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr);
    withDialog(w, [&](frmmonitor_op* d) {
        d->SSTab->setCurrentIndex(1);
        clickOption(d->op_t_on);
        for (QLineEdit* box : d->txt_trace) clearBox(box);
        QTest::keyClicks(d->txt_trace[0], "x");  // discarded
        EXPECT_TRUE(d->txt_trace[0]->text().isEmpty());
        QTest::mouseClick(d->cmd_ok, Qt::LeftButton);
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(messages_->texts(),
              (QStringList{"Trace & Session - Library Cache Hit Ratio값은 없기 때문에 디폴트값으로 저장됩니다. ",
                           "Trace & Session - Dictionary Cache Hit Ratio값은 없기 때문에 디폴트값으로 저장됩니다. ",
                           "Trace & Session - Buffer Cache Hit Ratio값은 없기 때문에 디폴트값으로 저장됩니다. ",
                           "Trace & Session - Redo Buffer Allocation Retries Hit Ratio값은 없기 때문에 디폴트값으로 저장됩니다. "}));
    EXPECT_EQ(settings().read("frmmonitor_op", "txt_trace_lib"), "99");
    EXPECT_EQ(settings().read("frmmonitor_op", "txt_trace_redo"), "1");
    EXPECT_EQ(settings().read("frmmonitor_op", "ts_trace"), "False");
    // A typed "05" is saved as typed.
    messages_->shown.clear();
    withDialog(w, [&](frmmonitor_op* d) {
        clearBox(d->txt_trace[1]);
        QTest::keyClicks(d->txt_trace[1], "05");
        QTest::mouseClick(d->cmd_ok, Qt::LeftButton);
    });
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_EQ(settings().read("frmmonitor_op", "txt_trace_dic"), "05");
}

TEST_F(MonitorOptions, CancelSavesNothingAndKeepsWhatWasChanged)
{
    monitor::frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr);
    withDialog(w, [&](frmmonitor_op* d) {
        clickOption(d->chk_view[2]);
        clickOption(d->op_beep_on);
        d->SSTab->setCurrentIndex(1);
        clickOption(d->op_t_on);
        clickOption(d->chk_trace[3]);
        QTest::mouseClick(d->cmd_cancel, Qt::LeftButton);
    });
    EXPECT_EQ(settings().read("frmmonitor_op", "view_dic"), "1");
    EXPECT_EQ(settings().read("frmmonitor_op", "beep"), "True");
    EXPECT_EQ(settings().read("frmmonitor_op", "ts_l_redo"), "False");
    // The monitor already reads the chosen level live.
    EXPECT_EQ(frmmonitor_op::instance()->chosenLevel(), monitor::TraceLevel::Redo);
    withDialog(w, [&](frmmonitor_op* d) {
        EXPECT_FALSE(d->chk_view[2]->isChecked());
        EXPECT_TRUE(d->op_beep_on->isChecked());
        EXPECT_TRUE(d->chk_trace[3]->isChecked());
        QTest::mouseClick(d->cmd_ok, Qt::LeftButton);
    });
    EXPECT_EQ(settings().read("frmmonitor_op", "view_dic"), "0");
    EXPECT_EQ(settings().read("frmmonitor_op", "ts_l_redo"), "True");
    EXPECT_EQ(monitor::monitorState().view_flags[2], "0");  // the monitor took its options again
}

TEST_F(MonitorOptions, LevelTimerFollowsTheViewBoxes)
{
    monitor::frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr);
    withDialog(w, [&](frmmonitor_op* d) {
        EXPECT_TRUE(d->time_ts_level->isActive());
        EXPECT_EQ(d->time_ts_level->interval(), 1000);
        d->SSTab->setCurrentIndex(1);
        clickOption(d->op_t_on);
        d->SSTab->setCurrentIndex(0);
        clickOption(d->chk_view[1]);
        d->time_ts_level_Timer();
        EXPECT_FALSE(d->chk_trace[0]->isEnabled());
        EXPECT_FALSE(d->txt_trace[0]->isEnabled());
        EXPECT_TRUE(d->chk_trace[0]->isChecked());  // the choice stays
        clickOption(d->chk_view[1]);
        d->time_ts_level_Timer();
        EXPECT_TRUE(d->chk_trace[0]->isEnabled());
        // The All box ticks and clears all six.
        clickOption(d->chk_view_all);
        clickOption(d->chk_view_all);
        for (QCheckBox* c : d->chk_view) EXPECT_FALSE(c->isChecked());
    });
}

TEST_F(MonitorOptions, SessionTipComesFirstUntilTickedAway)
{
    monitor::frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr);
    int helps = 0;
    withDialog(w, [&](frmmonitor_op* d) {
        d->SSTab->setCurrentIndex(1);
        clickOption(d->op_t_on);
        QListWidget* before = d->lst_session_before;
        const int candidates = before->count();
        // A double-click with nothing selected moves nothing, but the help comes.
        whenModalShown("frmmonitor_op_help", [&](QWidget* h) {
            ++helps;
            auto* help = static_cast<monitor::frmmonitor_op_help*>(h);
            EXPECT_TRUE(help->findChild<QLabel*>("Label2_0")->text().contains("<password>"));
            h->close();  // the close box saves nothing
        });
        QTest::mouseDClick(before->viewport(), Qt::LeftButton, {}, QPoint(5, before->viewport()->height() - 3));
        EXPECT_EQ(before->count(), candidates);
        EXPECT_EQ(settings().read("frmmonitor_op_help", "session_tip"), "True");
        // Ticked and closed with its button: not shown again.
        whenModalShown("frmmonitor_op_help", [&](QWidget* h) {
            ++helps;
            auto* help = static_cast<monitor::frmmonitor_op_help*>(h);
            clickOption(help->chk_session);
            QTest::mouseClick(help->cmd_close, Qt::LeftButton);
        });
        const QPoint at = before->visualItemRect(before->item(0)).center();
        QTest::mouseClick(before->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(before->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(before->count(), candidates - 1);
        EXPECT_EQ(d->lst_session_after->count(), 1);
        EXPECT_EQ(settings().read("frmmonitor_op_help", "session_tip"), "False");
        // Back from the trace list, without the help.
        const QPoint back = d->lst_session_after->visualItemRect(d->lst_session_after->item(0)).center();
        QTest::mouseClick(d->lst_session_after->viewport(), Qt::LeftButton, {}, back);
        QTest::mouseDClick(d->lst_session_after->viewport(), Qt::LeftButton, {}, back);
        EXPECT_EQ(d->lst_session_after->count(), 0);
        EXPECT_EQ(before->count(), candidates);
    });
    EXPECT_EQ(helps, 2);
}

TEST_F(MonitorOptions, FolderDialogSavesAtOnceAndOpensAtTheNearestFolder)
{
    monitor::frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr);
    const QString chosen = home_.file("reports");
    QDir().mkpath(chosen + "/2024");
    settings().save("frmmonitor_op", "directory", chosen + "/gone/deeper");
    QString openedAt;
    withDialog(w, [&](frmmonitor_op* d) {
        d->SSTab->setCurrentIndex(2);
        whenModalShown("frmmonotor_op_dir", [&](QWidget* f) {
            auto* dir = static_cast<monitor::ReportFolderDialog*>(f);
            openedAt = dir->currentPath();
            QTest::mouseClick(dir->cmd_ok, Qt::LeftButton);
        });
        QTest::mouseClick(d->cmd_dir, Qt::LeftButton);
        EXPECT_EQ(d->dir_txt->text(), chosen);
        QTest::mouseClick(d->cmd_cancel, Qt::LeftButton);
    });
    EXPECT_EQ(openedAt, chosen);
    EXPECT_EQ(settings().read("frmmonitor_op", "directory"), chosen);  // kept though the options were cancelled
}

}  // namespace
}  // namespace sirol::test
