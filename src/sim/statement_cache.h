#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "sim/dialect.h"

struct sqlite3_stmt;

// Queries and DML a session runs as prepared commands, kept with their
// translation and their SQLite statement so that running one again only binds
// and steps. They are kept while no database of the session has changed: a
// commit by any other connection (data_version) lets them all go; any
// statement of this session but a query lets the others go (the session
// clears them), a kept DML statement staying for its next run.
namespace sirol::sim {

struct Connection;

class StatementCache {
public:
    explicit StatementCache(Connection& conn) : conn_(conn) {}
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    struct Entry {
        // Shared, so that a run outlives its entry being let go meanwhile.
        std::shared_ptr<const Translation> tr;
        sqlite3_stmt* st = nullptr;
        // The target of its writes, as the authorizer found it when it was
        // prepared: errors name it.
        QString writeDatabase, writeTable;
        bool busy = false;
    };

    // The kept statement for this Oracle text in the session's date format,
    // now busy; null when there is none, it is busy, or the databases moved.
    // transaction names the session's open transaction, if any: its reads
    // see one snapshot of every database, so the databases are not read
    // again until it ends.
    Entry* take(const QString& sql, const QString& dateFormat, std::optional<unsigned long> transaction = std::nullopt);
    // Keeps a statement just prepared (with the connection's write target),
    // busy; null when it is not kept (the
    // caller then finalizes it as usual).
    Entry* keep(const QString& sql, const QString& dateFormat, const Translation& tr, sqlite3_stmt* st);
    // Done with a kept statement: reset and idle again, or finalized when it
    // was let go meanwhile.
    void release(sqlite3_stmt* st);
    // Lets every statement go; busy ones are finalized at their release.
    void clear();
    // Lets every statement go but the one kept for this text, if any.
    void keepOnly(const QString& sql, const QString& dateFormat);
    size_t size() const { return entries_.size(); }

private:
    QByteArray stamp();
    // Lets every entry go but the one under the key spared (empty: none).
    void letGo(const QString& spared);

    static constexpr size_t kMostKept = 32;
    Connection& conn_;
    std::vector<sqlite3_stmt*> stampStatements_;  // one data_version PRAGMA per database
    QByteArray stamp_;
    std::optional<unsigned long> stampTransaction_;  // the transaction stamp_ was read in
    std::map<QString, Entry> entries_;  // by date format and text
    std::map<sqlite3_stmt*, bool> orphans_;  // busy when let go
};

}  // namespace sirol::sim
