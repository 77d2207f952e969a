// Both windows opened through the connect step in the main window, as a
// login opens them, on a temporary demo instance.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>

#include "common/db/session.h"
#include "shell/frmmain.h"
#include "shell/main_dbconnect.h"
#include "shell/shared_state.h"
#include "shell/tool_window.h"
#include "storage/frmindex.h"
#include "storage/frmstorage.h"
#include "support/demo/demo_driver.h"
#include "support/doubles.h"
#include "support/temp_dir.h"

using namespace sirol;
using namespace sirol::shell;

namespace {

class StorageConnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        reset_state();
        db::setDefaultDriver(test::demoDriver(folder_.file(QStringLiteral("demo"))));
        registerToolFactory(Tool::Index, [] { return new storage::frmindex; });
        registerToolFactory(Tool::Storage, [] { return new storage::frmstorage; });
        main_ = new frmMain;
        main_->show();
    }
    void TearDown() override
    {
        delete main_;
        db::setDefaultDriver(nullptr);
        reset_state();
    }

    bool open(Tool t, const QString& user, const QString& password)
    {
        return connect_tool(t, LoginFields{QStringLiteral("demo"), user, password}, [] {});
    }

    test::TempFolder folder_;
    test::ScopedMessages messages_;
    test::ScopedSettings settings_;
    frmMain* main_ = nullptr;
};

TEST_F(StorageConnect, BothWindowsOpenThroughTheConnectStep)
{
    ASSERT_TRUE(open(Tool::Index, QStringLiteral("system"), QStringLiteral("manager"))) << messages_->texts().join(u'\n').toStdString();
    EXPECT_FALSE(state().not_open(Tool::Index));
    EXPECT_EQ(state().index_user, QStringLiteral("SYSTEM"));
    auto* index = qobject_cast<storage::frmindex*>(main_->findChild<storage::frmindex*>());
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->windowTitle().startsWith(QStringLiteral("Index Management - ")));
    EXPECT_GE(index->TreeView->topLevelItemCount(), 4);

    // A login without DBA rights opens storage management: its load sends nothing.
    ASSERT_TRUE(open(Tool::Storage, QStringLiteral("scott"), QStringLiteral("tiger")));
    auto* storage = main_->findChild<storage::frmstorage*>();
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->TreeView->topLevelItemCount(), 5);
    EXPECT_TRUE(messages_->shown.empty());

    storage->closeAnswered();
    QApplication::processEvents();
    EXPECT_TRUE(state().not_open(Tool::Storage));
    EXPECT_TRUE(state().window_closed(Tool::Storage));
}

}  // namespace
