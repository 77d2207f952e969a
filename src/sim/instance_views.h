#pragma once

#include <vector>

#include <QString>

// The instance's views a DBA checks it with: the server parameter file,
// resource limits, statistic names, the OS and time model figures, the
// buffer pool and licence, backup and recovery state, directories, LOB
// segments, and the object kinds the instance has none of (database links,
// materialized views, partitioned tables).
namespace sirol::sim {

struct Connection;
struct DictionaryView;

std::vector<DictionaryView> instanceViews(const Connection& c, const QString& service);

}  // namespace sirol::sim
