#pragma once

#include <memory>
#include <vector>

#include <QSet>
#include <QString>

#include "sim/seed.h"

namespace sirol::sim {

class SimSession;

// A demo instance folder: seed.ini, one SQLite file per schema
// (SCOTT.db, ...), dictionary.db for instance-level tables and
// network/admin/tnsnames.ora naming its service.
class Instance {
public:
    // Opens the folder, creating and seeding what is missing: the folder and
    // seed file on first use, and the schema of every seed user the
    // dictionary does not know yet. Throws DbError.
    static std::shared_ptr<Instance> open(const QString& folder);
    // Whether the folder holds an instance made before: its dictionary and
    // the service list it writes for clients are there.
    static bool existsIn(const QString& folder);

    const QString& folder() const { return folder_; }
    const Seed& seed() const { return seed_; }
    QString seedFile() const;
    QString schemaFile(const QString& user) const;
    QString dictionaryFile() const;
    QString serviceListFile() const;

    // A session for a user; the caller has checked the password.
    std::unique_ptr<SimSession> connect(const SeedUser& user) const;
    // A session for a logon once its password, account status and CREATE
    // SESSION privilege pass; throws DbError with Oracle's logon errors.
    std::unique_ptr<SimSession> logon(const QString& user, const QString& password) const;
    // Every user of the instance: the seed's not dropped, then those created
    // at run time (without SQL), as the dictionary lists them.
    std::vector<SeedUser> users() const;

private:
    explicit Instance(const QString& folder) : folder_(folder) {}
    void create();
    void finishUserChanges(const QSet<QString>& listed, const QSet<QString>& dropped) const;

    QString folder_;
    Seed seed_;
};

}  // namespace sirol::sim
