#pragma once

#include <vector>

// The views a DBA tunes with, over the performance model: the shared pool's
// statements (v$sql, v$sqlarea, v$sqltext, v$sqlstats) and the waits
// (v$session_wait, v$system_event, v$event_name). All of them DBA only.
namespace sirol::sim {

struct DictionaryView;

std::vector<DictionaryView> sqlViews();

}  // namespace sirol::sim
