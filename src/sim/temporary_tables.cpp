// Global temporary tables: their creation, each session's own rows, and
// what the dictionary shows of them.
#include "sim/temporary_tables.h"

#include <atomic>
#include <map>
#include <mutex>

#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/catalog.h"
#include "sim/dictionary.h"
#include "sim/dialect.h"
#include "sim/dialect_rules.h"
#include "sim/session.h"

namespace sirol::sim {

using db::DbError;

namespace {

QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// Moves on each create or drop of a temporary table in this process, so a
// session looks again only then.
std::atomic<long long> generation{1};

// What each open session holds: its copies, those that empty at the end of a
// transaction, and the generation it last looked at.
struct Held {
    long long seen = 0;
    QSet<QString> copies;
    QSet<QString> transactionRows;
};

struct Sessions {
    std::mutex mutex;
    std::map<const Connection*, Held> held;
};

Sessions& sessions()
{
    static Sessions s;
    return s;
}

bool isWord(const std::vector<Token>& t, size_t i, const char* w) { return i < t.size() && isWordToken(t[i], w); }

void copyFor(Connection& c, const QString& table, Held& held)
{
    const auto rows = c.catalog->query(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ?"), {table});
    if (rows.empty()) return;
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+"), QRegularExpression::CaseInsensitiveOption);
    QString sql = rows.front().value(0);
    sql.replace(head, QStringLiteral("CREATE TEMP TABLE "));
    c.catalog->query(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quoted(table)));
    c.catalog->query(sql);
    held.copies.insert(table);
}

}  // namespace

void installTemporaryTables(sqlite3* dictionary)
{
    createDictionaryTables(dictionary,
                           "CREATE TABLE IF NOT EXISTS TEMPORARY_TABLES (OWNER TEXT, TABLE_NAME TEXT, DURATION TEXT, "
                           "PRIMARY KEY (OWNER, TABLE_NAME))");
}

void syncTemporaryTables(Connection& c)
{
    Sessions& s = sessions();
    const long long now = generation.load();
    {
        const std::lock_guard lock(s.mutex);
        if (s.held[&c].seen == now) return;
    }
    const auto rows = c.catalog->query(QStringLiteral("SELECT TABLE_NAME, DURATION FROM SYS.TEMPORARY_TABLES WHERE OWNER = ?"), {c.user});
    const std::lock_guard lock(s.mutex);
    Held& held = s.held[&c];
    QSet<QString> wanted;
    held.transactionRows.clear();
    for (const QStringList& r : rows) {
        wanted.insert(r[0]);
        if (r[1] == u"SYS$TRANSACTION") held.transactionRows.insert(r[0]);
        if (!held.copies.contains(r[0])) copyFor(c, r[0], held);
    }
    QStringList gone;
    for (const QString& table : std::as_const(held.copies))
        if (!wanted.contains(table)) gone << table;
    for (const QString& table : gone) {
        c.catalog->query(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quoted(table)));
        held.copies.remove(table);
    }
    held.seen = now;
}

void endTransactionRows(Connection& c)
{
    Sessions& s = sessions();
    QSet<QString> tables;
    {
        const std::lock_guard lock(s.mutex);
        const auto it = s.held.find(&c);
        if (it == s.held.end() || it->second.transactionRows.isEmpty()) return;
        tables = it->second.transactionRows;
    }
    for (const QString& table : tables) c.catalog->query(QStringLiteral("DELETE FROM temp.%1").arg(quoted(table)));
}

void dropTemporaryCopy(Connection& c, const QString& owner, const QString& table)
{
    if (owner != c.user) return;
    Sessions& s = sessions();
    const std::lock_guard lock(s.mutex);
    Held& held = s.held[&c];
    if (!held.copies.contains(table)) return;
    c.catalog->query(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quoted(table)));
    held.copies.remove(table);
    held.transactionRows.remove(table);
}

void forgetTemporaryTable(Connection& c, const QString& owner, const QString& table)
{
    c.catalog->query(QStringLiteral("DELETE FROM SYS.TEMPORARY_TABLES WHERE OWNER = ? AND TABLE_NAME = ?"), {owner, table});
    ++generation;
}

