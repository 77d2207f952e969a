#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <QComboBox>
#include <QLineEdit>

#include "common/db/session.h"
#include "shell/frmlogin.h"
#include "shell/shared_state.h"
#include "sqltool/frmplan.h"
#include "support/doubles.h"
#include "support/temp_dir.h"

namespace sirol::test {

// The SQL tool window opened on a session of its own, as the connect step
// leaves it, with the login dialog loaded for the opening work to read.
class PlanWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        shell::reset_state();
        // The opening work reads the login fields from the loaded login dialog.
        shell::frmLogin* login = shell::frmLogin::load(nullptr);
        login->txtUser->setText(QStringLiteral("scott"));
        login->txtService->setEditText(QStringLiteral("demo"));
        messages_->shown.clear();
    }
    void TearDown() override
    {
        delete w_;
        delete shell::frmLogin::instance();
        shell::reset_state();
    }

    void openSession(std::shared_ptr<db::Driver> driver)
    {
        auto& s = shell::state().session(shell::Tool::Plan);
        s.conn = std::make_unique<db::Connection>(std::move(driver));
        s.conn->open(QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("tiger"));
        s.rs = std::make_unique<db::Recordset>();
    }

    // The window, loaded and shown.
    sqltool::frmplan* loadWindow(const QSize& size = QSize(1000, 700))
    {
        w_ = new sqltool::frmplan;
        w_->resize(size);
        w_->load();
        w_->show();
        return w_;
    }

    TempFolder folder_;
    ScopedMessages messages_;
    sqltool::frmplan* w_ = nullptr;
};

}  // namespace sirol::test
