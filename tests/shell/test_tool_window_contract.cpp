// What every tool window can rely on from the shell: a window that closes
// itself on its first activation leaves its tool not open; activation runs
// once per change of window; its own unload work runs however it goes; and
// failed opening work leaves no window behind and can be tried again.
#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "common/db/error.h"
#include "platform/settings.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/main_dbconnect.h"
#include "shell/standin_window.h"
#include "shell/tool_window.h"
#include "support/doubles.h"
#include "support/scripted_driver.h"

using namespace sirol;
using namespace sirol::shell;

namespace {

// Counts what the shell runs of it; each step can be told to act.
struct Counts {
    int loads = 0, activations = 0, unloads = 0;
    std::function<void(ToolWindow*)> onLoad, onActivate;
    bool refuseClose = false;
};

class ProbeWindow : public StandInWindow {
public:
    ProbeWindow(Tool t, Counts* c) : StandInWindow(t, QStringLiteral("probe"), QStringLiteral("Probe")), c_(c) {}
    bool queryClose() override { return !c_->refuseClose; }

protected:
    void Form_Load() override
    {
        ++c_->loads;
        if (c_->onLoad) c_->onLoad(this);
    }
    void Form_Activate() override
    {
        ++c_->activations;
        if (c_->onActivate) c_->onActivate(this);
    }
    void Form_Unload() override { ++c_->unloads; }

private:
    Counts* c_;
};

class ToolWindowContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_state();
        ASSERT_TRUE(dir_.isValid());
        setSettingsStore(makeIniSettings(dir_.filePath(QStringLiteral("settings.ini"))));
        driver_ = std::make_shared<test::ScriptedDriver>();
        driver_->setStrict(false);
        db::setDefaultDriver(driver_);
        for (Tool t : kAllTools) registerToolFactory(t, [this, t] { return new ProbeWindow(t, &counts_[static_cast<int>(t)]); });
        main_ = new frmMain;
        main_->show();
        main_->activateWindow();
        // A Tool entry logs in at once, as the dialog's OK would.
        main_->setLoginPrompt([this] {
            ++prompts_;
            connect_tool(*tool_from_login_code(state().login_target),
                         LoginFields{QStringLiteral("demo"), QStringLiteral("scott"), QStringLiteral("tiger")}, [] {});
        });
    }
    void TearDown() override
    {
        delete main_.data();
        db::setDefaultDriver(nullptr);
        reset_state();
    }

    Counts& counts(Tool t) { return counts_[static_cast<int>(t)]; }
    void entry(const char* name) { main_->findChild<QAction*>(QString::fromLatin1(name))->trigger(); }
    int windows() const { return static_cast<int>(main_->clientArea()->subWindowList().size()); }

    QTemporaryDir dir_;
    test::ScopedMessages messages_;
    std::shared_ptr<test::ScriptedDriver> driver_;
    Counts counts_[6];
    QPointer<frmMain> main_;
    int prompts_ = 0;
};

}  // namespace

TEST_F(ToolWindowContract, AWindowClosingItselfOnItsFirstActivationLeavesItsToolNotOpen)
{
    Counts& c = counts(Tool::Monitor);
    c.onActivate = [](ToolWindow* w) { w->closeAnswered(); };
    entry("tlim");
    QApplication::processEvents();
    EXPECT_EQ(prompts_, 1);
    EXPECT_EQ(c.activations, 1);
    EXPECT_EQ(c.unloads, 1);
    EXPECT_TRUE(state().not_open(Tool::Monitor));
    EXPECT_TRUE(state().window_closed(Tool::Monitor));
    EXPECT_EQ(state().session(Tool::Monitor).conn, nullptr);
    EXPECT_EQ(windows(), 0);

    // The Tool entry offers the login again, and a window that stays is open.
    c.onActivate = nullptr;
    entry("tlim");
    QApplication::processEvents();
    EXPECT_EQ(prompts_, 2);
    EXPECT_FALSE(state().not_open(Tool::Monitor));
    EXPECT_EQ(windows(), 1);
}

