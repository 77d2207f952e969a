#pragma once

#include <functional>

#include <QString>

// ALTER SESSION SET CURRENT_SCHEMA: the schema unqualified names of a
// session resolve in, while its privileges stay the login's.
namespace sirol::sim {

struct Connection;

// Sets the session's current schema (its own name goes back to the login's);
// ORA-01435 for a user the dictionary does not list.
void setCurrentSchema(Connection& c, const QString& name);

// The statement with the objects it creates, changes or writes named in the
// current schema where it leaves them unqualified; as given when the
// current schema is the login's.
QString inCurrentSchema(const Connection& c, const QString& sql);

// The session's views that stand for the current schema's tables and views
// under their plain names, made again when that schema has changed; reads
// through them need the login's rights, as through a synonym. The login's
// synonyms the views hid are made again once they go.
void syncCurrentSchemaViews(Connection& c, const std::function<void()>& restoreSynonyms);

}  // namespace sirol::sim
