#pragma once

// The dynamic performance views of the demo instance (v$parameter,
// v$sgastat, v$librarycache, v$rowcache, v$sysstat, v$mystat, v$sesstat,
// v$transaction, v$session) as read-only virtual tables over the instance's performance
// model. Only sessions with DBA rights read them, as in Oracle, where the
// others find no such view.

#include <memory>

#include <QStringList>

struct sqlite3;

namespace sirol::sim {

class PerfModel;

// Registers the views a login may read on a connection; ownSid is the
// connection's session.
void registerPerfViews(sqlite3* db, std::shared_ptr<PerfModel> model, int ownSid, bool dba);

// The names of those views, upper case.
QStringList perfViewNames();

}  // namespace sirol::sim
