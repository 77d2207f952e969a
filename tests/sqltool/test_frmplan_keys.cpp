// The SQL tool as a keyboard user meets it: typed queries and F5 across
// tabs, the file dialog's remembered name, and opening work that fails.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "common/db/error.h"
#include "common/twips.h"
#include "platform/settings.h"
#include "plan_controls.h"
#include "plan_fixture.h"
#include "shell/frmmain.h"
#include "shell/main_dbconnect.h"
#include "shell/tool_window.h"
#include "sqltool/frmplan.h"
#include "sqltool/result_grid.h"
#include "sqltool/tab_strip.h"
#include "support/demo/demo_driver.h"
#include "support/doubles.h"
#include "support/scripted_driver.h"

using namespace sirol;
using sirol::sqltool::frmplan;

namespace {

class SqlToolKeys : public test::PlanWindowTest {
protected:
    frmplan* open()
    {
        openSession(test::demoDriver(folder_.file(QStringLiteral("demo"))));
        frmplan* w = loadWindow();
        w->activateWindow();
        return w;
    }

    // Clicks tab t (0-based) of the editor strip, types text into its editor
    // and presses key there.
    void typeAndPress(int t, const QString& text, Qt::Key key)
    {
        auto* strip = w_->findChild<sqltool::TabStrip*>(QStringLiteral("SSTab1"));
        QTest::mouseClick(strip->tabBar(), Qt::LeftButton, {}, strip->tabBar()->tabRect(t).center());
        auto* editor = w_->findChild<QPlainTextEdit*>(QStringLiteral("richtxt_%1").arg(t));
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, key);
    }

    void clickButton(const char* name)
    {
        QTest::mouseClick(w_->findChild<QToolButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    }

    test::ScopedFileChooser files_;
    test::ScopedClock clock_;
};

}  // namespace

TEST_F(SqlToolKeys, AQueryThatMentionsAChangeWordLeavesTheOtherTabsFreeToChangeData)
{
    open();
    typeAndPress(0, QStringLiteral("select ename as last_update from emp where empno = 7499"), Qt::Key_F5);
    EXPECT_TRUE(messages_->shown.empty()) << messages_->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w_->grid(0).text(1, 1), QStringLiteral("ALLEN"));

    typeAndPress(1, QStringLiteral("update emp set sal = 2 where empno = 7499"), Qt::Key_F5);
    EXPECT_EQ(messages_->texts(), QStringList{QStringLiteral("트랜잭션이 발생했습니다.")});

    // F2 in the second tab, answered OK, undoes its change.
    messages_->shown.clear();
    messages_->answers = {true};
    typeAndPress(1, QString(), Qt::Key_F2);
    typeAndPress(3, QStringLiteral("select sal from emp where empno = 7499"), Qt::Key_F5);
    EXPECT_EQ(w_->grid(3).text(1, 1), QStringLiteral("1600"));

    // On the query path the text's own first word still makes a data change.
    messages_->shown.clear();
    typeAndPress(2, QStringLiteral("/* raise */ update emp set sal = (select 3 from dual) where empno = 7521"),
                 Qt::Key_F5);
    EXPECT_EQ(messages_->texts(), QStringList{QStringLiteral("트랜잭션이 발생했습니다.")});
    EXPECT_TRUE(w_->inTransaction(2));
}

TEST_F(SqlToolKeys, TheOpenDialogOffersTheNameLastUsed)
{
    open();
    const QString saved = folder_.file(QStringLiteral("kept.sql"));
    files_->answers = {std::nullopt, saved, std::nullopt, saved};
    clickButton("cmd_open");  // nothing used yet
    typeAndPress(0, QStringLiteral("select 1 from dual"), Qt::Key_Space);
    clickButton("cmd_store");
    clickButton("cmd_open");  // cancelled: the name stays
    clickButton("cmd_open");
    ASSERT_EQ(files_->calls.size(), 4u);
    EXPECT_EQ(files_->calls[0].preset, QString());
    EXPECT_EQ(files_->calls[1].preset, QStringLiteral("SQL 1"));
    EXPECT_EQ(files_->calls[2].preset, saved);
    EXPECT_EQ(files_->calls[3].preset, saved);
}

