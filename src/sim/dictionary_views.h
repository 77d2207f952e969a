#pragma once

#include <vector>

#include <QString>

#include "sim/dictionary.h"

// The dictionary of one session as a DBA queries it: every ALL_ view
// limited to what the login may reach, with its USER_ and DBA_ forms; the
// views of constraints, stored source, comments and the recycle bin; and
// V$VERSION, V$INSTANCE and V$DATABASE.
namespace sirol::sim {

struct Connection;

std::vector<DictionaryView> sessionDictionary(const Connection& c, const std::vector<SchemaRef>& schemas, const QString& service);

// COMMENT ON TABLE t IS '...' and COMMENT ON COLUMN t.c IS '...'.
bool isCommentStatement(const QString& oracleSql);
// Throws DbError with Oracle's errors.
void runComment(Connection& c, const QString& oracleSql);

}  // namespace sirol::sim
