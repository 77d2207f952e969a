#pragma once

#include <map>
#include <vector>

#include <QByteArray>
#include <QString>

#include "sim/dialect.h"

struct sqlite3_stmt;

// Queries a session runs as prepared commands, kept with their translation
// and their SQLite statement so that running one again only binds and steps.
// They are kept while no database of the session has changed: a commit by
// any other connection (data_version) or any statement of this session but a
// query (the session clears them) lets them go.
namespace sirol::sim {

struct Connection;

class StatementCache {
public:
    explicit StatementCache(Connection& conn) : conn_(conn) {}
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    struct Entry {
        Translation tr;
        sqlite3_stmt* st = nullptr;
        bool busy = false;
    };

    // The kept statement for this Oracle text in the session's date format,
    // now busy; null when there is none, it is busy, or the databases moved.
    Entry* take(const QString& sql, const QString& dateFormat);
    // Keeps a statement just prepared, busy; null when it is not kept (the
    // caller then finalizes it as usual).
    Entry* keep(const QString& sql, const QString& dateFormat, const Translation& tr, sqlite3_stmt* st);
    // Done with a kept statement: reset and idle again, or finalized when it
    // was let go meanwhile.
    void release(sqlite3_stmt* st);
    // Lets every statement go; busy ones are finalized at their release.
    void clear();

private:
    QByteArray stamp();

    static constexpr size_t kMostKept = 32;
    Connection& conn_;
    std::vector<sqlite3_stmt*> stampStatements_;  // one data_version PRAGMA per database
    QByteArray stamp_;
    std::map<QString, Entry> entries_;  // by date format and text
    std::map<sqlite3_stmt*, bool> orphans_;  // busy when let go
};

}  // namespace sirol::sim
