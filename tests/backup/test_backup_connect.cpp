// Both windows opened through the connect step in the main window, as a
// login opens them, on a temporary demo instance.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "backup/frmbackup.h"
#include "backup/frmrecovery.h"
#include "common/db/session.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/main_dbconnect.h"
#include "shell/shared_state.h"
#include "support/demo/demo_driver.h"
#include "support/doubles.h"
#include "support/temp_dir.h"

namespace sirol::test {
namespace {

using shell::Tool;

class BackupConnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        shell::reset_state();
        db::setDefaultDriver(demoDriver(folder_.file(QStringLiteral("demo"))));
        shell::registerToolFactory(Tool::Backup, [] { return new backup::frmbackup; });
        shell::registerToolFactory(Tool::Recovery, [] { return new backup::frmrecovery; });
        login_ = shell::frmLogin::load(nullptr);
        main_ = new shell::frmMain;
        main_->show();
        messages_->shown.clear();
    }
    void TearDown() override
    {
        delete main_;
        delete shell::frmLogin::instance();
        db::setDefaultDriver(nullptr);
        shell::reset_state();
    }
    bool open(Tool t, const QString& service, const QString& user, const QString& password)
    {
        login_->txtUser->setText(user);
        return shell::connect_tool(t, shell::LoginFields{service, user, password}, [] {});
    }

    TempFolder folder_;
    ScopedMessages messages_;
    ScopedSettings settings_;
    shell::frmLogin* login_ = nullptr;
    shell::frmMain* main_ = nullptr;
};

TEST_F(BackupConnect, BothWindowsOpenThroughTheConnectStep)
{
    ASSERT_TRUE(open(Tool::Backup, "demo", "scott", "tiger")) << messages_->texts().join(u'\n').toStdString();
    shell::SharedState& st = shell::state();
    EXPECT_FALSE(st.tool(Tool::Backup).not_open);
    EXPECT_EQ(st.backup_userid, "scott/tiger@demo");
    EXPECT_EQ(st.backup_user, "SCOTT");
    EXPECT_EQ(st.backup_service, "DEMO");
    auto* b = main_->findChild<backup::frmbackup*>();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->windowTitle().startsWith("Backup Tool - "));
    EXPECT_EQ(b->cmschema->currentText(), "SCOTT");
    EXPECT_GE(b->lst_owner->count(), 3);
    EXPECT_EQ(b->lst_table->count(), 4);

    ASSERT_TRUE(open(Tool::Recovery, "", "hr", "hr"));
    EXPECT_EQ(st.recovery_userid, "hr/hr");
    EXPECT_TRUE(st.recovery_service.isEmpty());
    auto* r = main_->findChild<backup::frmrecovery*>();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->windowTitle().startsWith("Recovery Tool - "));
    EXPECT_EQ(r->lst_sql_table->count(), 3);
    EXPECT_TRUE(messages_->shown.empty()) << messages_->texts().join(u'\n').toStdString();

    r->closeAnswered();
    QApplication::processEvents();
    EXPECT_TRUE(st.tool(Tool::Recovery).not_open);
    EXPECT_TRUE(st.tool(Tool::Recovery).window_closed);
    EXPECT_FALSE(st.tool(Tool::Backup).not_open);
}

}  // namespace
}  // namespace sirol::test
