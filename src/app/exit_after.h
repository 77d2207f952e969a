#pragma once

#include <QObject>
#include <QSet>

class QWidget;

namespace sirol::app {

// --exit-after: closes what is up the way a user would, a modal box or the
// login dialog first, until the main window has closed too; each window only
// once it has been drawn, so that a timed run includes showing its windows.
// A window that is never drawn is closed a second after the others would be.
class ExitAfter : public QObject {
public:
    // Starts closing after the given milliseconds.
    ExitAfter(int milliseconds, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeNext();
    bool drawn(QWidget* window) const;

    QSet<const QObject*> drawn_;
    qint64 startedAt_ = -1;
};

}  // namespace sirol::app
