#pragma once

#include <QString>

// Statements about the session itself and the recycle bin: ALTER SESSION
// SET (NLS_DATE_FORMAT and the settings the instance keeps as they are),
// FLASHBACK TABLE and PURGE.
namespace sirol::sim {

struct Connection;

// Runs the statement when it is one of these and returns true; false for
// any other statement. Throws DbError with Oracle's error.
bool sessionStatement(Connection& c, const QString& sql);

}  // namespace sirol::sim
