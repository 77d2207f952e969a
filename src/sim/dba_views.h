#pragma once

#include <vector>

#include <QString>

// The everyday DBA views the first dictionary lacks: NLS settings, the
// session's privileges and roles, profiles and quotas, the registry and
// scheduler, the instance's options, memory, processes, tablespaces and log
// history, and DICTIONARY listing every view the login has.
namespace sirol::sim {

struct Connection;
struct DictionaryView;

// The views of one session; service names the instance. The DBA-only ones
// among them are left out for other logins where views are created.
std::vector<DictionaryView> dbaViews(const Connection& c, const QString& service);

// DICTIONARY and DICT over the views the session has been given.
std::vector<DictionaryView> dictionaryListing(const Connection& c, const std::vector<DictionaryView>& views);

}  // namespace sirol::sim
