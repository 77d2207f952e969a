#pragma once

#include <QString>

// ALTER SYSTEM as the demo instance answers it: KILL SESSION and DISCONNECT
// SESSION end another user session; FLUSH, SWITCH LOGFILE and CHECKPOINT
// have nothing to act on; SET finds every parameter fixed.
namespace sirol::sim {

struct Connection;

bool isSystemStatement(const QString& sql);
// Runs it; throws DbError with Oracle's error.
void runSystemStatement(Connection& c, const QString& sql);

// The administration statements the demo instance does not run (users,
// profiles, tablespaces, the database, links, directories, auditing):
// ORA-01031 without the privilege, else ORA-03001. False for any other.
bool refuseAdministration(Connection& c, const QString& sql);

}  // namespace sirol::sim
