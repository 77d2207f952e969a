#pragma once

#include <vector>

#include <QString>

// DBMS_METADATA of the demo instance: GET_DDL of a table, index,
// view, sequence, synonym, stored program, trigger, constraint, user or
// tablespace, laid out as Oracle's metadata API writes it; GET_DEPENDENT_DDL
// and GET_GRANTED_DDL.
namespace sirol::sim {

struct Connection;
struct SeedUser;

// The DDL of one object; schema empty for the login's own. Throws DbError
// with the package's errors (ORA-31600 for an unknown type, ORA-31603 for
// an object that is not there or not the login's to see).
QString objectDdl(Connection& c, const std::vector<SeedUser>& users, const QString& type, const QString& name, QString schema);

// GET_DEPENDENT_DDL (type, table [, schema]): the indexes, triggers,
// constraints, grants or comments of a table; ORA-31608 when it has none.
QString dependentDdl(Connection& c, const QString& type, const QString& table, QString schema);
// GET_GRANTED_DDL (type [, grantee]): the system, role or object grants a user holds.
QString grantedDdl(Connection& c, const QString& type, QString grantee);

// Registers DBMS_METADATA$GET_DDL, $GET_DEPENDENT_DDL and $GET_GRANTED_DDL on the session's handle.
void registerMetadataFunctions(Connection& c, const std::vector<SeedUser>& users);

}  // namespace sirol::sim
