#pragma once

#include <vector>

#include <QString>
#include <QStringList>

struct sqlite3;

// The dictionary and performance views over the demo instance's storage
// model: user_indexes, user_tablespaces and, for DBA logins only, the dba_
// storage views and the v$ views of files, logs and undo.
namespace sirol::sim {

struct Connection;
struct SchemaRef;
struct SeedUser;
struct DictionaryView;

// Registers the storage model's virtual tables on the session's connection.
void registerStorageTables(Connection& c);

// The views of one session; the DBA-only ones among them are left out for
// other logins where views are created.
std::vector<DictionaryView> storageViews(const std::vector<SchemaRef>& schemas, const QString& service);

}  // namespace sirol::sim
