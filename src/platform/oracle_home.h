#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace sirol {

// Reads one environment variable; an empty optional when it is not set.
using EnvironmentReader = std::function<std::optional<QString>(const QString& name)>;

// The process environment.
std::optional<QString> processEnvironment(const QString& name);

// Where the Oracle client's service-name file lives. Read-only: nothing is
// created or changed. $TNS_ADMIN/tnsnames.ora when TNS_ADMIN is set, else
// $ORACLE_HOME/network/admin/tnsnames.ora; a variable set to the empty text
// counts as not set. An empty optional when neither names a folder (the
// caller reports the missing Oracle home). An override set with
// setNetworkAdminFolder wins over the environment.
std::optional<QString> serviceNameFilePath(const EnvironmentReader& environment = processEnvironment);

// Points the lookup at the given network/admin folder (the demo instance
// ships its own service-name file); the empty text goes back to the
// environment.
void setNetworkAdminFolder(const QString& folder);

}  // namespace sirol
