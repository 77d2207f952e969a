#pragma once

// The shared pool's statements as the v$sql views show them: each text with
// its sql_id and hash value (Oracle's, from the MD5 of the text), who parsed
// it first, and its executions, parses, rows and buffer gets since.

#include <cstdint>
#include <map>
#include <vector>

#include <QDateTime>
#include <QString>

namespace sirol::sim {

struct SqlAreaEntry {
    QString text;
    QString sqlId;
    std::uint32_t hashValue = 0;
    QString parsingUser;
    int commandType = 3;  // Oracle's command number: 2 INSERT, 3 SELECT, 6 UPDATE, 7 DELETE, 47 PL/SQL block ...
    std::int64_t executions = 0, parseCalls = 0, rowsProcessed = 0, bufferGets = 0, diskReads = 0, sharableMem = 0, loads = 1;
    QDateTime firstLoad, lastActive;
};

// Oracle's sql_id of a text (13 characters) and its hash_value.
QString sqlIdOf(const QString& text, std::uint32_t* hashValue = nullptr);

// The command number of a statement by its first word.
int commandTypeOf(const QString& text);

// The texts the shared pool holds, by the pool's own key; the pool adds
// and ages out entries, and counts their work.
class SqlArea {
public:
    SqlAreaEntry& loaded(std::size_t key, const QString& text, const QString& user, std::int64_t bytes, const QDateTime& now);
    SqlAreaEntry* find(std::size_t key);
    void agedOut(std::size_t key) { entries_.erase(key); }
    std::vector<SqlAreaEntry> entries() const;

private:
    std::map<std::size_t, SqlAreaEntry> entries_;
};

}  // namespace sirol::sim
