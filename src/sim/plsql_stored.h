#pragma once

#include <memory>
#include <optional>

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
// A package body's functions, callable from SQL as PACKAGE.NAME.
void registerPackageFunctions(Connection& c, const QString& owner, const QString& package);

// Throws Oracle's compilation error (ORA-24344) for a PROCEDURE or FUNCTION the instance could not run, so that
// it is never stored.
void checkStoredUnit(const QString& type, const QString& source);

// An anonymous block read by the stored units' reader (variables of any
// kind, IF, loops, SELECT ... INTO, exception handlers, nested blocks);
// nothing when that reader cannot read it either, its compiler error then
// in error when one is given.
struct AnonymousBlock;
std::shared_ptr<const AnonymousBlock> readAnonymousBlock(const QString& sql, std::optional<db::DbError>* error = nullptr);
// Runs it in the session; errors name its lines as Oracle names a block's.
void runAnonymousBlock(Connection& c, ProcedureContext& session, const AnonymousBlock& block);
db::DbError compilationFailed(const db::DbError& e);

}  // namespace sirol::sim