namespace {

// The SQL tool opened through the connect step on a scripted session whose
// opening work can be refused.
class SqlToolOpening : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::reset_state();
        ASSERT_TRUE(dir_.isValid());
        setSettingsStore(makeIniSettings(dir_.filePath(QStringLiteral("settings.ini"))));
        freshDriver();
        shell::registerToolFactory(shell::Tool::Plan, [] { return new frmplan; });
        main_ = new shell::frmMain;
        main_->show();
    }
    void TearDown() override
    {
        delete main_;
        db::setDefaultDriver(nullptr);
        shell::reset_state();
    }
    void freshDriver()
    {
        driver_ = std::make_shared<test::ScriptedDriver>();
        driver_->setStrict(false);
        db::setDefaultDriver(driver_);
    }
    bool connect()
    {
        return shell::connect_tool(shell::Tool::Plan,
                                   shell::LoginFields{QStringLiteral("demo"), QStringLiteral("scott"), QStringLiteral("tiger")},
                                   [] {});
    }

    QTemporaryDir dir_;
    test::ScopedMessages messages_;
    std::shared_ptr<test::ScriptedDriver> driver_;
    shell::frmMain* main_ = nullptr;
};

const char kSchemas[] = "select username from sys.all_users order by 1";
const char kPlanTable[] = "select tname from tab where tname = 'PLAN_TABLE'";

}  // namespace

TEST_F(SqlToolOpening, RefusedOpeningWorkShowsTheMessageOpensNoWindowAndCanBeTriedAgain)
{
    using Rows = test::ScriptedDriver::Rows;
    struct Case {
        const char* what;
        std::function<void()> script;
        const char* message;
    };
    const Case cases[] = {
        {"the schema list refused",
         [this] { driver_->fail(QString::fromLatin1(kSchemas), db::DbError::ora(942, QStringLiteral("table or view does not exist"))); },
         "ORA-00942: table or view does not exist"},
        {"PLAN_TABLE creation refused",
         [this] {
             driver_->answer(QString::fromLatin1(kSchemas), Rows::texts({QStringLiteral("USERNAME")}, {{QStringLiteral("SCOTT")}}));
             driver_->answer(QString::fromLatin1(kPlanTable), Rows::texts({QStringLiteral("TNAME")}, {}));
             // Anything else, the creation included, is refused.
         },
         "ORA-00900: invalid SQL statement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_->shown.clear();
        freshDriver();
        c.script();
        EXPECT_FALSE(connect());
        QApplication::processEvents();
        ASSERT_EQ(messages_->shown.size(), 1u);
        EXPECT_TRUE(messages_->shown[0].text.startsWith(QString::fromLatin1(c.message))) << messages_->shown[0].text.toStdString();
        EXPECT_TRUE(main_->clientArea()->subWindowList().isEmpty());
        EXPECT_TRUE(shell::state().not_open(shell::Tool::Plan));
        EXPECT_TRUE(shell::state().window_closed(shell::Tool::Plan));
        ASSERT_NE(shell::state().session(shell::Tool::Plan).rs, nullptr);
        EXPECT_FALSE(shell::state().session(shell::Tool::Plan).rs->isOpen());
    }

    // Once the opening work succeeds the next try opens the window.
    messages_->shown.clear();
    freshDriver();
    driver_->answer(QString::fromLatin1(kSchemas), Rows::texts({QStringLiteral("USERNAME")}, {{QStringLiteral("SCOTT")}}));
    driver_->answer(QString::fromLatin1(kPlanTable),
                    Rows::texts({QStringLiteral("TNAME")}, {{QStringLiteral("PLAN_TABLE")}}));
    EXPECT_TRUE(connect());
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_EQ(main_->clientArea()->subWindowList().size(), 1);
    EXPECT_FALSE(shell::state().not_open(shell::Tool::Plan));
}

TEST_F(SqlToolKeys, OpenedThroughTheMainWindowTheTreeKeepsItsWidthOnceMaximised)
{
    db::setDefaultDriver(test::demoDriver(folder_.file(QStringLiteral("demo"))));
    shell::registerToolFactory(shell::Tool::Plan, [] { return new frmplan; });
    for (int login = 0; login < 2; ++login) {
        SCOPED_TRACE(login);
        auto* main = new shell::frmMain;
        main->resize(1400, 900);
        main->show();
        ASSERT_TRUE(shell::connect_tool(shell::Tool::Plan,
                                        shell::LoginFields{QStringLiteral("demo"), QStringLiteral("scott"),
                                                           QStringLiteral("tiger")},
                                        [] {}));
        QApplication::processEvents();
        auto* w = qobject_cast<frmplan*>(main->clientArea()->currentSubWindow()->widget());
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(main->clientArea()->currentSubWindow()->isMaximized());
        EXPECT_EQ(w->layoutTwips().TV.width, 3840);
        EXPECT_EQ(w->layoutTwips().imgSplitter.left, 3840);
        EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("TV"))->width(), twipsToPixels(3840));
        main->close();
        delete main;
    }
    db::setDefaultDriver(nullptr);
}
