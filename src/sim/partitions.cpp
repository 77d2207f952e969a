// Partitioned tables: the partition clause of CREATE TABLE read into the
// dictionary, the trigger that refuses rows no partition takes, the
// conditions that pick out a partition's rows, ALTER TABLE ... PARTITION,
// the views and the DDL.
#include "sim/partitions.h"

#include <sqlite3.h>

#include <algorithm>

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include "common/db/error.h"
#include "sim/catalog.h"
#include "sim/dictionary.h"
#include "sim/dialect_rules.h"
#include "sim/nodes.h"
#include "sim/session.h"

namespace sirol::sim {

using db::DbError;

namespace {

QString literal(const QString& s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

DbError notPartitioned() { return DbError::ora(14501, QStringLiteral("object is not partitioned")); }
DbError noSuchPartition() { return DbError::ora(2149, QStringLiteral("Specified partition does not exist")); }
DbError missingKeyword() { return DbError::ora(905, QStringLiteral("missing keyword")); }

bool isWord(const std::vector<Token>& t, size_t i, const char* w) { return i < t.size() && isWordToken(t[i], w); }
bool isName(const std::vector<Token>& t, size_t i) { return i < t.size() && (t[i].kind == TokenKind::Word || t[i].kind == TokenKind::Quoted); }
QString nameOf(const Token& t) { return t.kind == TokenKind::Quoted ? unquoted(t) : t.text; }

// [owner.]name at t[i]; the index after it.
size_t readTableName(const std::vector<Token>& t, size_t i, const QString& user, QString& owner, QString& name)
{
    if (!isName(t, i)) throw DbError::ora(903, QStringLiteral("invalid table name"));
    owner = user;
    if (i + 2 < t.size() && t[i + 1].kind == TokenKind::Dot && isName(t, i + 2)) {
        owner = nameOf(t[i]).toUpper();
        i += 2;
    }
    name = nameOf(t[i]);
    return i + 1;
}

// The text of t[from, to) as written.
QString textOf(const QString& sql, const std::vector<Token>& t, size_t from, size_t to)
{
    if (from >= to) return {};
    const int a = t[from].offset;
    const int b = t[to - 1].offset + static_cast<int>(t[to - 1].original.size());
    return sql.mid(a, b - a);
}

// The items of the group opened at t[open], split at its top-level commas: [from, to) pairs.
std::vector<std::pair<size_t, size_t>> groupItems(const std::vector<Token>& t, size_t open)
{
    std::vector<std::pair<size_t, size_t>> out;
    const size_t close = closing(t, open);
    size_t a = open + 1;
    int depth = 0;
    for (size_t k = open + 1; k <= close; ++k) {
        if (k < close && t[k].kind == TokenKind::LParen) ++depth;
        if (k < close && t[k].kind == TokenKind::RParen) --depth;
        if (k == close || (depth == 0 && t[k].kind == TokenKind::Comma)) {
            if (k > a) out.emplace_back(a, k);
            a = k + 1;
        }
    }
    return out;
}

// One bound value: as the condition compares it, and as HIGH_VALUE shows it.
struct Bound {
    QString sql;    // MAXVALUE, DEFAULT, NULL, or a literal
    QString shown;
};

struct Partition {
    QString name;
    std::vector<Bound> bounds;  // RANGE: one per key column; LIST: the values; HASH: none
    QString tablespace;
    long long step = -1;  // a partition the interval made: its interval's number above the last one declared
};

struct Scheme {
    QString owner, table, type;  // RANGE, LIST, HASH
    QStringList keys;
    QString interval;
    QString tablespace;
    std::vector<Partition> partitions;
};

QString quotedKey(const QString& column) { return quotedName(column); }

// The value an expression of the partition clause stands for, as the session computes it.
Bound boundOf(SimSession& session, const QString& expression)
{
    const QString e = expression.trimmed();
    if (e.compare(QLatin1String("MAXVALUE"), Qt::CaseInsensitive) == 0) return {QStringLiteral("MAXVALUE"), QStringLiteral("MAXVALUE")};
    if (e.compare(QLatin1String("DEFAULT"), Qt::CaseInsensitive) == 0) return {QStringLiteral("DEFAULT"), QStringLiteral("DEFAULT")};
    if (e.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return {QStringLiteral("NULL"), QStringLiteral("NULL")};
    std::vector<db::BoundParam> none;
    db::ExecResult r = session.execute(QStringLiteral("SELECT %1 FROM DUAL").arg(e), none, {});
    if (!r.cursor || !r.cursor->fetch()) throw DbError::ora(14019, QStringLiteral("partition bound element must be one of: string, datetime or interval literal, number, or MAXVALUE"));
    const db::Value v = r.cursor->value(0);
    switch (v.kind()) {
    case db::Value::Kind::Null: return {QStringLiteral("NULL"), QStringLiteral("NULL")};
    case db::Value::Kind::Number: return {v.toString(), v.toString()};
    case db::Value::Kind::Date: {
        const QString text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return {QStringLiteral("TO_DATE('%1', 'YYYY-MM-DD HH24:MI:SS')").arg(text),
                QStringLiteral("TO_DATE(' %1', 'SYYYY-MM-DD HH24:MI:SS', 'NLS_CALENDAR=GREGORIAN')").arg(text)};
    }
    case db::Value::Kind::Text: break;
    }
    return {literal(v.toString()), literal(v.toString())};
}

// keys < bounds, compared column by column as Oracle collates partition bounds; a MAXVALUE ends the comparison.
QString lessThan(const QStringList& keys, const std::vector<Bound>& bounds)
{
    QStringList alternatives;
    QStringList equal;
    for (qsizetype k = 0; k < keys.size() && k < static_cast<qsizetype>(bounds.size()); ++k) {
        const Bound& b = bounds[static_cast<size_t>(k)];
        if (b.sql == u"MAXVALUE") {
            alternatives << (equal.isEmpty() ? QStringLiteral("1 = 1") : equal.join(QStringLiteral(" AND ")));
            break;
        }
        const QString key = quotedKey(keys[k]);
        alternatives << (equal.isEmpty() ? QString() : equal.join(QStringLiteral(" AND ")) + QStringLiteral(" AND ")) + QStringLiteral("%1 < %2").arg(key, b.sql);
        equal << QStringLiteral("%1 = %2").arg(key, b.sql);
    }
    return QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(alternatives.join(QStringLiteral(" OR ")));
}

bool allMaxvalue(const std::vector<Bound>& bounds)
{
    for (const Bound& b : bounds)
        if (b.sql != u"MAXVALUE") return false;
    return !bounds.empty();
}

QString listValues(const std::vector<Bound>& bounds, bool& null, bool& fallback)
{
    QStringList values;
    for (const Bound& b : bounds) {
        if (b.sql == u"NULL") null = true;
        else if (b.sql == u"DEFAULT") fallback = true;
        else values << b.sql;
    }
    return values.join(QStringLiteral(", "));
}

// Whether the key of a row is in partition position `at` (0-based).
QString conditionOf(const Scheme& s, size_t at)
{
    const Partition& p = s.partitions[at];
    if (s.type == u"HASH")
        return QStringLiteral("ORA_HASH(%1, %2) = %3").arg(quotedKey(s.keys.value(0))).arg(s.partitions.size() - 1).arg(at);
    if (s.type == u"LIST") {
        const QString key = quotedKey(s.keys.value(0));
        bool null = false, fallback = false;
        const QString values = listValues(p.bounds, null, fallback);
        if (!fallback)
            return QStringLiteral("CASE %1%2 ELSE 0 END = 1")
                .arg(values.isEmpty() ? QString() : QStringLiteral("WHEN %1 IN (%2) THEN 1 ").arg(key, values),
                     null ? QStringLiteral("WHEN %1 IS NULL THEN 1").arg(key) : QStringLiteral("WHEN 1 = 0 THEN 1"));
        bool otherNull = false, ignored = false;
        QStringList others;
        for (size_t k = 0; k < s.partitions.size(); ++k)
            if (k != at) {
                const QString v = listValues(s.partitions[k].bounds, otherNull, ignored);
                if (!v.isEmpty()) others << v;
            }
        return QStringLiteral("CASE %1WHEN %2 IS NULL THEN %3 ELSE 1 END = 1")
            .arg(others.isEmpty() ? QString() : QStringLiteral("WHEN %1 IN (%2) THEN 0 ").arg(key, others.join(QStringLiteral(", "))), key,
                 otherNull ? QStringLiteral("0") : QStringLiteral("1"));
    }
    QStringList parts;
    if (!allMaxvalue(p.bounds)) parts << lessThan(s.keys, p.bounds) + QStringLiteral(" = 1");
    if (at > 0) parts << lessThan(s.keys, s.partitions[at - 1].bounds) + QStringLiteral(" = 0");
    return parts.isEmpty() ? QStringLiteral("1 = 1") : parts.join(QStringLiteral(" AND "));
}

// Whether a row's key maps to some partition; empty when every key does.
QString mappedCondition(const Scheme& s)
{
    if (s.type == u"HASH" || !s.interval.isEmpty() || s.partitions.empty()) return {};
    if (s.type == u"LIST") {
        QStringList values;
        bool null = false, fallback = false;
        for (const Partition& p : s.partitions) {
            const QString v = listValues(p.bounds, null, fallback);
            if (!v.isEmpty()) values << v;
        }
        if (fallback) return {};
        const QString key = quotedKey(s.keys.value(0));
        return QStringLiteral("CASE %1%2 ELSE 0 END = 1")
            .arg(values.isEmpty() ? QString() : QStringLiteral("WHEN %1 IN (%2) THEN 1 ").arg(key, values.join(QStringLiteral(", "))),
                 null ? QStringLiteral("WHEN %1 IS NULL THEN 1").arg(key) : QStringLiteral("WHEN 1 = 0 THEN 1"));
    }
    const Partition& last = s.partitions.back();
    if (allMaxvalue(last.bounds)) return {};
    return lessThan(s.keys, last.bounds) + QStringLiteral(" = 1");
}

std::optional<Scheme> readScheme(Connection& c, const QString& owner, const QString& table)
{
    const auto head = c.catalog->query(QStringLiteral("SELECT PARTITIONING_TYPE, KEY_COLUMNS, INTERVAL, DEF_TABLESPACE FROM SYS.PART_TABLES "
                                                      "WHERE OWNER = ? AND TABLE_NAME = ?"),
                                       {owner, table});
    if (head.empty()) return std::nullopt;
    Scheme s;
    s.owner = owner;
    s.table = table;
    s.type = head[0][0];
    s.keys = head[0][1].split(u',');
    s.interval = head[0][2];
    s.tablespace = head[0][3];
    for (const QStringList& r : c.catalog->query(QStringLiteral("SELECT PARTITION_NAME, BOUND, HIGH_VALUES, TABLESPACE_NAME, "
                                                                 "INTERVAL_STEP FROM SYS.TAB_PARTITIONS WHERE OWNER = ? AND TABLE_NAME = ? "
                                                                 "ORDER BY PARTITION_POSITION"),
                                                  {owner, table})) {
        Partition p;
        p.name = r[0];
        p.tablespace = r[3];
        if (!r[4].isEmpty()) p.step = r[4].toLongLong();
        if (!r[1].isEmpty()) {
            const QStringList sqls = r[1].split(QChar(0x1f));
            const QStringList shown = r[2].split(QChar(0x1f));
            for (qsizetype k = 0; k < sqls.size(); ++k) p.bounds.push_back({sqls[k], k < shown.size() ? shown[k] : sqls[k]});
        }
        s.partitions.push_back(std::move(p));
    }
    return s;
}

QString highValue(const Partition& p)
{
    QStringList shown;
    for (const Bound& b : p.bounds) shown << b.shown;
    return shown.join(QStringLiteral(", "));
}

// The dictionary rows and the trigger of a scheme, written again.
void writeScheme(Connection& c, const Scheme& s)
{
    const QString database = c.databaseOf(s.owner);
    c.catalog->query(QStringLiteral("INSERT OR REPLACE INTO SYS.PART_TABLES (OWNER, TABLE_NAME, PARTITIONING_TYPE, KEY_COLUMNS, INTERVAL, "
                                    "DEF_TABLESPACE) VALUES (?, ?, ?, ?, ?, ?)"),
                     {s.owner, s.table, s.type, s.keys.join(u','), s.interval, s.tablespace});
    c.catalog->query(QStringLiteral("DELETE FROM SYS.TAB_PARTITIONS WHERE OWNER = ? AND TABLE_NAME = ?"), {s.owner, s.table});
    c.catalog->query(QStringLiteral("DELETE FROM SYS.PART_KEY_COLUMNS WHERE OWNER = ? AND NAME = ?"), {s.owner, s.table});
    for (qsizetype k = 0; k < s.keys.size(); ++k)
        c.catalog->query(QStringLiteral("INSERT INTO SYS.PART_KEY_COLUMNS (OWNER, NAME, COLUMN_NAME, COLUMN_POSITION) VALUES (?, ?, ?, ?)"),
                         {s.owner, s.table, s.keys[k], QString::number(k + 1)});
    for (size_t k = 0; k < s.partitions.size(); ++k) {
        const Partition& p = s.partitions[k];
        QStringList sqls, shown;
        for (const Bound& b : p.bounds) sqls << b.sql, shown << b.shown;
        c.catalog->query(QStringLiteral("INSERT INTO SYS.TAB_PARTITIONS (OWNER, TABLE_NAME, PARTITION_NAME, PARTITION_POSITION, HIGH_VALUE, "
                                        "BOUND, HIGH_VALUES, TABLESPACE_NAME, INTERVAL_STEP) VALUES (?, ?, ?, ?, ?, ?, ?, ?, nullif(?, ''))"),
                         {s.owner, s.table, p.name, QString::number(k + 1), p.bounds.empty() ? QString() : highValue(p),
                          sqls.join(QChar(0x1f)), shown.join(QChar(0x1f)), p.tablespace.isEmpty() ? s.tablespace : p.tablespace,
                          p.step < 0 ? QString() : QString::number(p.step)});
    }
    const Unguarded unguarded(c);
    const QString trigger = QStringLiteral("%1.%2").arg(quotedName(database), quotedName(QStringLiteral("ORA$PART$") + s.table));
    sqlite3_exec(c.db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger).toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(c.db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger.chopped(1) + QStringLiteral("$U\"")).toUtf8().constData(), nullptr,
                 nullptr, nullptr);
    QString mapped = mappedCondition(s);
    if (mapped.isEmpty()) return;
    QString onNew = mapped;
    for (const QString& key : s.keys) onNew.replace(quotedKey(key), QStringLiteral("NEW.") + quotedKey(key));
    const QString refuse = QStringLiteral("BEGIN SELECT RAISE(ABORT, 'ORA-14400: inserted partition key does not map to any partition'); END");
    QStringList keys;
    for (const QString& key : s.keys) keys << quotedKey(key);
    for (const QString& sql : {QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW WHEN NOT (%3) %4"),
                               QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %5 ON %2 FOR EACH ROW WHEN NOT (%3) %4")}) {
        const QString name = sql.contains(QLatin1String("UPDATE")) ? trigger.chopped(1) + QStringLiteral("$U\"") : trigger;
        const QString text = QString(sql).replace(QLatin1String("%5"), keys.join(QStringLiteral(", "))).arg(name, quotedName(s.table), onNew, refuse);
        char* error = nullptr;
        if (sqlite3_exec(c.db, text.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString message = QString::fromUtf8(error ? error : "");
            sqlite3_free(error);
            throw DbError::ora(600, QStringLiteral("internal error code, arguments: [partition trigger], [%1]").arg(message));
        }
    }
}

std::vector<Bound> boundsOf(SimSession& session, const QString& sql, const std::vector<Token>& t, size_t open)
{
    std::vector<Bound> out;
    for (const auto& [a, b] : groupItems(t, open)) out.push_back(boundOf(session, textOf(sql, t, a, b)));
    return out;
}

// PARTITION p [VALUES LESS THAN (...) | VALUES (...)] [TABLESPACE t] ... at t[i, end).
Partition readPartition(SimSession& session, const QString& sql, const std::vector<Token>& t, size_t i, size_t end, const QString& type)
{
    Partition p;
    if (!isWord(t, i, "PARTITION")) throw missingKeyword();
    ++i;
    if (i < end && isName(t, i) && !isWord(t, i, "VALUES") && !isWord(t, i, "TABLESPACE")) p.name = nameOf(t[i++]);
    for (; i < end; ++i) {
        if (isWord(t, i, "VALUES")) {
            size_t k = i + 1;
            const bool less = isWord(t, k, "LESS");
            if (less) {
                if (!isWord(t, k + 1, "THAN")) throw missingKeyword();
                k += 2;
            }
            if (less != (type == u"RANGE") || type == u"HASH")
                throw DbError::ora(14310, QStringLiteral("VALUES LESS THAN or AT clause cannot be used with List partitioned tables"));
            if (k >= end || t[k].kind != TokenKind::LParen) throw DbError::ora(906, QStringLiteral("missing left parenthesis"));
            p.bounds = boundsOf(session, sql, t, k);
            i = closing(t, k);
        } else if (isWord(t, i, "TABLESPACE") && isName(t, i + 1)) {
            p.tablespace = nameOf(t[i + 1]).toUpper();
            ++i;
        } else if (t[i].kind == TokenKind::LParen) {
            i = closing(t, i);
        }
    }
    if (type != u"HASH" && p.bounds.empty()) throw DbError::ora(14020, QStringLiteral("this physical attribute may not be specified for a table partition"));
    return p;
}

QString systemPartitionName(Connection& c)
{
    const auto r = c.catalog->query(QStringLiteral("SELECT count(*) FROM SYS.TAB_PARTITIONS"));
    static int made = 0;
    return QStringLiteral("SYS_P%1").arg(2000 + (r.empty() ? 0 : r[0][0].toInt()) + ++made);
}

// Range bounds must rise from partition to partition (ORA-14037).
void checkRising(Connection& c, const Scheme& s, size_t from)
{
    if (s.type != u"RANGE") return;
    for (size_t k = std::max<size_t>(from, 1); k < s.partitions.size(); ++k) {
        if (allMaxvalue(s.partitions[k - 1].bounds)) throw DbError::ora(14037, QStringLiteral("partition bound of partition \"%1\" is too high").arg(s.partitions[k - 1].name));
        // rows just at the lower bound of k must fall below k's upper one
        QStringList values;
        for (const Bound& b : s.partitions[k - 1].bounds) values << b.sql;
        QString test = lessThan(s.keys, s.partitions[k].bounds);
        for (qsizetype n = 0; n < s.keys.size() && n < values.size(); ++n) test.replace(quotedKey(s.keys[n]), u'(' + values[n] + u')');
        // a MAXVALUE of the lower bound: only a MAXVALUE above it rises
        bool rises = false;
        try {
            const auto r = c.catalog->query(QStringLiteral("SELECT %1").arg(test.contains(QLatin1String("MAXVALUE")) ? QStringLiteral("0") : test));
            rises = !r.empty() && r[0][0] == u"1";
        } catch (const DbError&) {
            rises = false;
        }
        if (!rises) throw DbError::ora(14037, QStringLiteral("partition bound of partition \"%1\" is too high").arg(s.partitions[k - 1].name));
    }
}

bool mayAlter(const Connection& c, const QString& owner) { return owner == c.user || c.dba || c.rights.has(QStringLiteral("ALTER ANY TABLE")); }

bool tableExists(Connection& c, const QString& owner, const QString& table)
{
    const QString database = c.databaseOf(owner);
    if (database.isEmpty()) return false;
    return !c.catalog->query(QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ?").arg(quotedName(database)), {table}).empty();
}

void deleteRows(Connection& c, const Scheme& s, size_t at)
{
    const QString database = c.databaseOf(s.owner);
    const Unguarded unguarded(c);
    c.catalog->query(QStringLiteral("DELETE FROM %1.%2 WHERE %3").arg(quotedName(database), quotedName(s.table), conditionOf(s, at)));
}

void extendInterval(Connection& c, const QString& owner, const QString& table);

bool createPartitioned(SimSession& session, Connection& c, const QString& sql, const std::vector<Token>& t)
{
    size_t i = 2;
    QString owner, table;
    i = readTableName(t, i, c.user, owner, table);
    if (t[i - 1].kind != TokenKind::Quoted) table = table.toUpper();
    // PARTITION BY at the outer level, before AS
    size_t by = t.size();
    int depth = 0;
    for (size_t k = i; k < t.size(); ++k) {
        if (t[k].kind == TokenKind::LParen) ++depth;
        if (t[k].kind == TokenKind::RParen) --depth;
        if (depth == 0 && isWord(t, k, "AS")) break;
        if (depth == 0 && isWord(t, k, "PARTITION") && isWord(t, k + 1, "BY")) {
            by = k;
            break;
        }
    }
    if (by == t.size()) return false;
    Scheme s;
    s.owner = owner;
    s.table = table;
    size_t k = by + 2;
    if (!isWord(t, k, "RANGE") && !isWord(t, k, "LIST") && !isWord(t, k, "HASH")) throw missingKeyword();
    s.type = t[k++].text;
    if (k >= t.size() || t[k].kind != TokenKind::LParen) throw DbError::ora(906, QStringLiteral("missing left parenthesis"));
    for (const auto& [a, b] : groupItems(t, k)) {
        if (b != a + 1 || !isName(t, a)) throw DbError::ora(904, QStringLiteral("%1: invalid identifier").arg(textOf(sql, t, a, b)));
        s.keys << (t[a].kind == TokenKind::Quoted ? unquoted(t[a]) : t[a].text);
    }
    k = closing(t, k) + 1;
    if (s.type == u"LIST" && s.keys.size() > 16) throw DbError::ora(14304, QStringLiteral("List partitioning method expects a single partitioning column"));
    if (isWord(t, k, "INTERVAL")) {
        if (s.type != u"RANGE" || k + 1 >= t.size() || t[k + 1].kind != TokenKind::LParen) throw missingKeyword();
        // kept as Oracle keeps it: words in upper case, literals as written
        for (size_t n = k + 2; n < closing(t, k + 1); ++n)
            s.interval += (t[n].spaceBefore && n > k + 2 ? QStringLiteral(" ") : QString()) + (t[n].kind == TokenKind::Word ? t[n].text : t[n].original);
        k = closing(t, k + 1) + 1;
    }
    size_t end = k;
    std::vector<std::pair<size_t, size_t>> definitions;
    int hashCount = 0;
    if (s.type == u"HASH" && isWord(t, k, "PARTITIONS") && k + 1 < t.size() && t[k + 1].kind == TokenKind::Number) {
        hashCount = t[k + 1].text.toInt();
        end = k + 2;
        if (isWord(t, end, "STORE") && isWord(t, end + 1, "IN") && end + 2 < t.size() && t[end + 2].kind == TokenKind::LParen)
            end = closing(t, end + 2) + 1;
    } else if (k < t.size() && t[k].kind == TokenKind::LParen) {
        definitions = groupItems(t, k);
        end = closing(t, k) + 1;
    } else {
        throw DbError::ora(906, QStringLiteral("missing left parenthesis"));
    }
    // the table itself, without the clause
    QString plain = sql;
    // rows move between partitions here as an UPDATE takes them: ENABLE ROW MOVEMENT says nothing more
    for (size_t n = t.size(); n-- > end;)
        if ((isWord(t, n, "ENABLE") || isWord(t, n, "DISABLE")) && isWord(t, n + 1, "ROW") && isWord(t, n + 2, "MOVEMENT")) {
            const int at = t[n].offset;
            const int stop = n + 3 < t.size() ? t[n + 3].offset : static_cast<int>(sql.size());
            plain.remove(at, stop - at);
        }
    const int from = t[by].offset;
    const int to = end < t.size() ? t[end].offset : static_cast<int>(sql.size());
    plain.remove(from, to - from);
    std::vector<db::BoundParam> none;
    session.execute(plain, none, {});
    try {
        const auto placed = c.catalog->query(QStringLiteral("SELECT TABLESPACE_NAME FROM \"ORA$SEGMENTS\" WHERE OWNER = ? AND SEGMENT_NAME = ?"),
                                             {owner, table});
        const QString tablespace = placed.empty() ? QString() : placed.front().value(0);
        s.tablespace = tablespace.isEmpty() ? QStringLiteral("USERS") : tablespace;
        const std::vector<ColumnType> columns = c.context().columns(owner == c.user ? QString() : owner, table);
        for (QString& key : s.keys) {
            bool found = false;
            for (const ColumnType& col : columns)
                if (col.name.compare(key, Qt::CaseInsensitive) == 0) key = col.name, found = true;
            if (!found) throw DbError::ora(904, QStringLiteral("\"%1\": invalid identifier").arg(key));
        }
        for (int n = 0; n < hashCount; ++n) s.partitions.push_back({systemPartitionName(c), {}, {}});
        for (const auto& [a, b] : definitions) {
            Partition p = readPartition(session, sql, t, a, b, s.type);
            if (p.name.isEmpty()) p.name = systemPartitionName(c);
            for (const Partition& other : s.partitions)
                if (other.name == p.name) throw DbError::ora(14013, QStringLiteral("duplicate partition name"));
            if (s.type == u"RANGE" && p.bounds.size() != static_cast<size_t>(s.keys.size()))
                throw DbError::ora(14017, QStringLiteral("partition bound list contains too few elements"));
            if (!s.interval.isEmpty() && allMaxvalue(p.bounds))
                throw DbError::ora(14761, QStringLiteral("MAXVALUE partition cannot be specified for Interval partitioned objects"));
            s.partitions.push_back(std::move(p));
        }
        if (s.partitions.empty()) throw DbError::ora(14011, QStringLiteral("names assigned to resulting partitions must be distinct"));
        checkRising(c, s, 1);
        // rows of CREATE ... AS SELECT must fit too
        if (const QString mapped = mappedCondition(s); !mapped.isEmpty()) {
            const auto r = c.catalog->query(QStringLiteral("SELECT count(*) FROM %1.%2 WHERE NOT (%3)").arg(quotedName(c.databaseOf(owner)), quotedName(table), mapped));
            if (!r.empty() && r[0][0] != u"0") throw DbError::ora(14400, QStringLiteral("inserted partition key does not map to any partition"));
        }
        writeScheme(c, s);
        extendInterval(c, owner, table);  // rows of CREATE ... AS SELECT
    } catch (const DbError&) {
        std::vector<db::BoundParam> params;
        session.execute(QStringLiteral("DROP TABLE %1.%2").arg(owner, quotedName(table)), params, {});
        throw;
    }
    return true;
}

bool alterPartition(SimSession& session, Connection& c, const QString& sql, const std::vector<Token>& t)
{
    QString owner, table;
    size_t i = readTableName(t, 2, c.user, owner, table);
    if (t[i - 1].kind != TokenKind::Quoted) table = table.toUpper();
    const bool add = isWord(t, i, "ADD"), drop = isWord(t, i, "DROP"), truncate = isWord(t, i, "TRUNCATE");
    if ((!add && !drop && !truncate) || !isWord(t, i + 1, "PARTITION")) return false;
    session.commit();  // DDL
    if (!tableExists(c, owner, table)) throw DbError::ora(942, QStringLiteral("table or view does not exist"));
    if (!mayAlter(c, owner)) throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
    std::optional<Scheme> found = readScheme(c, owner, table);
    if (!found) throw notPartitioned();
    Scheme& s = *found;
    if (add && !s.interval.isEmpty()) throw DbError::ora(14760, QStringLiteral("ADD PARTITION is not permitted on Interval partitioned objects"));
    if (add) {
        Partition p = readPartition(session, sql, t, i + 1, t.size(), s.type);
        if (p.name.isEmpty()) p.name = systemPartitionName(c);
        for (const Partition& other : s.partitions)
            if (other.name == p.name) throw DbError::ora(14013, QStringLiteral("duplicate partition name"));
        if (s.type == u"RANGE") {
            if (p.bounds.size() != static_cast<size_t>(s.keys.size())) throw DbError::ora(14017, QStringLiteral("partition bound list contains too few elements"));
            s.partitions.push_back(p);
            try {
                checkRising(c, s, s.partitions.size() - 1);
            } catch (const DbError&) {
                throw DbError::ora(14074, QStringLiteral("partition bound must collate higher than that of the last partition"));
            }
        } else if (s.type == u"LIST") {
            for (const Partition& other : s.partitions)
                for (const Bound& b : other.bounds)
                    if (b.sql == u"DEFAULT") throw DbError::ora(14323, QStringLiteral("cannot add partition when DEFAULT partition exists"));
            s.partitions.push_back(p);
        } else {
            s.partitions.push_back(p);
        }
        writeScheme(c, s);
        return true;
    }
    if (!isName(t, i + 2)) throw DbError::ora(14006, QStringLiteral("invalid partition name"));
    const QString name = t[i + 2].kind == TokenKind::Quoted ? unquoted(t[i + 2]) : t[i + 2].text;
    size_t at = s.partitions.size();
    for (size_t k = 0; k < s.partitions.size(); ++k)
        if (s.partitions[k].name == name) at = k;
    if (at == s.partitions.size()) throw noSuchPartition();
    if (drop && s.type == u"HASH")
        throw DbError::ora(14255, QStringLiteral("table is not partitioned by Range, List, Composite Range or Composite List method"));
    if (drop && s.partitions.size() == 1) throw DbError::ora(14083, QStringLiteral("cannot drop the only partition of a partitioned table"));
    deleteRows(c, s, at);
    if (drop) {
        s.partitions.erase(s.partitions.begin() + static_cast<long>(at));
        writeScheme(c, s);
    }
    return true;
}

// The interval of INTERVAL (...): months, seconds or a number; nothing for another form.
struct Step {
    long long months = 0;
    long long seconds = 0;
    double number = 0;
};

std::optional<Step> stepOf(const QString& interval)
{
    static const QRegularExpression ym(QStringLiteral("^\\s*NUMTOYMINTERVAL\\s*\\(\\s*(\\d+)\\s*,\\s*'(YEAR|MONTH)'\\s*\\)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ds(QStringLiteral("^\\s*NUMTODSINTERVAL\\s*\\(\\s*(\\d+)\\s*,\\s*'(DAY|HOUR|MINUTE|SECOND)'\\s*\\)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression literalForm(QStringLiteral("^\\s*INTERVAL\\s*'(\\d+)'\\s*(YEAR|MONTH|DAY|HOUR|MINUTE|SECOND)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
    Step s;
    auto unit = [&](long long n, const QString& u) {
        const QString w = u.toUpper();
        if (w == u"YEAR") s.months = n * 12;
        else if (w == u"MONTH") s.months = n;
        else s.seconds = n * (w == u"DAY" ? 86400 : w == u"HOUR" ? 3600 : w == u"MINUTE" ? 60 : 1);
    };
    if (auto m = ym.match(interval); m.hasMatch()) unit(m.captured(1).toLongLong(), m.captured(2));
    else if (auto m = ds.match(interval); m.hasMatch()) unit(m.captured(1).toLongLong(), m.captured(2));
    else if (auto m = literalForm.match(interval); m.hasMatch()) unit(m.captured(1).toLongLong(), m.captured(2));
    else {
        bool ok = false;
        s.number = interval.trimmed().toDouble(&ok);
        if (!ok || s.number <= 0) return std::nullopt;
    }
    if (s.months <= 0 && s.seconds <= 0 && s.number <= 0) return std::nullopt;
    return s;
}

QDateTime storedDateTime(const QString& text) { return QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

}  // namespace

namespace {

void extendInterval(Connection& c, const QString& owner, const QString& table)
{
    std::optional<Scheme> found = readScheme(c, owner, table);
    if (!found || found->interval.isEmpty() || found->keys.size() != 1) return;
    Scheme& s = *found;
    const std::optional<Step> step = stepOf(s.interval);
    size_t declared = 0;
    while (declared < s.partitions.size() && s.partitions[declared].step < 0) ++declared;
    if (!step || declared == 0) return;
    const Bound transition = s.partitions[declared - 1].bounds.front();
    const QString database = c.databaseOf(owner);
    const QString key = quotedKey(s.keys.front());
    const auto start = c.catalog->query(QStringLiteral("SELECT %1").arg(transition.sql));
    if (start.empty()) return;
    const QString from = start[0][0];
    const bool dated = step->months > 0 || step->seconds > 0;
    // the interval each key above the last declared bound falls in
    const QString index = step->months > 0
        ? QStringLiteral("(CAST(strftime('%Y', %1) AS INTEGER) * 12 + CAST(strftime('%m', %1) AS INTEGER) - %2 - "
                         "CASE WHEN strftime('%d %H:%M:%S', %1) < %3 THEN 1 ELSE 0 END) / %4")
              .arg(key)
              .arg(storedDateTime(from).date().year() * 12LL + storedDateTime(from).date().month())
              .arg(literal(storedDateTime(from).toString(QStringLiteral("dd HH:mm:ss"))))
              .arg(step->months)
        : step->seconds > 0
            ? QStringLiteral("CAST((julianday(%1) - julianday(%2)) * 86400 / %3 + 0.0000001 AS INTEGER)").arg(key, literal(from)).arg(step->seconds)
            : QStringLiteral("CAST((%1 - %2) / %3 AS INTEGER)").arg(key, from).arg(step->number);
    const auto rows = c.catalog->query(QStringLiteral("SELECT DISTINCT %1 FROM %2.%3 WHERE %4 IS NOT NULL AND %4 >= %5")
                                           .arg(index, quotedName(database), quotedName(s.table), key, dated ? literal(from) : from));
    QSet<long long> have;
    for (const Partition& p : s.partitions)
        if (p.step >= 0) have.insert(p.step);
    bool added = false;
    for (const QStringList& r : rows) {
        const long long j = r[0].toLongLong();
        if (j < 0 || have.contains(j)) continue;
        have.insert(j);
        Partition p;
        p.name = systemPartitionName(c);
        p.step = j;
        if (step->months > 0) {
            const QString high = storedDateTime(from).addMonths(static_cast<int>((j + 1) * step->months)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            p.bounds.push_back({QStringLiteral("TO_DATE('%1', 'YYYY-MM-DD HH24:MI:SS')").arg(high),
                                QStringLiteral("TO_DATE(' %1', 'SYYYY-MM-DD HH24:MI:SS', 'NLS_CALENDAR=GREGORIAN')").arg(high)});
        } else if (step->seconds > 0) {
            const QString high = storedDateTime(from).addSecs((j + 1) * step->seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            p.bounds.push_back({QStringLiteral("TO_DATE('%1', 'YYYY-MM-DD HH24:MI:SS')").arg(high),
                                QStringLiteral("TO_DATE(' %1', 'SYYYY-MM-DD HH24:MI:SS', 'NLS_CALENDAR=GREGORIAN')").arg(high)});
        } else {
            const QString high = QString::number(from.toDouble() + static_cast<double>(j + 1) * step->number, 'g', 15);
            p.bounds.push_back({high, high});
        }
        s.partitions.push_back(std::move(p));
        added = true;
    }
    if (!added) return;
    std::stable_sort(s.partitions.begin() + static_cast<long>(declared), s.partitions.end(),
                     [](const Partition& a, const Partition& b) { return a.step < b.step; });
    writeScheme(c, s);
}

}  // namespace

void extendIntervalPartitions(Connection& c)
{
    if (c.writeTable.isEmpty() || !c.catalog) return;
    extendInterval(c, c.ownerOf(c.writeDatabase.isEmpty() ? QStringLiteral("main") : c.writeDatabase), c.writeTable);
}

void installPartitions(sqlite3* dictionary)
{
    createDictionaryTables(dictionary,
                           "CREATE TABLE IF NOT EXISTS PART_TABLES (OWNER TEXT, TABLE_NAME TEXT, PARTITIONING_TYPE TEXT, KEY_COLUMNS TEXT, "
                           "INTERVAL TEXT, DEF_TABLESPACE TEXT, PRIMARY KEY (OWNER, TABLE_NAME)); "
                           "CREATE TABLE IF NOT EXISTS TAB_PARTITIONS (OWNER TEXT, TABLE_NAME TEXT, PARTITION_NAME TEXT, PARTITION_POSITION INTEGER, "
                           "HIGH_VALUE TEXT, BOUND TEXT, HIGH_VALUES TEXT, TABLESPACE_NAME TEXT, INTERVAL_STEP INTEGER, NUM_ROWS NUMBER, LAST_ANALYZED DATE, "
                           "PRIMARY KEY (OWNER, TABLE_NAME, PARTITION_NAME)); "
                           "CREATE TABLE IF NOT EXISTS PART_KEY_COLUMNS (OWNER TEXT, NAME TEXT, COLUMN_NAME TEXT, COLUMN_POSITION INTEGER, "
                           "PRIMARY KEY (OWNER, NAME, COLUMN_POSITION))");
}

bool runPartitionStatement(SimSession& session, Connection& c, const QString& sql)
{
    if (!sql.contains(QLatin1String("PARTITION"), Qt::CaseInsensitive)) return false;
    const std::vector<Token> t = tokenize(sql);
    if (isWord(t, 0, "CREATE") && isWord(t, 1, "TABLE")) return createPartitioned(session, c, sql, t);
    if (isWord(t, 0, "ALTER") && isWord(t, 1, "TABLE")) return alterPartition(session, c, sql, t);
    return false;
}

QString partitionCondition(Connection& c, const QString& owner, const QString& table, const QString& partition)
{
    const std::optional<Scheme> s = readScheme(c, owner, table);
    if (!s) throw notPartitioned();
    for (size_t k = 0; k < s->partitions.size(); ++k)
        if (s->partitions[k].name == partition) return conditionOf(*s, k);
    throw noSuchPartition();
}

void partitionReads(std::vector<Node>& nodes, const Context& context)
{
    if (!context.partitionRows) return;
    static const QSet<QString> notAlias = {"WHERE", "GROUP", "ORDER", "HAVING", "CONNECT", "START", "JOIN", "INNER", "LEFT", "RIGHT",
                                           "FULL", "CROSS", "NATURAL", "ON", "USING", "UNION", "MINUS", "INTERSECT", "EXCEPT", "FETCH",
                                           "OFFSET", "FOR", "SAMPLE", "PIVOT", "UNPIVOT", "MODEL", "AS"};
    for (size_t i = 1; i + 1 < nodes.size(); ++i) {
        if (!isWordNode(nodes[i], "PARTITION") || !isNameNode(nodes[i - 1])) continue;
        const Node& group = nodes[i + 1];
        if (!group.isGroup() || group.children.size() != 1 || !isNameNode(group.children[0])) continue;
        size_t start = i - 1;
        QString owner;
        const QString table = nodeName(nodes[i - 1]);
        if (start >= 2 && nodes[start - 1].token.kind == TokenKind::Dot && isNameNode(nodes[start - 2])) {
            owner = nodeName(nodes[start - 2]);
            start -= 2;
        }
        if (start == 0 || !(isWordNode(nodes[start - 1], "FROM") || isWordNode(nodes[start - 1], "JOIN") || nodes[start - 1].token.kind == TokenKind::Comma))
            continue;
        const QString condition = context.partitionRows(owner, table, nodeName(group.children[0]));
        std::vector<Node> source(nodes.begin() + static_cast<long>(start), nodes.begin() + static_cast<long>(i));
        QString text = QStringLiteral("SELECT * FROM %1 WHERE %2").arg(nodesText(source), condition);
        Node sub = madeGroup(nest(tokenize(text)), nodes[start], nodes[start].token.spaceBefore);
        std::vector<Node> replacement{sub};
        const bool aliased = i + 2 < nodes.size() && isNameNode(nodes[i + 2]) && !(nodes[i + 2].token.kind == TokenKind::Word && notAlias.contains(nodes[i + 2].token.text));
        if (!aliased) replacement.push_back(madeNode(TokenKind::Quoted, quotedName(table), nodes[i]));
        nodes.erase(nodes.begin() + static_cast<long>(start), nodes.begin() + static_cast<long>(i + 2));
        nodes.insert(nodes.begin() + static_cast<long>(start), replacement.begin(), replacement.end());
        i = start;
    }
}

void forgetPartitions(Connection& c, const QString& owner, const QString& table)
{
    c.catalog->query(QStringLiteral("DELETE FROM SYS.PART_TABLES WHERE OWNER = ? AND TABLE_NAME = ?"), {owner, table});
    c.catalog->query(QStringLiteral("DELETE FROM SYS.TAB_PARTITIONS WHERE OWNER = ? AND TABLE_NAME = ?"), {owner, table});
    c.catalog->query(QStringLiteral("DELETE FROM SYS.PART_KEY_COLUMNS WHERE OWNER = ? AND NAME = ?"), {owner, table});
}

void gatherPartitionStatistics(Connection& c, const QString& owner, const QString& table, const QString& database)
{
    const std::optional<Scheme> s = readScheme(c, owner, table);
    if (!s) return;
    for (size_t k = 0; k < s->partitions.size(); ++k) {
        const auto r = c.catalog->query(QStringLiteral("SELECT count(*) FROM %1.%2 WHERE %3").arg(quotedName(database), quotedName(table), conditionOf(*s, k)));
        c.catalog->query(QStringLiteral("UPDATE SYS.TAB_PARTITIONS SET NUM_ROWS = ?, LAST_ANALYZED = ORA_SYSDATE() WHERE OWNER = ? AND TABLE_NAME = ? "
                                        "AND PARTITION_NAME = ?"),
                         {r.empty() ? QStringLiteral("0") : r[0][0], owner, table, s->partitions[k].name});
    }
}

QString partitionDdl(Connection& c, const QString& owner, const QString& table)
{
    const std::optional<Scheme> s = readScheme(c, owner, table);
    if (!s) return {};
    QStringList keys;
    for (const QString& key : s->keys) keys << quotedName(key.toUpper());
    QString out = QStringLiteral("\n  PARTITION BY %1 (%2) ").arg(s->type, keys.join(QStringLiteral(", ")));
    if (!s->interval.isEmpty()) out += QStringLiteral("INTERVAL (%1) ").arg(s->interval);
    QStringList parts;
    for (const Partition& p : s->partitions) {
        QString line = QStringLiteral("PARTITION %1 ").arg(quotedName(p.name));
        if (s->type == u"RANGE") line += QStringLiteral(" VALUES LESS THAN (%1) ").arg(highValue(p));
        else if (s->type == u"LIST") line += QStringLiteral(" VALUES (%1) ").arg(highValue(p));
        parts << line + QStringLiteral("\n  TABLESPACE %1 ").arg(quotedName(p.tablespace.isEmpty() ? s->tablespace : p.tablespace));
    }
    return out + QStringLiteral("\n (") + parts.join(QStringLiteral(", \n ")) + u')';
}

std::vector<DictionaryView> partitionViews()
{
    return {
        {QStringLiteral("ALL_PART_TABLES"),
         QStringLiteral("SELECT OWNER, TABLE_NAME, PARTITIONING_TYPE, 'NONE' AS SUBPARTITIONING_TYPE, "
                        "CASE WHEN coalesce(INTERVAL, '') = '' THEN (SELECT count(*) FROM SYS.TAB_PARTITIONS p WHERE p.OWNER = t.OWNER "
                        "AND p.TABLE_NAME = t.TABLE_NAME) ELSE 1048575 END AS PARTITION_COUNT, 0 AS DEF_SUBPARTITION_COUNT, "
                        "(SELECT count(*) FROM SYS.PART_KEY_COLUMNS k WHERE k.OWNER = t.OWNER AND k.NAME = t.TABLE_NAME) AS PARTITIONING_KEY_COUNT, "
                        "0 AS SUBPARTITIONING_KEY_COUNT, 'VALID' AS STATUS, DEF_TABLESPACE AS DEF_TABLESPACE_NAME, 10 AS DEF_PCT_FREE, "
                        "'NONE' AS DEF_LOGGING, nullif(INTERVAL, '') AS INTERVAL, 'NO' AS AUTOLIST, 'NO' AS IS_NESTED FROM SYS.PART_TABLES t")},
        {QStringLiteral("ALL_TAB_PARTITIONS"),
         QStringLiteral("SELECT OWNER AS TABLE_OWNER, TABLE_NAME, 'NO' AS COMPOSITE, PARTITION_NAME, 0 AS SUBPARTITION_COUNT, nullif(HIGH_VALUE, '') AS HIGH_VALUE, "
                        "length(nullif(HIGH_VALUE, '')) AS HIGH_VALUE_LENGTH, PARTITION_POSITION, TABLESPACE_NAME, 10 AS PCT_FREE, 'YES' AS LOGGING, "
                        "'DISABLED' AS COMPRESSION, NUM_ROWS, LAST_ANALYZED, CASE WHEN INTERVAL_STEP IS NULL THEN 'NO' ELSE 'YES' END AS INTERVAL, 'YES' AS SEGMENT_CREATED "
                        "FROM SYS.TAB_PARTITIONS")},
        {QStringLiteral("ALL_PART_KEY_COLUMNS"),
         QStringLiteral("SELECT OWNER, NAME, 'TABLE' AS OBJECT_TYPE, COLUMN_NAME, COLUMN_POSITION, NULL AS COLLATED_COLUMN_ID "
                        "FROM SYS.PART_KEY_COLUMNS")},
    };
}

}  // namespace sirol::sim
