#include "shell/application.h"

#include "common/error.h"
#include "common/services.h"

namespace sirol::shell {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& e) {
        messages().show(activeWindow(), e.description());
    } catch (const std::exception& e) {
        messages().show(activeWindow(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        messages().show(activeWindow(), QStringLiteral("An unexpected error occurred."));
    }
    return false;
}

}  // namespace sirol::shell
