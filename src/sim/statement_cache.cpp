// Prepared queries and DML of a session, bound again instead of translated
// and prepared again.
#include "sim/statement_cache.h"

#include <sqlite3.h>

#include "sim/session.h"

namespace sirol::sim {

namespace {
QString keyOf(const QString& sql, const QString& dateFormat) { return dateFormat + u'\n' + sql; }
}  // namespace

StatementCache::~StatementCache()
{
    for (auto& [key, e] : entries_) sqlite3_finalize(e.st);
    for (auto& [st, busy] : orphans_) sqlite3_finalize(st);
    for (sqlite3_stmt* st : stampStatements_) sqlite3_finalize(st);
}

// The data versions of every database of the connection but temp, which only
// this session writes. Each is read by its own PRAGMA, which opens a read
// transaction on that database and so sees the commits of others.
QByteArray StatementCache::stamp()
{
    const Unguarded unguarded(conn_);
    if (stampStatements_.empty()) {
        sqlite3_stmt* list = nullptr;
        QStringList names;
        if (sqlite3_prepare_v2(conn_.db, "SELECT name FROM pragma_database_list WHERE name <> 'temp'", -1, &list, nullptr) == SQLITE_OK)
            while (sqlite3_step(list) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
        sqlite3_finalize(list);
        for (const QString& name : names) {
            const QByteArray sql = QStringLiteral("PRAGMA %1.data_version").arg(quotedName(name)).toUtf8();
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(conn_.db, sql.constData(), static_cast<int>(sql.size()), &st, nullptr) == SQLITE_OK && st)
                stampStatements_.push_back(st);
            else
                sqlite3_finalize(st);
        }
    }
    QByteArray out;
    for (sqlite3_stmt* st : stampStatements_) {
        if (sqlite3_step(st) != SQLITE_ROW) {
            sqlite3_reset(st);
            return {};
        }
        const sqlite3_int64 v = sqlite3_column_int64(st, 0);
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
        sqlite3_reset(st);
    }
    return out;
}

StatementCache::Entry* StatementCache::take(const QString& sql, const QString& dateFormat, std::optional<unsigned long> transaction)
{
    if (!transaction || transaction != stampTransaction_ || stamp_.isEmpty()) {
        const QByteArray now = stamp();
        if (now.isEmpty() || now != stamp_) {
            clear();
            stamp_ = now;
            stampTransaction_ = transaction;
            return nullptr;
        }
        stampTransaction_ = transaction;
    }
    const auto it = entries_.find(keyOf(sql, dateFormat));
    if (it == entries_.end() || it->second.busy) return nullptr;
    it->second.busy = true;
    return &it->second;
}

StatementCache::Entry* StatementCache::keep(const QString& sql, const QString& dateFormat, const Translation& tr, sqlite3_stmt* st)
{
    if (stamp_.isEmpty()) return nullptr;  // not checked since the last change
    const QString key = keyOf(sql, dateFormat);
    if (entries_.count(key)) return nullptr;
    if (entries_.size() >= kMostKept) clear();
    Entry& e = entries_[key];
    e.tr = std::make_shared<const Translation>(tr);
    e.st = st;
    e.writeDatabase = conn_.writeDatabase;
    e.writeTable = conn_.writeTable;
    e.busy = true;
    return &e;
}

void StatementCache::release(sqlite3_stmt* st)
{
    if (orphans_.erase(st)) {
        sqlite3_finalize(st);
        return;
    }
    for (auto& [key, e] : entries_)
        if (e.st == st) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            e.busy = false;
            return;
        }
    sqlite3_finalize(st);
}

void StatementCache::clear()
{
    letGo({});
    stamp_.clear();
}

void StatementCache::keepOnly(const QString& sql, const QString& dateFormat)
{
    if (!entries_.empty()) letGo(keyOf(sql, dateFormat));
}

void StatementCache::letGo(const QString& spared)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->first == spared) {
            ++it;
            continue;
        }
        if (it->second.busy) orphans_.emplace(it->second.st, true);
        else sqlite3_finalize(it->second.st);
        it = entries_.erase(it);
    }
}

}  // namespace sirol::sim
