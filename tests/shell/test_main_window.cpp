// The main window as a user meets it: its menus and captions, its saved place,
// Disconnect and closing with tool windows open, and its tool bars' painting.
#include <gtest/gtest.h>

#include <string>
#include <set>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyleOptionToolBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "common/services.h"
#include "platform/settings.h"
#include "shell/frmmain.h"
#include "shell/main_dbconnect.h"
#include "shell/standin_window.h"
#include "shell/tool_window.h"
#include "shell/toolbar_style.h"
#include "paint_helpers.h"
#include "support/doubles.h"
#include "support/scripted_driver.h"

using namespace sirol;
using namespace sirol::shell;

namespace {

// A tool window whose closing question answers as told and counts the asks.
class AskingWindow : public StandInWindow {
public:
    AskingWindow(Tool t, bool* answer, int* asked)
        : StandInWindow(t, QStringLiteral("asking"), QStringLiteral("Asking")), answer_(answer), asked_(asked) {}
    bool queryClose() override
    {
        ++*asked_;
        return *answer_;
    }

private:
    bool* answer_;
    int* asked_;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_state();
        ASSERT_TRUE(dir_.isValid());
        setSettingsStore(makeIniSettings(dir_.filePath(QStringLiteral("settings.ini"))));
        auto msgs = std::make_unique<test::ScriptedMessages>();
        messages_ = msgs.get();
        setMessageService(std::move(msgs));
        driver_ = std::make_shared<test::ScriptedDriver>();
        db::setDefaultDriver(driver_);
        for (Tool t : kAllTools) registerToolFactory(t, [t] {
            return new StandInWindow(t, QStringLiteral("standin"), caption_prefix(t).chopped(3));
        });
    }
    void TearDown() override
    {
        delete main_;
        setMessageService(nullptr);
        db::setDefaultDriver(nullptr);
        reset_state();
    }

    frmMain* makeMain()
    {
        main_ = new frmMain;
        main_->show();
        return main_;
    }

    bool open(Tool t, const QString& user = QStringLiteral("scott"))
    {
        return connect_tool(t, LoginFields{QStringLiteral("demo"), user, QStringLiteral("tiger")}, [] {});
    }

    QTemporaryDir dir_;
    test::ScriptedMessages* messages_ = nullptr;
    std::shared_ptr<test::ScriptedDriver> driver_;
    frmMain* main_ = nullptr;
};

QStringList entries(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Keeps the options the bars hand their style for the bevel.
using BevelRecorder = test::ControlRecorder<QStyleOptionToolBar, QStyle::CE_ToolBar>;

}  // namespace

TEST_F(MainWindowTest, CaptionMenusAndStatusBar)
{
    frmMain* w = makeMain();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Sirol [Oracle Tuning Tool]"));

    struct MenuCase {
        const char* name;
        const char* title;
        QStringList entries;
    };
    const MenuCase cases[] = {
        {"mnuFile", "File(&F)", {"Connect(&C)", "Disconnect(&D)", "-", "Exit(&X)"}},
        {"mnuView", "View(&V)", {"Show Toolbar(&T)", "Show Statusbar (&B)"}},
        {"mnuTool", "Tool(&T)",
         {"SQL Tool(&P)", "Backup Tool(&B)", "Recovery Tool(&R)", "-", "Index Management(&M)",
          "Storage Management(&S)", "-", "Instance Monitor(&I)"}},
        {"mnuWindow", "Window(&W)", {"Cascade(&C)", "Tile Horizontal(&H)", "Tile Vertical(&V)", "ArrangeIcons(&A)"}},
        {"mnuHelp", "Help(&H)", {"About....(&A)"}},
    };
    QStringList titles;
    for (QAction* a : w->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"File(&F)", "View(&V)", "Tool(&T)", "Window(&W)", "Help(&H)"}));
    for (const auto& c : cases) {
        auto* menu = w->findChild<QMenu*>(QString::fromLatin1(c.name));
        ASSERT_NE(menu, nullptr) << c.name;
        EXPECT_EQ(menu->title(), QString::fromLatin1(c.title));
        EXPECT_EQ(entries(menu), c.entries) << c.name;
        for (QAction* a : menu->actions()) {
            EXPECT_TRUE(a->isEnabled());
            EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
        }
    }
    for (const char* name : {"mnuViewToolbar", "mnuViewStatusBar"}) {
        auto* a = w->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isChecked()) << name;
    }

    auto* text = w->statusBar()->findChild<QWidget*>(QStringLiteral("sbStatusBar_text"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->property("text").toString().startsWith(QStringLiteral("Sirol 1.6 Version")));
    EXPECT_TRUE(text->property("text").toString().endsWith(QStringLiteral("Next Version - PL/SQL Tool")));
    EXPECT_EQ(text->toolTip(), text->property("text").toString());
    EXPECT_EQ(w->statusBar()->objectName(), QStringLiteral("sbStatusBar"));
    EXPECT_FALSE(w->switcherBar()->isVisible());
    EXPECT_TRUE(w->launchBar()->isVisible());
}

