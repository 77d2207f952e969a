#pragma once

#include <QString>

struct sqlite3;

// The accounts of the demo instance's users as its dictionary keeps them:
// status, tablespaces and password verifier, the users created at run time
// beside the seed's, and CREATE USER, ALTER USER and DROP USER.
namespace sirol::sim {

struct Connection;
struct Seed;
struct SeedUser;

// The dictionary's tables of accounts, quotas and seed users dropped at run
// time, and the accounts of seed users that have none.
void installAccounts(sqlite3* dictionary, const Seed& seed);
// The account of a seed user the dictionary has just listed.
void addSeedAccount(sqlite3* dictionary, const SeedUser& user);

// A verifier of the password (salted PBKDF2), and whether one matches.
QString passwordVerifier(const QString& password);
bool verifiesPassword(const QString& verifier, const QString& password);

// Moves whenever a user is created or dropped in this process; a session
// attaches the schemas again when it has moved.
long long usersGeneration();

// The account columns of DBA_USERS and USER_USERS, from ACCOUNT_STATUS to
// INITIAL_RSRC_CONSUMER_GROUP, and the FROM clause they read.
QString accountColumns();
QString accountSource();

bool isUserStatement(const QString& oracleSql);  // CREATE, ALTER, DROP USER
// Runs it with Oracle's checks and errors (DbError).
void runUserStatement(Connection& c, const QString& oracleSql);

}  // namespace sirol::sim
