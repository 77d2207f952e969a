// The login flow as a user goes through it: start-up's first login, refused
// logins, Cancel, further tools, the window switcher and Disconnect.
#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "platform/oracle_home.h"
#include "platform/settings.h"
#include "login_helpers.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/login/history.h"
#include "shell/standin_window.h"
#include "shell/startup.h"
#include "support/doubles.h"
#include "support/scripted_driver.h"
#include "support/temp_dir.h"

using namespace sirol;
using namespace sirol::shell;
using sirol::test::whenLoginShown;

namespace {


void type(frmLogin* d, const QString& service, const QString& user, const QString& pw)
{
    d->txtService->setEditText(service);
    d->txtUser->setText(user);
    d->txtPw->setText(pw);
}

class LoginFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        qputenv("XDG_DATA_HOME", home_.file(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.file(QStringLiteral("config")).toUtf8());
        reset_state();
        setSettingsStore(makeIniSettings(home_.file(QStringLiteral("settings.ini"))));
        QDir().mkpath(home_.file(QStringLiteral("network/admin")));
        QFile tns(home_.file(QStringLiteral("network/admin/tnsnames.ora")));
        ASSERT_TRUE(tns.open(QIODevice::WriteOnly));
        tns.write("DEMO = (DESCRIPTION = (ADDRESS = (PROTOCOL = BEQ)))\r\nPROD, PROD.WORLD = (DESCRIPTION = )\r\n");
        tns.close();
        setNetworkAdminFolder(home_.file(QStringLiteral("network/admin")));
        driver_ = std::make_shared<test::ScriptedDriver>();
        driver_->setStrict(false);
        db::setDefaultDriver(driver_);
        for (Tool t : kAllTools)
            registerToolFactory(t, [t] { return new StandInWindow(t, QStringLiteral("standin"), QStringLiteral("Stand-in")); });
    }
    void TearDown() override
    {
        if (frmLogin* d = frmLogin::instance()) delete d;
        delete main_.data();
        setNetworkAdminFolder(QString());
        db::setDefaultDriver(nullptr);
        reset_state();
    }

    // Start-up with the first login answered by body.
    frmMain* start(std::function<void(frmLogin*)> body)
    {
        whenLoginShown(std::move(body));
        main_ = Main();
        return main_;
    }

