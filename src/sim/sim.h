#pragma once

#include <memory>

#include <QString>

#include "common/db/driver.h"

namespace sirol::sim {

// The built-in demo instance as a driver named "sim". The folder is created
// and seeded at the first logon. Services "DEMO" (or the seed's) and "".
std::shared_ptr<db::Driver> makeDriver(const QString& instanceFolder);

// <per-user data folder>/demo
QString defaultInstanceFolder();

}  // namespace sirol::sim
