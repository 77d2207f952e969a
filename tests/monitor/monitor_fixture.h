#pragma once

// The instance monitor opened as a user opens it: start-up, the Tool entry,
// the login dialog, on a demo instance of its own with a stepped clock, a
// beep that is counted and settings in memory.

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "monitor/frmmonitor.h"
#include "monitor/frmmonitor_op.h"
#include "monitor/monitor_state.h"
#include "shell/login_helpers.h"
#include "platform/oracle_home.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/standin_window.h"
#include "shell/startup.h"
#include "sim/instance.h"
#include "support/demo/demo_driver.h"
#include "support/doubles.h"
#include "support/temp_dir.h"

namespace sirol::test {

class CountingBeeper : public monitor::Beeper {
public:
    int count = 0;
    void beep() override { ++count; }
};

// Runs body once a modal dialog with that object name is up.
inline void whenModalShown(const QString& name, std::function<void(QWidget*)> body)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, name, body] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->objectName() != name || !w->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        body(w);
    });
    timer->start();
}

// A click on an option or check box where its caption starts: a box that
// its layout has stretched takes clicks only over its indicator and text.
inline void clickOption(QWidget* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        oldHome_ = qgetenv("HOME");
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_DATA_HOME", home_.file(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.file(QStringLiteral("config")).toUtf8());
        shell::reset_state();
        monitor::resetMonitorState();
        auto beeper = std::make_unique<CountingBeeper>();
        beeps_ = beeper.get();
        monitor::setBeeper(std::move(beeper));
        clock_->ms = 1000;
        instance_ = home_.file(QStringLiteral("demo"));
        sim::Instance::open(instance_);
        setNetworkAdminFolder(instance_ + QStringLiteral("/network/admin"));
        db::setDefaultDriver(demoDriver(instance_));
        for (shell::Tool t : shell::kAllTools)
            shell::registerToolFactory(t, [t]() -> shell::ToolWindow* {
                if (t == shell::Tool::Monitor) return new monitor::frmmonitor;
                return new shell::StandInWindow(t, QStringLiteral("standin"), QStringLiteral("Stand-in"));
            });
        // Start-up's first login is left with Cancel: the main window alone.
        shell::state().login_target = 1;
        whenLoginShown([](shell::frmLogin* d) { d->cmdCancel->click(); });
        main_ = shell::Main();
        ASSERT_TRUE(main_);
        messages_->shown.clear();
    }

    void TearDown() override
    {
        for (const QPointer<QTimer>& t : watches_) delete t.data();
        monitor::frmmonitor_op::unloadForTests();
        delete shell::frmLogin::instance();
        delete main_.data();
        QApplication::processEvents();
        setNetworkAdminFolder(QString());
        db::setDefaultDriver(nullptr);
        monitor::setBeeper(nullptr);
        shell::reset_state();
        qputenv("HOME", oldHome_);
    }

    // Answers the next showing of the login dialog; a watch still waiting
    // when the test ends is dropped with it.
    void whenLoginShown(std::function<void(shell::frmLogin*)> body) { watches_.push_back(test::whenLoginShown(std::move(body))); }

    // The Tool entry of the monitor, answered with user and password; the
    // login shown again afterwards (a rights failure) is cancelled.
    monitor::frmmonitor* openMonitor(const QString& user = QStringLiteral("system"), const QString& password = QStringLiteral("manager"))
    {
        logins_ = 0;
        whenLoginShown([this, user, password](shell::frmLogin* d) {
            ++logins_;
            d->txtService->setEditText(QStringLiteral("DEMO"));
            d->txtUser->setText(user);
            d->txtPw->setText(password);
            whenLoginShown([this](shell::frmLogin* again) {
                ++logins_;
                again->cmdCancel->click();
            });
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            if (d->isVisible() && logins_ == 1) d->cmdCancel->click();
        });
        main_->tlim_Click();
        QApplication::processEvents();
        for (const QPointer<QTimer>& t : watches_) delete t.data();
        return monitor();
    }

    monitor::frmmonitor* monitor() const
    {
        for (QMdiSubWindow* s : main_->clientArea()->subWindowList())
            if (auto* m = qobject_cast<monitor::frmmonitor*>(s->widget())) return m;
        return nullptr;
    }

    // One second on the clock and one tick of the running monitor.
    void tick(monitor::frmmonitor* w, int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            clock_->advance(1000);
            w->Timer1_Timer();
        }
    }

    static void clearBox(QLineEdit* box)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < 3; ++i) QTest::keyClick(box, Qt::Key_Delete);
    }

    TempFolder home_;
    QByteArray oldHome_;
    ScopedMessages messages_;
    ScopedSettings settings_;
    ScopedClock clock_;
    CountingBeeper* beeps_ = nullptr;
    QString instance_;
    QPointer<shell::frmMain> main_;
    int logins_ = 0;
    std::vector<QPointer<QTimer>> watches_;
};

}  // namespace sirol::test
