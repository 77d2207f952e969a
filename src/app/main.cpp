#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPointer>

#include "exit_after.h"

#include "backup/frmbackup.h"
#include "backup/frmrecovery.h"
#include "backup/utility_runner.h"
#include "common/db/driver.h"
#include "common/db/error.h"
#include "monitor/frmmonitor.h"
#include "oracle/oracle.h"
#include "shell/application.h"
#include "shell/frmmain.h"
#include "shell/startup.h"
#include "shell/tool_window.h"
#include "shell/version.h"
#include "platform/oracle_home.h"
#include "sim/instance_template.h"
#include "sim/sim.h"
#include "sqltool/frmplan.h"
#include "storage/frmindex.h"
#include "storage/frmstorage.h"

namespace {

void registerTools()
{
    using namespace sirol;
    using shell::Tool;
    shell::registerToolFactory(Tool::Plan, [] { return new sqltool::frmplan; });
    shell::registerToolFactory(Tool::Index, [] { return new storage::frmindex; });
    shell::registerToolFactory(Tool::Storage, [] { return new storage::frmstorage; });
    shell::registerToolFactory(Tool::Monitor, [] { return new monitor::frmmonitor; });
    shell::registerToolFactory(Tool::Backup, [] { return new backup::frmbackup; });
    shell::registerToolFactory(Tool::Recovery, [] { return new backup::frmrecovery; });
}

}  // namespace

int main(int argc, char* argv[])
{
    sirol::shell::Application app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Sirol"));
    QApplication::setApplicationName(QStringLiteral("Sirol"));
    QApplication::setApplicationVersion(QString::fromLatin1(sirol::kVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sirol, a desktop tool for Oracle database administrators"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Work on the built-in demo instance."));
    const QCommandLineOption instance(QStringLiteral("instance"),
                                      QStringLiteral("Folder of the demo instance (implies --demo)."),
                                      QStringLiteral("folder"));
    const QCommandLineOption exitAfter(QStringLiteral("exit-after"),
                                       QStringLiteral("Close the main window after this many milliseconds."),
                                       QStringLiteral("ms"));
    parser.addOptions({demo, instance, exitAfter});
    parser.process(app);

    if (parser.isSet(demo) || parser.isSet(instance)) {
        const QString folder = parser.isSet(instance) ? QDir(parser.value(instance)).absolutePath()
                                                      : sirol::sim::defaultInstanceFolder();
        // A new instance is a copy of the one built with the program.
        sirol::sim::setInstanceTemplate(QCoreApplication::applicationDirPath() + QStringLiteral("/demo-template"));
        // A new instance lists its service for the login dialog before it
        // comes up; one made before opens while the windows are built.
        try {
            sirol::db::setDefaultDriver(sirol::sim::startDriver(folder));
        } catch (const sirol::db::DbError& e) {
            std::fprintf(stderr, "sirol: the demo instance in %s cannot be opened: %s\n",
                         qPrintable(folder), qPrintable(e.description()));
            return 1;
        }
        sirol::setNetworkAdminFolder(folder + QStringLiteral("/network/admin"));
        // The demo instance's own export and import, beside this program.
        sirol::backup::useDemoUtilities(QCoreApplication::applicationDirPath(), folder);
    } else {
        sirol::db::setDefaultDriver(sirol::oracle::makeDriver());
    }

    registerTools();
    // The driver goes before the application does: an instance still
    // opening on its own thread is waited for while everything is whole.
    const struct DriverRelease {
        ~DriverRelease() { sirol::db::setDefaultDriver(nullptr); }
    } driverRelease;

    if (parser.isSet(exitAfter)) new sirol::app::ExitAfter(parser.value(exitAfter).toInt(), &app);
    QPointer<sirol::shell::frmMain> mainWindow = sirol::shell::Main();
    if (!mainWindow || !mainWindow->isVisible()) return 0;
    const int rc = app.exec();
    std::fflush(stdout);
    return rc;
}
