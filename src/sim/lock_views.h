#pragma once

#include <vector>

// The lock views over the performance model: v$lock with the instance's
// own locks, each session's edition lock and each open transaction's TX and
// TM locks; v$locked_object, dba_dml_locks, dba_blockers and dba_waiters.
// All of them DBA only.
namespace sirol::sim {

struct DictionaryView;

std::vector<DictionaryView> lockViews();

}  // namespace sirol::sim
