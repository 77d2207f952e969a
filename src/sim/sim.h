#pragma once

#include <memory>

#include <QString>

#include "common/db/driver.h"

namespace sirol::sim {

// The built-in demo instance as a driver named "sim". The folder is created
// and seeded at the first logon. Services "DEMO" (or the seed's) and "".
std::shared_ptr<db::Driver> makeDriver(const QString& instanceFolder);

// The demo instance for the program's start. A folder holding an instance
// made before is opened on a thread of its own while the windows come up:
// the first logon waits for it and fails with what stopped it (the next one
// tries again). A new or unfinished folder is created and seeded before this
// returns, so that the login dialog finds the service it lists; that throws
// DbError.
std::shared_ptr<db::Driver> startDriver(const QString& instanceFolder);

// <per-user data folder>/demo
QString defaultInstanceFolder();

// Adds tables T00001 ... to a seed user's schema, each with an ID NUMBER(10)
// primary key and columns - 1 further VARCHAR2(30) columns C01 ..., in one
// transaction: a large schema for measuring dictionary listings. Creates the
// instance folder when needed. Throws DbError.
void generateSchema(const QString& instanceFolder, const QString& user, int tables, int columns);

}  // namespace sirol::sim
