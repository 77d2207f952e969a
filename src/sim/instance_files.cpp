// The file steps an instance folder is built with.
#include "sim/instance_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>

#include "common/db/error.h"

namespace sirol::sim {

namespace {

void syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) instanceUnavailable(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

}  // namespace

void instanceUnavailable(const QString& why)
{
    throw db::DbError(QStringLiteral("ORA-01034: ORACLE not available\n%1").arg(why), 1034);
}

QString buildingMarker(const QString& schemaFile) { return schemaFile + QStringLiteral(".building"); }

QString droppingMarker(const QString& schemaFile) { return schemaFile + QStringLiteral(".dropping"); }

void markBuilding(const QString& schemaFile) { createMarker(buildingMarker(schemaFile)); }

QString schemaFileIn(const QString& folder, const QString& user) { return folder + u'/' + user.toUpper() + QStringLiteral(".db"); }

void removeSchemaFiles(const QString& schemaFile)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(schemaFile + QLatin1String(suffix));
}

void createMarker(const QString& path)
{
    QFile marker(path);
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !marker.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        instanceUnavailable(QStringLiteral("%1: %2").arg(marker.fileName(), marker.errorString()));
}

void syncFolder(const QString& folder) { syncPath(folder, O_RDONLY | O_DIRECTORY); }

void syncFile(const QString& path) { syncPath(path, O_RDONLY); }

}  // namespace sirol::sim