    QString iniText() const
    {
        QFile f(home_.file(QStringLiteral("settings.ini")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    test::TempFolder home_;
    test::ScopedMessages messages_;
    test::ScopedWebOpener web_;
    std::shared_ptr<test::ScriptedDriver> driver_;
    QPointer<frmMain> main_;
};

}  // namespace

TEST_F(LoginFlowTest, DialogControlsCarryTheirTypefaces)
{
    frmLogin* d = frmLogin::load(nullptr);
    struct Face {
        const char* control;
        double points;
        bool bold;
        bool italic;
    };
    const Face faces[] = {{"lblLabels_0", 8.25, true, false}, {"lblLabels_1", 8.25, true, false},
                          {"lblLabels_2", 8.25, true, false}, {"ch_save", 8.25, true, false},
                          {"txtService", 9, false, false},    {"txtUser", 9, false, false},
                          {"txtPw", 9, false, false},         {"cmdOK", 9, false, false},
                          {"cmdCancel", 9, false, false},     {"Label1_0", 9.75, false, false},
                          {"Label2", 12, false, true},        {"lblLabels_3", 8.25, true, false}};
    for (const Face& f : faces) {
        const QWidget* w = d->findChild<QWidget*>(QLatin1String(f.control));
        ASSERT_TRUE(w) << f.control;
        EXPECT_DOUBLE_EQ(w->font().pointSizeF(), f.points) << f.control;
        EXPECT_EQ(w->font().bold(), f.bold) << f.control;
        EXPECT_EQ(w->font().italic(), f.italic) << f.control;
    }
    EXPECT_EQ(d->findChild<QWidget*>(QStringLiteral("Label2"))->font().family(), QStringLiteral("Lucida Sans Unicode"));
}

TEST_F(LoginFlowTest, FirstLoginOpensTheSqlTool)
{
    QStringList services;
    bool cautionShown = true, saveTicked = false;
    int emptyRows = 0;
    frmMain* w = start([&](frmLogin* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Oracle DBMS Login"));
        for (int i = 0; i < d->txtService->count(); ++i) services << d->txtService->itemText(i);
        cautionShown = d->Label1_0->isVisible();
        saveTicked = d->ch_save->isChecked();
        emptyRows = d->msh_history->rowCount();
        EXPECT_TRUE(d->txtUser->text().isEmpty());
        type(d, QStringLiteral("demo"), QStringLiteral("scott"), QStringLiteral("tiger"));
        QTest::keyClick(d->txtPw, Qt::Key_Return);
    });
    EXPECT_EQ(services, (QStringList{"DEMO", "PROD", "PROD.WORLD"}));
    EXPECT_FALSE(cautionShown);
    EXPECT_TRUE(saveTicked);
    EXPECT_EQ(emptyRows, 1);  // the title row and one empty row

    ASSERT_EQ(w->clientArea()->subWindowList().size(), 1);
    EXPECT_EQ(w->clientArea()->subWindowList().front()->windowTitle(), QStringLiteral("SQL Tool - SCOTT@DEMO"));
    EXPECT_FALSE(state().not_open(Tool::Plan));
    EXPECT_EQ(state().active_tool, 1);
    ASSERT_EQ(driver_->logons().size(), 1u);
    EXPECT_EQ(driver_->logons()[0].service, QStringLiteral("demo"));  // sent as typed
    EXPECT_EQ(driver_->logons()[0].password, QStringLiteral("tiger"));
    ASSERT_NE(frmLogin::instance(), nullptr);
    EXPECT_FALSE(frmLogin::instance()->isVisible());  // loaded, hidden

    // Neither the settings nor the history file nor a caption holds it.
    const QString ini = iniText();
    EXPECT_TRUE(ini.contains(QStringLiteral("user=SCOTT")));
    EXPECT_TRUE(ini.contains(QStringLiteral("service=DEMO")));
    EXPECT_FALSE(ini.contains(QStringLiteral("tiger"), Qt::CaseInsensitive));
    QFile history(historyFilePath());
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QByteArray lines = history.readAll();
    EXPECT_TRUE(lines.startsWith("DEMO;SCOTT;"));
    EXPECT_TRUE(lines.endsWith("\r\n"));
    EXPECT_FALSE(lines.toLower().contains("tiger"));
    EXPECT_EQ(history.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    for (QMdiSubWindow* s : w->clientArea()->subWindowList())
        EXPECT_FALSE(s->windowTitle().contains(QStringLiteral("tiger"), Qt::CaseInsensitive));
}

TEST_F(LoginFlowTest, RefusedLoginShowsTheServerTextAndKeepsTheDialog)
{
    driver_->failOn(QStringLiteral("logon"), db::DbError::ora(1017, QStringLiteral("invalid username/password; logon denied")));
    bool stillShown = false;
    QString userKept;
    frmMain* w = start([&](frmLogin* d) {
        type(d, QStringLiteral("DEMO"), QStringLiteral("scott"), QStringLiteral("wrong"));
        d->cmdOK_Click();
        stillShown = d->isVisible();
        userKept = d->txtUser->text();
        driver_->clearFailure(QStringLiteral("logon"));
        d->txtPw->setText(QStringLiteral("tiger"));
        d->cmdOK->click();  // a second try at once
    });
    ASSERT_FALSE(messages_->shown.empty());
    EXPECT_EQ(messages_->shown.front().text, QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    EXPECT_EQ(messages_->shown.front().title, QStringLiteral("Sirol"));
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(userKept, QStringLiteral("scott"));
    EXPECT_EQ(w->clientArea()->subWindowList().size(), 1);
}

TEST_F(LoginFlowTest, EmptyUserOrPasswordIsAskedForAndEscPressesOk)
{
    frmMain* w = start([&](frmLogin* d) {
        type(d, QString(), QString(), QString());
        QTest::keyClick(d, Qt::Key_Escape);  // Esc is OK here
        d->txtUser->setText(QStringLiteral("scott"));
        d->cmdOK_Click();
        QTest::keyClick(d->txtUser, Qt::Key_Return);  // Enter in the user box presses nothing
        d->txtPw->setText(QStringLiteral("tiger"));
        QTest::keyClick(d->txtUser, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(messages_->texts(),
              (QStringList{QStringLiteral("User Name 값을 입력해주세요 !"), QStringLiteral("Password 값을 입력해주세요 !")}));
    EXPECT_EQ(w->clientArea()->subWindowList().size(), 1);
    EXPECT_EQ(w->clientArea()->subWindowList().front()->windowTitle(), QStringLiteral("SQL Tool - SCOTT@"));
}

TEST_F(LoginFlowTest, CancelLeavesTheMainWindowWithNoTool)
{
    frmMain* w = start([](frmLogin* d) { d->cmdCancel->click(); });
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->clientArea()->subWindowList().isEmpty());
    EXPECT_EQ(frmLogin::instance(), nullptr);  // unloaded
    EXPECT_EQ(state().login_target, 1);
    for (Tool t : kAllTools) {
        EXPECT_TRUE(state().not_open(t));
        EXPECT_TRUE(state().window_closed(t));
    }
    w->Timer1_Timer();
    EXPECT_FALSE(w->switcherBar()->isVisible());
}

TEST_F(LoginFlowTest, SecondToolSwitcherAndDisconnect)
{
    frmMain* w = start([](frmLogin* d) {
        type(d, QStringLiteral("DEMO"), QStringLiteral("scott"), QStringLiteral("tiger"));
        d->cmdOK_Click();
    });
    bool caution = false;
    QString prefilledUser;
    whenLoginShown([&](frmLogin* d) {
        caution = d->Label1_0->isVisible();
        prefilledUser = d->txtUser->text();
        type(d, QStringLiteral("DEMO"), QStringLiteral("system"), QStringLiteral("manager"));
        d->cmdOK_Click();
    });
    w->findChild<QAction*>(QStringLiteral("tlstorage"))->trigger();
    EXPECT_TRUE(caution);
    EXPECT_EQ(prefilledUser, QStringLiteral("SCOTT"));
    EXPECT_EQ(state().login_target, 4);
    EXPECT_EQ(state().active_tool, 5);
    ASSERT_EQ(w->clientArea()->subWindowList().size(), 2);

    w->Timer1_Timer();
    w->Timer2_Timer();
    EXPECT_TRUE(w->switcherBar()->isVisible());
    for (int place = 1; place <= 12; ++place) {
        const bool shown = place == 1 || place == 2 || place == 9 || place == 10;
        EXPECT_EQ(w->switcherButton(place)->isVisible(), shown) << "button " << place;
    }
    EXPECT_TRUE(w->switcherButton(10)->isChecked());
    EXPECT_FALSE(w->switcherButton(2)->isChecked());

    // The SQL tool's pair brings its window forward.
    w->switcherButton(2)->trigger();
    w->Timer2_Timer();
    EXPECT_EQ(state().active_tool, 1);
    EXPECT_TRUE(w->switcherButton(2)->isChecked());
    EXPECT_FALSE(w->switcherButton(10)->isChecked());

    // The open SQL tool's entries do nothing.
    w->findChild<QAction*>(QStringLiteral("mnuFileConnect"))->trigger();
    w->launchButton(4)->trigger();
    EXPECT_EQ(state().login_target, 4);

    w->launchButton(2)->trigger();  // "shutdown": Disconnect of the active SQL tool
    QApplication::processEvents();
    EXPECT_TRUE(state().not_open(Tool::Plan));
    EXPECT_TRUE(state().window_closed(Tool::Plan));
    // Its pair stays until the next half-second tick, and a click on it then
    // opens nothing.
    w->switcherButton(2)->trigger();
    EXPECT_EQ(w->clientArea()->subWindowList().size(), 1);
    w->Timer1_Timer();
    EXPECT_FALSE(w->switcherButton(2)->isVisible());
    EXPECT_TRUE(w->switcherButton(10)->isVisible());

    // Closing the last one leaves the bar up and empty.
    w->mnuFileDC_Click();
    QApplication::processEvents();
    w->Timer1_Timer();
    EXPECT_TRUE(w->switcherBar()->isVisible());
    for (int place = 1; place <= 12; ++place) EXPECT_FALSE(w->switcherButton(place)->isVisible());
}

TEST_F(LoginFlowTest, LaunchBarPlaceholdersDoNothing)
{
    frmMain* w = start([](frmLogin* d) { d->cmdCancel->click(); });
    int prompts = 0;
    w->setLoginPrompt([&] { ++prompts; });
    for (int place : {1, 3, 7, 10}) w->launchButton(place)->trigger();
    EXPECT_EQ(prompts, 0);
    const struct {
        int place;
        int target;
    } keyed[] = {{4, 1}, {5, 5}, {6, 6}, {8, 2}, {9, 4}, {11, 3}};
    for (const auto& k : keyed) {
        w->launchButton(k.place)->trigger();
        EXPECT_EQ(state().login_target, k.target) << "button " << k.place;
    }
    EXPECT_EQ(prompts, 6);
    EXPECT_EQ(w->launchButton(2)->toolTip(), QStringLiteral("Disconnect"));
    EXPECT_EQ(w->launchButton(11)->toolTip(), QStringLiteral("Instance monitor"));
}

TEST_F(LoginFlowTest, SavedPasswordAndHistoryComeBackAtTheNextShowing)
{
    frmMain* w = start([](frmLogin* d) {
        type(d, QStringLiteral("demo"), QStringLiteral("scott"), QStringLiteral("Tiger"));
        d->cmdOK_Click();
    });
    QString pw, user;
    int rows = 0;
    QString rowService;
    whenLoginShown([&](frmLogin* d) {
        pw = d->txtPw->text();
        user = d->txtUser->text();
        rows = d->history_rows();
        rowService = d->msh_history->item(0, 1)->text();
        d->ch_save->setChecked(false);
        d->txtUser->setText(QStringLiteral("system"));
        d->txtPw->setText(QStringLiteral("manager"));
        d->cmdOK_Click();
    });
    w->tlBu_Click();
    EXPECT_EQ(pw, QStringLiteral("Tiger"));  // kept with its case
    EXPECT_EQ(user, QStringLiteral("SCOTT"));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(rowService, QStringLiteral("DEMO"));
    EXPECT_EQ(state().backup_userid, QStringLiteral("system/manager@DEMO"));
    EXPECT_EQ(state().backup_service, QStringLiteral("DEMO"));
    EXPECT_EQ(state().backup_user, QStringLiteral("SYSTEM"));

    QString pwAfterUntick;
    bool ticked = true;
    whenLoginShown([&](frmLogin* d) {
        pwAfterUntick = d->txtPw->text();
        ticked = d->ch_save->isChecked();
        d->msh_history_Click(0);  // DEMO/SCOTT, which keeps its password
        pw = d->txtPw->text();
        d->cmdCancel_Click();
    });
    w->tlRv_Click();
    EXPECT_TRUE(pwAfterUntick.isEmpty());
    EXPECT_FALSE(ticked);
    EXPECT_EQ(pw, QStringLiteral("Tiger"));
}

TEST_F(LoginFlowTest, LabelsOpenTheWebSite)
{
    start([](frmLogin* d) {
        QTest::mouseClick(d->lblLabels[2], Qt::LeftButton);
        QTest::mouseClick(d->lblLabels[3], Qt::LeftButton);
        d->cmdCancel_Click();
    });
    EXPECT_EQ(web_->opened.size(), 2);
}

TEST_F(LoginFlowTest, ALoginAskedForWhileTheDialogIsUpFollowsIt)
{
    int showings = 0;
    std::function<void(frmLogin*)> second = [&](frmLogin* d) {
        ++showings;
        d->cmdCancel_Click();
    };
    start([&](frmLogin* d) {
        ++showings;
        // Asked for from inside the showing, as a tool's opening work may:
        // it must not nest a second modal loop on the same dialog.
        show_login(main_);
        EXPECT_EQ(showings, 1);
        whenLoginShown(second);
        d->cmdCancel_Click();
    });
    EXPECT_EQ(showings, 2);
}
