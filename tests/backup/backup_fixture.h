#pragma once

// The backup and recovery windows opened on a demo instance of their own, as
// the connect step leaves them, driven with clicks and keys.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTest>

#include "common/db/session.h"
#include "shell/frmlogin.h"
#include "shell/shared_state.h"
#include "support/demo/demo_driver.h"
#include "support/doubles.h"
#include "support/temp_dir.h"

namespace sirol::test {

class BackupWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        shell::reset_state();
        login_ = shell::frmLogin::load(nullptr);
        login_->txtUser->setText(QStringLiteral("scott"));
        login_->txtService->setEditText(QStringLiteral("demo"));
        driver_ = demoDriver(instance());
        messages_->shown.clear();
    }
    void TearDown() override
    {
        // SIROL_SHOTS=<folder>: each window as it was left, for looking at.
        if (const QString shots = qEnvironmentVariable("SIROL_SHOTS"); !shots.isEmpty())
            for (QWidget* w : windows_)
                w->grab().save(QStringLiteral("%1/%2_%3.png")
                                   .arg(shots, QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()),
                                        w->objectName()));
        for (QWidget* w : windows_) delete w;
        delete shell::frmLogin::instance();
        shell::reset_state();
    }
    QString instance() const { return folder_.file(QStringLiteral("demo")); }

    // Opens the tool's session for user/password as the connect step does.
    void openSession(shell::Tool tool, const QString& user = QStringLiteral("SCOTT"),
                     const QString& password = QStringLiteral("tiger"))
    {
        auto& st = shell::state();
        auto& s = st.session(tool);
        s.conn = std::make_unique<db::Connection>(driver_);
        s.conn->open(QStringLiteral("DEMO"), user, password);
        s.rs = std::make_unique<db::Recordset>();
        const QString logon = user.toLower() + u'/' + password + QStringLiteral("@demo");
        if (tool == shell::Tool::Backup) {
            st.backup_user = user;
            st.backup_userid = logon;
            st.backup_service = QStringLiteral("DEMO");
        } else {
            st.recovery_user = user;
            st.recovery_userid = logon;
            st.recovery_service = QStringLiteral("DEMO");
        }
    }

    template <class W>
    W* open(const QSize& size = QSize(1300, 900))
    {
        auto* w = new W;
        windows_.push_back(w);
        w->resize(size);
        w->load();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }

    static void click(QAbstractButton* b)
    {
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    static void clickItem(QListWidget* list, const QString& text)
    {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    }
    static QStringList items(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }

    TempFolder folder_;
    ScopedMessages messages_;
    ScopedFileChooser files_;
    shell::frmLogin* login_ = nullptr;
    std::shared_ptr<db::Driver> driver_;
    std::vector<QWidget*> windows_;
};

}  // namespace sirol::test
