// The login flow against the demo instance itself, as a user meets it.
#include <gtest/gtest.h>

#include <functional>

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QAbstractItemView>

#include "platform/oracle_home.h"
#include "platform/settings.h"
#include "login_helpers.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/standin_window.h"
#include "shell/startup.h"
#include "sim/instance.h"
#include "sim/sim.h"
#include "support/demo/demo_driver.h"
#include "support/doubles.h"
#include "support/temp_dir.h"

using namespace sirol;
using namespace sirol::shell;
using sirol::test::whenLoginShown;

namespace {

// A home of its own for start-up: the data and settings folders there and a
// demo instance made in it. Returns the instance's folder.
QString makeDemoHome(const test::TempFolder& home)
{
    qputenv("XDG_DATA_HOME", home.file(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.file(QStringLiteral("config")).toUtf8());
    setSettingsStore(makeIniSettings(home.file(QStringLiteral("settings.ini"))));
    reset_state();
    const QString instance = home.file(QStringLiteral("demo"));
    sim::Instance::open(instance);
    return instance;
}

// Logins go to the instance, and each tool opens a stand-in window.
void useDemoInstance(const QString& instance)
{
    setNetworkAdminFolder(instance + QStringLiteral("/network/admin"));
    db::setDefaultDriver(test::demoDriver(instance));
    for (Tool t : kAllTools)
        registerToolFactory(t, [t] { return new StandInWindow(t, QStringLiteral("standin"), QStringLiteral("Stand-in")); });
}

// The login dialog and the main window gone, and the process as it was.
void endDemoStart(frmMain* main)
{
    delete frmLogin::instance();
    delete main;
    setNetworkAdminFolder(QString());
    db::setDefaultDriver(nullptr);
    reset_state();
}


}  // namespace

TEST(LoginOnDemoInstance, WrongPasswordThenScottThenSystem)
{
    test::TempFolder home;
    test::ScopedMessages messages;
    useDemoInstance(makeDemoHome(home));

    QStringList services;
    bool keptAfterRefusal = false;
    whenLoginShown([&](frmLogin* d) {
        for (int i = 0; i < d->txtService->count(); ++i) services << d->txtService->itemText(i);
        d->txtService->setEditText(QStringLiteral("DEMO"));
        d->txtUser->setText(QStringLiteral("scott"));
        d->txtPw->setText(QStringLiteral("LION"));
        d->cmdOK_Click();
        keptAfterRefusal = d->isVisible();
        d->txtPw->setText(QStringLiteral("tiger"));
        d->cmdOK_Click();
        if (d->isVisible()) d->cmdCancel_Click();  // a failed login ends the test, not hangs it
    });
    QPointer<frmMain> w = Main();
    EXPECT_EQ(services, QStringList{QStringLiteral("DEMO")});
    EXPECT_TRUE(keptAfterRefusal);
    ASSERT_FALSE(messages->shown.empty());
    EXPECT_EQ(messages->shown.front().text, QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    ASSERT_EQ(w->clientArea()->subWindowList().size(), 1);
    EXPECT_EQ(w->clientArea()->subWindowList().front()->windowTitle(), QStringLiteral("SQL Tool - SCOTT@DEMO"));

    whenLoginShown([](frmLogin* d) {
        d->txtUser->setText(QStringLiteral("system"));
        d->txtPw->setText(QStringLiteral("manager"));
        d->cmdOK_Click();
        if (d->isVisible()) d->cmdCancel_Click();
    });
    w->tlim_Click();
    ASSERT_EQ(w->clientArea()->subWindowList().size(), 2);
    EXPECT_EQ(w->clientArea()->currentSubWindow()->windowTitle(), QStringLiteral("Instance Monitor - SYSTEM@DEMO"));
    ASSERT_NE(state().session(Tool::Monitor).conn, nullptr);
    db::Recordset rs;
    rs.open(QStringLiteral("select username from sys.all_users order by 1"), *state().session(Tool::Monitor).conn);
    EXPECT_FALSE(rs.eof());

    endDemoStart(w.data());
}

namespace {

// Start-up on a demo instance of its own, each tool a stand-in window.
class LoginKeysOnDemoInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString instance = makeDemoHome(home_);
        // A second service whose name begins like a typed one.
        QFile tns(instance + QStringLiteral("/network/admin/tnsnames.ora"));
        ASSERT_TRUE(tns.open(QIODevice::Append));
        tns.write("\r\nDEMO.WORLD = (DESCRIPTION = )\r\n");
        tns.close();
        useDemoInstance(instance);
    }
    void TearDown() override { endDemoStart(main_.data()); }

    test::TempFolder home_;
    test::ScopedMessages messages_;
    QPointer<frmMain> main_;
};

QString focusName(QWidget* dialog)
{
    QWidget* f = dialog->focusWidget();
    return f ? f->objectName() : QString();
}

// Tab from the focused control, as the user presses it.
void tab(QWidget* dialog)
{
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
}

}  // namespace

