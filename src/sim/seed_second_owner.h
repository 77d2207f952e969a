#pragma once

#include <QString>

namespace sirol::sim {

// The seed's second schema owner: a user of its own with a few related
// tables, one of several hundred rows, and grants on them, so that owner
// lists, user mappings and longer runs have something to show.
QString seedOfSecondOwner();

}  // namespace sirol::sim
