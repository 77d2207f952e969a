#pragma once

#include <QApplication>

namespace sirol::shell {

// The application object. Every handler keeps its own error policy; this is
// the net beneath them: an exception that would leave an event handler ends
// as a message box instead of ending the program.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace sirol::shell
