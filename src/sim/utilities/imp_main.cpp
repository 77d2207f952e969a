// The demo instance's imp program. The instance folder comes from
// SIROL_INSTANCE; the parameters are those of the database's own imp.

#include <QCoreApplication>
#include <QStringList>

#include "sim/utilities/programs.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return sirol::sim::utilities::runImport(args, qEnvironmentVariable("SIROL_INSTANCE"));
}
