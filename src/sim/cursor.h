#pragma once

#include <memory>

#include "common/db/driver.h"

struct sqlite3_stmt;

// Cursors of the demo instance: rows of a prepared SQLite statement as
// Oracle values, streamed one step per fetch.
namespace sirol::sim {

struct Connection;

// Takes over st, already stepped once (hasRow: that step gave a row). The
// cursor shares the connection, so it stays safe after its session closes.
// A kept statement goes back to the session's statement cache at the end.
std::unique_ptr<db::DriverCursor> openCursor(std::shared_ptr<Connection> conn, sqlite3_stmt* st, bool hasRow,
                                             bool kept = false);

}  // namespace sirol::sim
