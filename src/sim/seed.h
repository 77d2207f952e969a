#pragma once

#include <vector>

#include <QString>
#include <QStringList>

// The seed file of a demo instance: its service name and its users, each
// with password, DBA right and the SQL that builds the user's schema.
namespace sirol::sim {

struct SeedUser {
    QString name;      // upper case
    QString password;  // as written; compared with case
    bool dba = false;
    QString sql;
    bool locked = false;  // the account is locked: no logon       // Oracle statements separated by ";"
};

struct Seed {
    QString service;
    long long sharedPoolSize = 48LL * 1024 * 1024;  // bytes; 0: automatic memory management
    std::vector<SeedUser> users;
    const SeedUser* find(const QString& user) const;  // case-insensitive
};

// The text written into a new instance folder.
QString defaultSeedText();
// The default texts of earlier versions, oldest first. A folder that still
// holds one gets the current text, keeping its passwords, and the
// statements added since.
std::vector<QString> earlierDefaultSeedTexts();
// The statement an instance seeded by an earlier default runs for one of
// the current default's that it lacks: the statement, or what gives an
// existing schema the same (an ALTER for a changed CREATE).
QString seedAmendment(const QString& statement);
// What an instance seeded by an earlier default runs for a user after the
// statements added since: its seeded tables built again in the form that
// keeps their keys and their types' limits.
QStringList seedUpgradeStatements(const QString& user);
// The text with each user's password as the seed gives it to that user.
QString withPasswordsOf(const QString& text, const Seed& seed);

// Throws DbError naming the line for a malformed seed.
Seed parseSeed(const QString& text);

}  // namespace sirol::sim
