#pragma once

#include <vector>

#include <QString>

// The seed file of a demo instance: its service name and its users, each
// with password, DBA right and the SQL that builds the user's schema.
namespace sirol::sim {

struct SeedUser {
    QString name;      // upper case
    QString password;  // as written; compared with case
    bool dba = false;
    QString sql;       // Oracle statements separated by ";"
};

struct Seed {
    QString service;
    std::vector<SeedUser> users;
    const SeedUser* find(const QString& user) const;  // case-insensitive
};

// The text written into a new instance folder.
QString defaultSeedText();
// The default text of earlier versions; a folder that still holds it gets
// the current text and the statements added since.
QString previousDefaultSeedText();

// Throws DbError naming the line for a malformed seed.
Seed parseSeed(const QString& text);

}  // namespace sirol::sim
