#pragma once

#include <vector>

#include <QString>

// DBMS_METADATA.GET_DDL of the demo instance: the DDL of a table, index,
// view, sequence, synonym, stored program, trigger, constraint, user or
// tablespace, laid out as Oracle's metadata API writes it.
namespace sirol::sim {

struct Connection;
struct SeedUser;

// The DDL of one object; schema empty for the login's own. Throws DbError
// with the package's errors (ORA-31600 for an unknown type, ORA-31603 for
// an object that is not there or not the login's to see).
QString objectDdl(Connection& c, const std::vector<SeedUser>& users, const QString& type, const QString& name, QString schema);

// Registers DBMS_METADATA$GET_DDL on the session's handle.
void registerMetadataFunctions(Connection& c, const std::vector<SeedUser>& users);

}  // namespace sirol::sim
