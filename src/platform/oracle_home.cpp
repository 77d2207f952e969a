#include "platform/oracle_home.h"

#include <QDir>

namespace sirol {

namespace {

QString& networkAdminOverride()
{
    static QString folder;
    return folder;
}

QString joined(const QString& folder, const QString& relative)
{
    return QDir::cleanPath(folder + QLatin1Char('/') + relative);
}

}  // namespace

std::optional<QString> processEnvironment(const QString& name)
{
    const QByteArray key = name.toLocal8Bit();
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

std::optional<QString> serviceNameFilePath(const EnvironmentReader& environment)
{
    if (!networkAdminOverride().isEmpty())
        return joined(networkAdminOverride(), QStringLiteral("tnsnames.ora"));

    if (const auto tnsAdmin = environment(QStringLiteral("TNS_ADMIN")); tnsAdmin && !tnsAdmin->isEmpty())
        return joined(*tnsAdmin, QStringLiteral("tnsnames.ora"));
    if (const auto home = environment(QStringLiteral("ORACLE_HOME")); home && !home->isEmpty())
        return joined(*home, QStringLiteral("network/admin/tnsnames.ora"));
    return std::nullopt;
}

void setNetworkAdminFolder(const QString& folder)
{
    networkAdminOverride() = folder;
}

}  // namespace sirol