TEST_F(MainWindowTest, ShowToolbarHidesOnlyTheLaunchBar)
{
    frmMain* w = makeMain();
    auto* toggle = w->findChild<QAction*>(QStringLiteral("mnuViewToolbar"));
    toggle->trigger();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(w->launchBar()->isVisible());
    toggle->trigger();
    EXPECT_TRUE(w->launchBar()->isVisible());

    auto* status = w->findChild<QAction*>(QStringLiteral("mnuViewStatusBar"));
    status->trigger();
    EXPECT_FALSE(w->statusBar()->isVisible());
}

TEST_F(MainWindowTest, FirstRunPlaceAndSavedPlace)
{
    const MainRect first = read_main_rect();
    EXPECT_EQ(first.left, 1000);
    EXPECT_EQ(first.top, 1000);
    EXPECT_EQ(first.width, 6500);
    EXPECT_EQ(first.height, 6500);

    settings().save(QStringLiteral("Settings"), QStringLiteral("MainWidth"), QStringLiteral("not a number"));
    EXPECT_EQ(read_main_rect().width, 6500);

    frmMain* w = makeMain();
    w->resize(640, 480);
    w->close();
    EXPECT_NE(read_main_rect().width, 6500);
    frmMain again;  // the next start opens at the saved size
    EXPECT_EQ(again.size(), QSize(640, 480));
}

TEST_F(MainWindowTest, MinimisedClosingKeepsThePreviousPlace)
{
    save_main_rect(MainRect{1000, 1000, 7000, 5000});
    frmMain* w = makeMain();
    w->showMinimized();
    QApplication::processEvents();
    if (!w->isMinimized()) GTEST_SKIP() << "this platform does not minimise windows";
    w->close();
    EXPECT_EQ(read_main_rect().width, 7000);
    EXPECT_EQ(read_main_rect().height, 5000);
}

TEST_F(MainWindowTest, DisconnectClosesOnlyTheActiveToolWindow)
{
    frmMain* w = makeMain();
    w->mnuFileDC_Click();  // nothing open: nothing happens
    EXPECT_TRUE(w->clientArea()->subWindowList().isEmpty());

    ASSERT_TRUE(open(Tool::Plan));
    ASSERT_TRUE(open(Tool::Index));
    EXPECT_EQ(state().active_tool, 4);
    EXPECT_EQ(w->clientArea()->subWindowList().size(), 2);
    EXPECT_FALSE(state().not_open(Tool::Index));
    EXPECT_FALSE(state().window_closed(Tool::Index));

    w->mnuFileDC_Click();
    QApplication::processEvents();
    ASSERT_EQ(w->clientArea()->subWindowList().size(), 1);
    EXPECT_TRUE(state().not_open(Tool::Index));
    EXPECT_TRUE(state().window_closed(Tool::Index));
    EXPECT_EQ(state().session(Tool::Index).conn, nullptr);
    EXPECT_FALSE(state().not_open(Tool::Plan));
    EXPECT_EQ(w->clientArea()->subWindowList().front()->windowTitle(), QStringLiteral("SQL Tool - SCOTT@DEMO"));
    // The remaining window comes forward and is the active tool again.
    EXPECT_EQ(state().active_tool, 1);
}

