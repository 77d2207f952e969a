#pragma once

#include <vector>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

struct sqlite3;

// Rights in the demo instance as Oracle keeps them: roles (CONNECT,
// RESOURCE, DBA), system privileges and privileges on other users' objects,
// granted and revoked with GRANT and REVOKE and kept in the dictionary.
namespace sirol::sim {

struct Connection;
struct DictionaryView;
struct Seed;

// What one login may do. Roles are those enabled at logon, as in Oracle;
// privileges on objects follow grants and revokes of other sessions.
struct Rights {
    QSet<QString> roles;                     // enabled, with the roles they hold
    QSet<QString> system;                    // system privileges, direct and through roles
    QHash<QString, QSet<QString>> objects;   // "OWNER.NAME" -> SELECT, INSERT, ...
    long long version = -1;                  // the generation of grants they were read at

    bool has(const QString& privilege) const { return system.contains(privilege); }
    // The privilege on another user's object, granted or through an ANY privilege.
    bool may(const QString& owner, const QString& name, const QString& privilege) const;
    // Any privilege at all on it: the object is known to the login.
    bool knows(const QString& owner, const QString& name) const;
};

// The dictionary tables of rights, the standard roles, and the rights of
// seed users that have none yet (DBA for dba = yes, else CONNECT and
// RESOURCE with CREATE VIEW and CREATE SYNONYM, as the standard scripts give).
void installRights(sqlite3* dictionary, const Seed& seed);

// Reads the login's rights; the DBA role gives the session DBA rights.
void loadRights(Connection& c);
// Reads privileges on objects again when a session of this process changed them.
void refreshRights(Connection& c);

bool isRightsStatement(const QString& oracleSql);  // GRANT, REVOKE
// Runs GRANT or REVOKE of object privileges, system privileges or roles.
// Throws DbError with Oracle's errors.
void runRights(Connection& c, const QString& oracleSql);

bool isRoleStatement(const QString& oracleSql);  // CREATE ROLE, DROP ROLE
// Creates a role (granted to its creator with the admin option) or drops one
// with every grant to and of it. Throws DbError with Oracle's errors.
void runRoleStatement(Connection& c, const QString& oracleSql);

// A dropped object's grants go with it, for every session at once.
void dropObjectGrants(Connection& c, const QString& owner, const QString& name);

// Grants to or by a user changed outside GRANT and REVOKE: every session reads them again.
void noteRightsChanged(Connection& c);

// USER_/ALL_/DBA_ views of privileges and roles, and USER_USERS.
std::vector<DictionaryView> rightsViews(const Connection& c);

// A WHERE condition on (owner, name) columns: what the login may reach.
// Empty when it reaches everything.
QString reachable(const Connection& c, const QString& ownerColumn, const QString& nameColumn);

}  // namespace sirol::sim
