// The login flow against the demo instance itself, as a user meets it.
#include <gtest/gtest.h>

#include <functional>

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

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


}  // namespace

TEST(LoginOnDemoInstance, WrongPasswordThenScottThenSystem)
{
    test::TempFolder home;
    qputenv("XDG_DATA_HOME", home.file(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.file(QStringLiteral("config")).toUtf8());
    test::ScopedMessages messages;
    setSettingsStore(makeIniSettings(home.file(QStringLiteral("settings.ini"))));
    reset_state();
    const QString instance = home.file(QStringLiteral("demo"));
    sim::Instance::open(instance);
    setNetworkAdminFolder(instance + QStringLiteral("/network/admin"));
    db::setDefaultDriver(test::demoDriver(instance));
    for (Tool t : kAllTools)
        registerToolFactory(t, [t] { return new StandInWindow(t, QStringLiteral("standin"), QStringLiteral("Stand-in")); });

    QStringList services;
    bool keptAfterRefusal = false;
    whenLoginShown([&](frmLogin* d) {
        for (int i = 0; i < d->txtService->count(); ++i) services << d->txtService->itemText(i);
        d->txtService->setEditText(QStringLiteral("DEMO"));
        d->txtUser->setText(QStringLiteral("scott"));
        d->txtPw->setText(QStringLiteral("LION"));
        d->cmdOK_Click();
        keptAfterRefusal = d->isVisible();
        d->txtPw->setText(QStringLiteral("TIGER"));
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
        d->txtPw->setText(QStringLiteral("MANAGER"));
        d->cmdOK_Click();
        if (d->isVisible()) d->cmdCancel_Click();
    });
    w->tlim_Click();
    ASSERT_EQ(w->clientArea()->subWindowList().size(), 2);
    EXPECT_EQ(w->clientArea()->currentSubWindow()->windowTitle(), QStringLiteral("Instance Monitor - SYSTEM@DEMO"));
    ASSERT_NE(state().monitor.conn, nullptr);
    db::Recordset rs;
    rs.open(QStringLiteral("select username from sys.all_users order by 1"), *state().monitor.conn);
    EXPECT_FALSE(rs.eof());

    delete frmLogin::instance();
    delete w.data();
    setNetworkAdminFolder(QString());
    db::setDefaultDriver(nullptr);
    reset_state();
}