TEST_F(LoginKeysOnDemoInstance, TypedTextsStayAsTypedTabGoesRoundAndEnterPressesTheFocusedButton)
{
    QStringList order;
    QString serviceAfterTab, shownPassword;
    bool enterInUserPressedNothing = false, enterInServicePressedNothing = false;
    whenLoginShown([&](frmLogin* d) {
        d->activateWindow();
        d->txtUser->setFocus();
        order << focusName(d);
        for (int i = 0; i < 7; ++i) {
            tab(d);
            order << focusName(d);
        }

        // The service box keeps what is typed, also after Tab.
        d->txtService->setFocus();
        d->txtService->lineEdit()->selectAll();
        QTest::keyClicks(d->txtService, QStringLiteral("demo"));
        QTest::keyClick(d->txtService->lineEdit(), Qt::Key_Return);  // presses nothing
        enterInServicePressedNothing = d->isVisible() && messages_->shown.empty();
        tab(d);
        serviceAfterTab = d->txtService->currentText();

        d->txtUser->setFocus();
        d->txtUser->selectAll();
        QTest::keyClicks(d->txtUser, QStringLiteral("scott"));
        QTest::keyClick(d->txtUser, Qt::Key_Return);
        enterInUserPressedNothing = d->isVisible();
        tab(d);
        d->txtPw->selectAll();
        QTest::keyClicks(d->txtPw, QStringLiteral("tiger"));
        shownPassword = d->txtPw->displayText();
        tab(d);  // Save Password
        tab(d);  // OK
        QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        if (d->isVisible()) d->cmdCancel_Click();
    });
    main_ = Main();
    EXPECT_EQ(order, (QStringList{"txtUser", "txtPw", "ch_save", "cmdOK", "cmdCancel", "txtService", "msh_history",
                                  "txtUser"}));
    EXPECT_EQ(serviceAfterTab, QStringLiteral("demo"));
    EXPECT_TRUE(enterInUserPressedNothing);
    EXPECT_TRUE(enterInServicePressedNothing);
    EXPECT_EQ(shownPassword, QStringLiteral("*****"));
    EXPECT_TRUE(messages_->shown.empty()) << messages_->texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(main_->clientArea()->subWindowList().size(), 1);
    EXPECT_EQ(main_->clientArea()->subWindowList().front()->windowTitle(), QStringLiteral("SQL Tool - SCOTT@DEMO"));

    // Enter on a focused Cancel unloads the dialog; a pick from the list
    // still fills the box.
    QString picked;
    whenLoginShown([&](frmLogin* d) {
        d->activateWindow();
        d->txtService->setFocus();
        QTest::keyClick(d->txtService, Qt::Key_Down, Qt::AltModifier);
        const int at = d->txtService->findText(QStringLiteral("DEMO.WORLD"));
        QTest::keyClick(d->txtService->view(), Qt::Key_End);
        d->txtService->view()->setCurrentIndex(d->txtService->model()->index(at, 0));
        QTest::keyClick(d->txtService->view(), Qt::Key_Return);
        picked = d->txtService->currentText();
        d->cmdCancel->setFocus();
        QTest::keyClick(d->cmdCancel, Qt::Key_Enter);
    });
    main_->findChild<QAction*>(QStringLiteral("tlim"))->trigger();
    EXPECT_EQ(picked, QStringLiteral("DEMO.WORLD"));
    EXPECT_EQ(frmLogin::instance(), nullptr);
    EXPECT_TRUE(state().not_open(Tool::Monitor));
}
