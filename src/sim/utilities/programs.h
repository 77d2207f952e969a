#pragma once

// The demo instance's export and import programs: the whole run of each,
// from its arguments to its exit status, over the instance in a folder.

#include <QString>
#include <QStringList>

namespace sirol::sim::utilities {

int runExport(const QStringList& args, const QString& instanceFolder);
int runImport(const QStringList& args, const QString& instanceFolder);

}  // namespace sirol::sim::utilities
