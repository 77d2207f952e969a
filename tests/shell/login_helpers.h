#pragma once

#include <functional>

#include <QTimer>

#include "shell/frmlogin.h"

namespace sirol::test {

// Runs body once the login dialog is up (its modal showing has started), so
// a test can answer a login that start-up or a Tool entry shows. The watch
// deletes itself once it has run.
inline QTimer* whenLoginShown(std::function<void(shell::frmLogin*)> body)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, body] {
        shell::frmLogin* d = shell::frmLogin::instance();
        if (!d || !d->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        body(d);
    });
    timer->start();
    return timer;
}

}  // namespace sirol::test