bool isTemporaryCopy(const Connection& c, const QString& table)
{
    Sessions& s = sessions();
    const std::lock_guard lock(s.mutex);
    const auto it = s.held.find(&c);
    if (it == s.held.end()) return false;
    for (const QString& copy : it->second.copies)
        if (copy.compare(table, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void forgetTemporarySession(const Connection& c)
{
    Sessions& s = sessions();
    const std::lock_guard lock(s.mutex);
    s.held.erase(&c);
}

bool runTemporaryTable(SimSession& session, Connection& c, const QString& sql)
{
    if (!QStringView(sql).trimmed().startsWith(u"CREATE", Qt::CaseInsensitive) || !sql.contains(QLatin1String("GLOBAL"), Qt::CaseInsensitive))
        return false;
    const std::vector<Token> t = tokenize(sql);
    if (!isWord(t, 0, "CREATE") || !isWord(t, 1, "GLOBAL") || !isWord(t, 2, "TEMPORARY") || !isWord(t, 3, "TABLE")) return false;
    size_t n = 4;
    QString owner = c.user, name;
    if (n + 2 < t.size() && t[n + 1].kind == TokenKind::Dot) {
        owner = t[n].kind == TokenKind::Quoted ? unquoted(t[n]) : t[n].text;
        n += 2;
    }
    if (n >= t.size()) return false;
    name = t[n].kind == TokenKind::Quoted ? unquoted(t[n]) : t[n].text;
    // ON COMMIT at the outer level: DELETE ROWS unless PRESERVE ROWS is said
    QString duration = QStringLiteral("SYS$TRANSACTION");
    int depth = 0;
    int clauseFrom = -1, clauseTo = -1;
    for (size_t k = n + 1; k < t.size(); ++k) {
        if (t[k].kind == TokenKind::LParen) ++depth;
        if (t[k].kind == TokenKind::RParen) --depth;
        if (depth == 0 && isWord(t, k, "AS")) break;
        if (depth == 0 && isWord(t, k, "ON") && isWord(t, k + 1, "COMMIT") && (isWord(t, k + 2, "PRESERVE") || isWord(t, k + 2, "DELETE"))
            && isWord(t, k + 3, "ROWS")) {
            if (isWord(t, k + 2, "PRESERVE")) duration = QStringLiteral("SYS$SESSION");
            clauseFrom = t[k].offset;
            clauseTo = t[k + 3].offset + static_cast<int>(t[k + 3].original.size());
        }
    }
    // the definition is made as a plain table of the owner's schema
    QString plain = sql;
    if (clauseFrom >= 0) plain.remove(clauseFrom, clauseTo - clauseFrom);
    plain.remove(t[1].offset, t[3].offset - t[1].offset);
    std::vector<db::BoundParam> none;
    session.execute(plain, none, {});
    c.catalog->query(QStringLiteral("INSERT OR REPLACE INTO SYS.TEMPORARY_TABLES (OWNER, TABLE_NAME, DURATION) VALUES (?, ?, ?)"),
                     {owner, name, duration});
    ++generation;
    syncTemporaryTables(c);
    // rows of CREATE ... AS SELECT are the creating session's own
    if (owner == c.user) {
        c.catalog->query(QStringLiteral("INSERT INTO temp.%1 SELECT * FROM main.%1").arg(quoted(name)));
        c.catalog->query(QStringLiteral("DELETE FROM main.%1").arg(quoted(name)));
    }
    return true;
}

QString temporaryColumns(const QString& ownerLiteral)
{
    return QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM SYS.TEMPORARY_TABLES tt WHERE tt.OWNER = %1 AND tt.TABLE_NAME = m.name) "
                          "THEN 'Y' ELSE 'N' END AS TEMPORARY, (SELECT tt.DURATION FROM SYS.TEMPORARY_TABLES tt WHERE tt.OWNER = %1 "
                          "AND tt.TABLE_NAME = m.name) AS DURATION")
        .arg(ownerLiteral);
}

}  // namespace sirol::sim