TEST_F(MainWindowTest, ClosingAsksEveryToolFirstAndARefusalKeepsAllOpen)
{
    bool monitorAnswer = false;
    int monitorAsked = 0;
    registerToolFactory(Tool::Monitor, [&] { return new AskingWindow(Tool::Monitor, &monitorAnswer, &monitorAsked); });
    frmMain* w = makeMain();
    ASSERT_TRUE(open(Tool::Plan));
    ASSERT_TRUE(open(Tool::Monitor));

    w->mnuFileExit_Click();
    QApplication::processEvents();
    EXPECT_EQ(monitorAsked, 1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->clientArea()->subWindowList().size(), 2);
    EXPECT_FALSE(state().not_open(Tool::Plan));

    monitorAnswer = true;
    w->mnuFileExit_Click();
    QApplication::processEvents();
    EXPECT_EQ(monitorAsked, 2);  // asked once per closing, not again while unloading
    EXPECT_TRUE(state().not_open(Tool::Plan));
    EXPECT_TRUE(state().not_open(Tool::Monitor));
    EXPECT_TRUE(state().window_closed(Tool::Monitor));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindowTest, ToolEntriesOfferTheLoginOnlyWhileTheToolIsNotOpen)
{
    frmMain* w = makeMain();
    int prompts = 0;
    w->setLoginPrompt([&] { ++prompts; });

    struct EntryCase {
        const char* name;
        int target;
    };
    const EntryCase cases[] = {{"tlPt", 1}, {"tlBu", 5}, {"tlRv", 6}, {"tlindexm", 2}, {"tlstorage", 4}, {"tlim", 3}};
    for (const auto& c : cases) {
        w->findChild<QAction*>(QString::fromLatin1(c.name))->trigger();
        EXPECT_EQ(state().login_target, c.target) << c.name;
    }
    EXPECT_EQ(prompts, 6);

    ASSERT_TRUE(open(Tool::Plan));
    state().login_target = 4;
    w->findChild<QAction*>(QStringLiteral("mnuFileConnect"))->trigger();
    w->findChild<QAction*>(QStringLiteral("tlPt"))->trigger();
    EXPECT_EQ(prompts, 6);
    EXPECT_EQ(state().login_target, 4);
}

TEST_F(MainWindowTest, ToolbarBevelIsTheApplicationStylesPixelForPixel)
{
    frmMain* w = makeMain();
    BevelRecorder recorder;
    std::vector<QStyleOptionToolBar> options;
    const auto record = [&] {
        recorder.seen.clear();
        for (QToolBar* bar : {w->launchBar(), w->switcherBar()}) bar->setStyle(&recorder);
        (void)w->grab();
        for (QToolBar* bar : {w->launchBar(), w->switcherBar()}) bar->setStyle(nullptr);
        for (const auto& [opt, widget] : recorder.seen) {
            EXPECT_TRUE(widget == w->launchBar() || widget == w->switcherBar());
            options.push_back(opt);
        }
    };
    record();  // the launch bar alone
    ASSERT_TRUE(open(Tool::Plan));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->switcherBar()->isVisible(); }, 3000));
    record();  // the switcher above it
    // The launch bar keeps the second row, shown alone or under the switcher.
    std::set<int> places;
    for (const auto& opt : options) places.insert(opt.positionOfLine);
    EXPECT_EQ(places, (std::set<int>{QStyleOptionToolBar::Beginning, QStyleOptionToolBar::End}));

    // Every place of a bar on its row, and the window's palette beside a dark one.
    QPalette dark = options.front().palette;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    options = test::at_every_place(options, &QStyleOptionToolBar::positionOfLine,
                                   {QStyleOptionToolBar::Beginning, QStyleOptionToolBar::Middle,
                                    QStyleOptionToolBar::End, QStyleOptionToolBar::OnlyOne},
                                   dark);

    test::expect_drawn_as_base<ToolBarStyle>(QStyle::CE_ToolBar, options, w->launchBar(), [](const QStyleOptionToolBar& opt) {
        return "place " + std::to_string(opt.positionOfLine) + ", bar " + std::to_string(opt.rect.width()) + "x"
            + std::to_string(opt.rect.height()) + ", window " + opt.palette.window().color().name().toStdString();
    });
}

TEST_F(MainWindowTest, MainWindowLooksTheSameWithTheApplicationStyleOnItsBars)
{
    frmMain* w = makeMain();
    const auto compare = [&](const char* when) {
        const QImage ours = w->grab().toImage();
        for (QToolBar* bar : {w->launchBar(), w->switcherBar()}) bar->setStyle(nullptr);
        const QImage plain = w->grab().toImage();
        EXPECT_EQ(test::first_difference(ours, plain), QString()) << when;
    };
    compare("launch bar alone");
    delete main_;
    main_ = nullptr;
    w = makeMain();
    ASSERT_TRUE(open(Tool::Plan));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->switcherBar()->isVisible(); }, 3000));
    compare("switcher above the launch bar");
}

TEST_F(MainWindowTest, FirstPaintOfTheBarsStartsNoThread)
{
    const qsizetype before = test::thread_count();
    frmMain* w = makeMain();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    (void)w->grab();
    EXPECT_LE(test::thread_count(), before);
}
