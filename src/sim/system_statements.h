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

}  // namespace sirol::sim
