#pragma once

#include <QString>

#include "common/db/error.h"

namespace sirol::sim {

struct Connection;

// An SQLite failure in Oracle's words. sql is the text SQLite was given and
// offset the byte offset of the failing token (-1 when unknown).
db::DbError oracleError(Connection& conn, int code, const QString& message, const QByteArray& sql, int offset);

}  // namespace sirol::sim
