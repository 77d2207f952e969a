#pragma once

#include <QString>

#include "sim/procedures.h"

// The schemas' stored procedures and functions (CREATE PROCEDURE,
// CREATE FUNCTION) as units the instance runs.
namespace sirol::sim {

struct Connection;

// The handler that runs [OWNER.]NAME, a stored procedure the session can
// see; empty when there is none.
ProcedureHandler storedProcedure(Connection& c, const QString& name);

// Makes the login's stored functions callable from SQL, all of them or one;
// DBMS_OUTPUT's procedures are taken with them.
void registerStoredFunctions(Connection& c);
void registerStoredFunction(Connection& c, const QString& owner, const QString& name);

// Throws Oracle's compilation error (ORA-24344) for a PROCEDURE or FUNCTION the instance could not run, so that
// it is never stored.
void checkStoredUnit(const QString& type, const QString& source);
db::DbError compilationFailed(const db::DbError& e);

}  // namespace sirol::sim