TEST_F(ToolWindowContract, ActivationRunsOncePerChangeOfWindow)
{
    entry("tlPt");
    QApplication::processEvents();
    EXPECT_EQ(counts(Tool::Plan).activations, 1);
    EXPECT_EQ(state().active_tool, 1);

    // A dialog over the main window and back is no new activation.
    {
        QDialog other(main_);
        other.show();
        other.activateWindow();
        QApplication::processEvents();
        other.close();
        main_->activateWindow();
        QApplication::processEvents();
    }
    EXPECT_EQ(counts(Tool::Plan).activations, 1);

    entry("tlindexm");
    QApplication::processEvents();
    EXPECT_EQ(counts(Tool::Index).activations, 1);
    EXPECT_EQ(state().active_tool, 4);

    // The Window menu lists both, ticks the active one and brings the other forward.
    auto* menu = main_->findChild<QMenu*>(QStringLiteral("mnuWindow"));
    emit menu->aboutToShow();
    QStringList listed;
    QAction* planEntry = nullptr;
    for (QAction* a : menu->actions()) {
        if (!a->text().contains(QStringLiteral(" - "))) continue;
        listed << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        if (a->text().contains(QStringLiteral("SQL Tool"))) planEntry = a;
    }
    EXPECT_EQ(listed, (QStringList{QStringLiteral("&1 SQL Tool - SCOTT@DEMO"),
                                   QStringLiteral("&2 Index Management - SCOTT@DEMO *")}));
    ASSERT_NE(planEntry, nullptr);
    planEntry->trigger();
    QApplication::processEvents();
    EXPECT_EQ(counts(Tool::Plan).activations, 2);
    EXPECT_EQ(counts(Tool::Index).activations, 1);
    EXPECT_EQ(state().active_tool, 1);
}

