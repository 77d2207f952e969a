// Closing the program by itself after a while, for timed and scripted runs.
#include "exit_after.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "shell/frmmain.h"

namespace sirol::app {

namespace {

constexpr qint64 kNeverDrawnMs = 1000;

}  // namespace

ExitAfter::ExitAfter(int milliseconds, QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
    QTimer::singleShot(milliseconds, this, [this] {
        startedAt_ = QDateTime::currentMSecsSinceEpoch();
        auto* closer = new QTimer(this);
        connect(closer, &QTimer::timeout, this, &ExitAfter::closeNext);
        closer->start(0);
    });
}

bool ExitAfter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        if (!drawn_.contains(window)) {
            drawn_.insert(window);
            connect(window, &QObject::destroyed, this, [this](QObject* gone) { drawn_.remove(gone); });
        }
    }
    return false;
}

bool ExitAfter::drawn(QWidget* window) const
{
    return drawn_.contains(window) || QDateTime::currentMSecsSinceEpoch() - startedAt_ > kNeverDrawnMs;
}

void ExitAfter::closeNext()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (drawn(modal)) modal->close();
        return;
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<shell::frmMain*>(w); main && main->isVisible() && drawn(main)) main->close();
}

}  // namespace sirol::app