TEST_F(ToolWindowContract, UnloadWorkRunsOnceHoweverTheWindowGoes)
{
    struct Case {
        const char* how;
        std::function<void(frmMain*)> end;
    };
    const Case cases[] = {
        {"Disconnect", [](frmMain* w) { w->findChild<QAction*>(QStringLiteral("mnuFileDC"))->trigger(); }},
        {"its close box", [](frmMain* w) { w->clientArea()->currentSubWindow()->close(); }},
        {"closing itself", [](frmMain* w) {
             qobject_cast<ToolWindow*>(w->clientArea()->currentSubWindow()->widget())->closeAnswered();
         }},
        {"its frame deleted later", [](frmMain* w) { w->clientArea()->currentSubWindow()->deleteLater(); }},
        {"the window deleted later", [](frmMain* w) { w->clientArea()->currentSubWindow()->widget()->deleteLater(); }},
        {"Exit", [](frmMain* w) { w->findChild<QAction*>(QStringLiteral("mnuFileExit"))->trigger(); }},
        {"the main window deleted", [](frmMain* w) { delete w; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        if (!main_) {
            main_ = new frmMain;
            main_->show();
            main_->setLoginPrompt([this] {
                connect_tool(*tool_from_login_code(state().login_target),
                             LoginFields{QStringLiteral("demo"), QStringLiteral("scott"), QStringLiteral("tiger")}, [] {});
            });
        }
        counts(Tool::Storage) = Counts{};
        entry("tlstorage");
        ASSERT_FALSE(state().not_open(Tool::Storage));
        c.end(main_);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(counts(Tool::Storage).unloads, 1);
        EXPECT_TRUE(state().not_open(Tool::Storage));
        EXPECT_TRUE(state().window_closed(Tool::Storage));
        EXPECT_EQ(state().session(Tool::Storage).conn, nullptr);
        if (main_ && !main_->isVisible()) delete main_.data();
    }
}

TEST_F(ToolWindowContract, DisconnectRefusedByTheToolsQuestionKeepsItOpen)
{
    entry("tlim");
    counts(Tool::Monitor).refuseClose = true;
    main_->findChild<QAction*>(QStringLiteral("mnuFileDC"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(windows(), 1);
    EXPECT_EQ(counts(Tool::Monitor).unloads, 0);
    EXPECT_FALSE(state().not_open(Tool::Monitor));
    EXPECT_FALSE(state().window_closed(Tool::Monitor));
    EXPECT_NE(state().session(Tool::Monitor).conn, nullptr);
    counts(Tool::Monitor).refuseClose = false;
}

TEST_F(ToolWindowContract, FailedOpeningWorkLeavesNoWindowAndTheNextLoginTriesAgain)
{
    Counts& c = counts(Tool::Index);
    c.onLoad = [](ToolWindow*) { throw db::DbError::ora(942, QStringLiteral("table or view does not exist")); };
    entry("tlindexm");
    QApplication::processEvents();
    EXPECT_EQ(messages_->texts(), QStringList{QStringLiteral("ORA-00942: table or view does not exist")});
    EXPECT_EQ(windows(), 0);
    EXPECT_EQ(c.unloads, 1);
    EXPECT_EQ(c.activations, 0);
    EXPECT_TRUE(state().not_open(Tool::Index));
    EXPECT_TRUE(state().window_closed(Tool::Index));
    main_->Timer1_Timer();
    EXPECT_FALSE(main_->switcherBar()->isVisible());

    c.onLoad = nullptr;
    entry("tlindexm");
    QApplication::processEvents();
    EXPECT_EQ(prompts_, 2);
    EXPECT_EQ(c.loads, 2);
    EXPECT_EQ(windows(), 1);
    EXPECT_FALSE(state().not_open(Tool::Index));
}

TEST_F(ToolWindowContract, AboutThroughTheHelpMenuStaysLoadedAfterOkAndGoesWithItsCloseBox)
{
    QPointer<QDialog> first;
    bool focusOnOk = false;
    auto answer = [&](bool byCloseBox) {
        QTimer::singleShot(0, [&, byCloseBox] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            if (!first) first = box;
            auto* ok = box->findChild<QPushButton*>(QStringLiteral("cmdok"));
            focusOnOk = ok && box->focusWidget() == ok;
            if (byCloseBox) box->close();
            else QTest::keyClick(ok, Qt::Key_Return);  // Enter presses the focused "O K"
        });
    };
    answer(false);
    entry("mnuHelpAbout");
    EXPECT_TRUE(focusOnOk);
    ASSERT_FALSE(first.isNull());  // "O K" hides it; it stays loaded
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Sirol Version 1.6"));

    QPointer<QDialog> kept = first;
    answer(true);
    entry("mnuHelpAbout");
    EXPECT_EQ(first, kept);  // the same box showed again
    EXPECT_TRUE(kept.isNull());  // and its close box unloaded it

    first = nullptr;
    answer(false);
    entry("mnuHelpAbout");
    EXPECT_FALSE(first.isNull());
}

TEST_F(ToolWindowContract, ARightClickOnTheBarsOffersNoMenuThatHidesThem)
{
    main_->Timer1_Timer();
    QWindow* window = main_->windowHandle();
    ASSERT_NE(window, nullptr);
    for (QToolBar* bar : {main_->launchBar()}) {
        const QPoint at = bar->mapTo(main_, QPoint(bar->width() - 4, bar->height() / 2));
        QTest::mouseClick(window, Qt::RightButton, {}, at);
        QApplication::processEvents();
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_EQ(popup, nullptr);
        if (popup) popup->close();
    }
    auto* toggle = main_->findChild<QAction*>(QStringLiteral("mnuViewToolbar"));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(main_->launchBar()->isVisible());
}

TEST_F(ToolWindowContract, EveryLabelOfTheLoginDialogAndTheAboutBoxShowsAllOfItsText)
{
    QStringList cut;
    auto check = [&cut](QWidget* window) {
        for (QLabel* l : window->findChildren<QLabel*>()) {
            if (l->text().isEmpty() || !l->isVisibleTo(window)) continue;
            const QSize need = l->sizeHint();
            if (l->width() < need.width() || l->height() < need.height() || !window->rect().contains(l->geometry()))
                cut << QStringLiteral("%1 %2: %3x%4 < %5x%6")
                           .arg(window->objectName(), l->objectName())
                           .arg(l->width())
                           .arg(l->height())
                           .arg(need.width())
                           .arg(need.height());
        }
    };
    QPoint aboutCentre, screenCentre;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        check(box);
        aboutCentre = box->frameGeometry().center();
        screenCentre = box->screen()->availableGeometry().center();
        box->findChild<QPushButton*>(QStringLiteral("cmdok"))->click();
    });
    entry("mnuHelpAbout");
    EXPECT_LE((aboutCentre - screenCentre).manhattanLength(), 4);

    // The login dialog as its showing leaves it (the caution shown).
    state().login_target = 3;
    frmLogin* login = frmLogin::load(nullptr);
    QTimer::singleShot(0, [&] {
        check(login);
        login->cmdCancel->click();
    });
    login->exec();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ToolWindowContract, TheStatusBarClosesTheWindowsBottomEdge)
{
    main_->resize(1000, 700);
    entry("tlPt");
    QApplication::processEvents();
    const QRect bar = main_->statusBar()->geometry();
    EXPECT_EQ(bar.bottom(), main_->rect().bottom());
    EXPECT_EQ(bar.left(), 0);
    EXPECT_EQ(bar.right(), main_->rect().right());
}
