// Identity and DEFAULT ON NULL columns: CREATE TABLE with them, the checks
// and defaults of INSERT and UPDATE, and their dictionary entries.
#include "sim/identity_columns.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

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

// A generated column as the dictionary keeps it.
struct Generated {
    QString column;
    QString identity;     // ALWAYS, BY DEFAULT, or empty for a DEFAULT ON NULL column
    bool onNull = false;
    QString defaultText;  // Oracle text of the value an ON NULL column gets
};

// The generated columns of every table of an instance, by "OWNER.TABLE",
// read from its dictionary on first use; this process is its only writer.
struct Known {
    std::mutex mutex;
    std::map<QString, std::map<QString, std::vector<Generated>>> byDictionary;
};

Known& known()
{
    static Known k;
    return k;
}

QString tableKey(const QString& owner, const QString& table) { return owner + u'\x1f' + table; }

std::map<QString, std::vector<Generated>>& tablesOf(Connection& c)
{
    Known& k = known();
    auto it = k.byDictionary.find(c.dictionaryFile);
    if (it != k.byDictionary.end()) return it->second;
    std::map<QString, std::vector<Generated>>& tables = k.byDictionary[c.dictionaryFile];
    for (const QStringList& r : c.catalog->query(QStringLiteral("SELECT OWNER, TABLE_NAME, COLUMN_NAME, IDENTITY, ON_NULL, DEFAULT_TEXT "
                                                                "FROM SYS.GENERATED_COLUMNS ORDER BY rowid")))
        tables[tableKey(r[0], r[1])].push_back(Generated{r[2], r[3], r[4] == u"1", r[5]});
    return tables;
}

std::vector<Generated> generatedOf(Connection& c, const QString& owner, const QString& table)
{
    Known& k = known();
    const std::lock_guard lock(k.mutex);
    const auto& tables = tablesOf(c);
    const auto it = tables.find(tableKey(owner, table));
    return it == tables.end() ? std::vector<Generated>() : it->second;
}

bool isWord(const std::vector<Token>& t, size_t i, const char* w) { return i < t.size() && isWordToken(t[i], w); }
QString nameAt(const std::vector<Token>& t, size_t i) { return t[i].kind == TokenKind::Quoted ? unquoted(t[i]) : t[i].text; }

// The comma-separated items inside the parentheses opened at i: [first, last) token ranges.
std::vector<std::pair<size_t, size_t>> items(const std::vector<Token>& t, size_t open)
{
    std::vector<std::pair<size_t, size_t>> out;
    const size_t end = closing(t, open);
    size_t from = open + 1;
    int depth = 0;
    for (size_t k = open + 1; k < end; ++k) {
        if (t[k].kind == TokenKind::LParen) ++depth;
        if (t[k].kind == TokenKind::RParen) --depth;
        if (depth == 0 && t[k].kind == TokenKind::Comma) {
            out.push_back({from, k});
            from = k + 1;
        }
    }
    if (from < end) out.push_back({from, end});
    return out;
}

int endOf(const Token& t) { return t.offset + static_cast<int>(t.original.size()); }

// [owner.]name at i: owner (empty when not given), name, and the token after.
struct Target {
    QString owner, name;
    size_t next = 0;
};
std::optional<Target> targetAt(const std::vector<Token>& t, size_t i)
{
    if (!isNameAt(t, i)) return std::nullopt;
    if (i + 2 < t.size() && t[i + 1].kind == TokenKind::Dot && isNameAt(t, i + 2)) return Target{nameAt(t, i), nameAt(t, i + 2), i + 3};
    return Target{QString(), nameAt(t, i), i + 1};
}

// One column of a CREATE TABLE that is generated, and the text that stands for its clause.
struct Clause {
    Generated g;
    int from = 0, to = 0;   // the clause in the statement's text
    QString options;        // the identity's sequence options, as written
    bool hasNotNull = false;
};

const char* const kNumericTypes[] = {"NUMBER", "INTEGER", "INT", "SMALLINT", "NUMERIC", "DECIMAL", "DEC", "FLOAT"};

std::vector<Clause> clausesOf(const QString& sql, const std::vector<Token>& t, size_t open)
{
    std::vector<Clause> out;
    for (const auto& [first, last] : items(t, open)) {
        if (!isNameAt(t, first) || isWord(t, first, "CONSTRAINT") || isWord(t, first, "PRIMARY") || isWord(t, first, "UNIQUE")
            || isWord(t, first, "CHECK") || isWord(t, first, "FOREIGN"))
            continue;
        Clause cl;
        cl.g.column = nameAt(t, first);
        for (size_t k = first + 1; k < last; ++k)
            if (isWord(t, k, "NOT") && isWord(t, k + 1, "NULL")) cl.hasNotNull = true;
        for (size_t k = first + 1; k < last; ++k) {
            if (isWord(t, k, "DEFAULT") && isWord(t, k + 1, "ON") && isWord(t, k + 2, "NULL")) {
                // the default's own text runs to the next column keyword
                size_t e = k + 3;
                int depth = 0;
                for (; e < last; ++e) {
                    if (t[e].kind == TokenKind::LParen) ++depth;
                    if (t[e].kind == TokenKind::RParen) --depth;
                    if (depth == 0 && (isWord(t, e, "NOT") || isWord(t, e, "NULL") || isWord(t, e, "CONSTRAINT") || isWord(t, e, "PRIMARY")
                                       || isWord(t, e, "UNIQUE") || isWord(t, e, "CHECK") || isWord(t, e, "REFERENCES")))
                        break;
                }
                if (e == k + 3) break;
                cl.g.onNull = true;
                cl.g.defaultText = sql.mid(t[k + 3].offset, endOf(t[e - 1]) - t[k + 3].offset);
                cl.from = t[k].offset;
                cl.to = endOf(t[e - 1]);
                out.push_back(cl);
                break;
            }
            if (!isWord(t, k, "GENERATED")) continue;
            size_t e = k + 1;
            if (isWord(t, e, "ALWAYS")) {
                cl.g.identity = QStringLiteral("ALWAYS");
                ++e;
            } else if (isWord(t, e, "BY") && isWord(t, e + 1, "DEFAULT")) {
                cl.g.identity = QStringLiteral("BY DEFAULT");
                e += 2;
                if (isWord(t, e, "ON") && isWord(t, e + 1, "NULL")) {
                    cl.g.onNull = true;
                    e += 2;
                }
            } else {
                cl.g.identity = QStringLiteral("ALWAYS");
            }
            if (!isWord(t, e, "AS") || !isWord(t, e + 1, "IDENTITY")) break;  // a virtual column, or not Oracle's
            e += 2;
            if (e < last && t[e].kind == TokenKind::LParen) {
                const size_t close = closing(t, e);
                if (close >= last) break;
                cl.options = sql.mid(t[e].offset + 1, t[close].offset - t[e].offset - 1).trimmed();
                e = close + 1;
            }
            bool numeric = false;
            for (const char* type : kNumericTypes)
                if (isWord(t, first + 1, type)) numeric = true;
            if (!numeric) throw DbError::ora(30675, QStringLiteral("identity column must be a numeric type"));
            cl.from = t[k].offset;
            cl.to = endOf(t[e - 1]);
            out.push_back(cl);
            break;
        }
    }
    return out;
}

// The next free ISEQ$$_ number of the instance.
QString nextSequenceName(Connection& c)
{
    const auto row = c.catalog->query(QStringLiteral("SELECT coalesce(max(CAST(substr(SEQUENCE_NAME, 8) AS INTEGER)), 72000) + 1 "
                                                     "FROM SYS.SEQUENCES WHERE SEQUENCE_NAME LIKE 'ISEQ$$\\_%' ESCAPE '\\'"));
    return QStringLiteral("ISEQ$$_") + row.front().value(0);
}

void forgetKnown(Connection& c)
{
    Known& k = known();
    const std::lock_guard lock(k.mutex);
    k.byDictionary.erase(c.dictionaryFile);
}

}  // namespace

void installGeneratedColumns(sqlite3* dictionary)
{
    createDictionaryTables(dictionary,
                           "CREATE TABLE IF NOT EXISTS GENERATED_COLUMNS (OWNER TEXT, TABLE_NAME TEXT, COLUMN_NAME TEXT, "
                           "IDENTITY TEXT, ON_NULL INTEGER, DEFAULT_TEXT TEXT, SEQUENCE_NAME TEXT, IDENTITY_OPTIONS TEXT, "
                           "PRIMARY KEY (OWNER, TABLE_NAME, COLUMN_NAME))");
}

bool runGeneratedTable(SimSession& session, Connection& c, const QString& sql)
{
    if (!QStringView(sql).trimmed().startsWith(u"CREATE", Qt::CaseInsensitive)) return false;
    if (!sql.contains(QLatin1String("IDENTITY"), Qt::CaseInsensitive) && !sql.contains(QLatin1String("ON NULL"), Qt::CaseInsensitive))
        return false;
    const std::vector<Token> t = tokenize(sql);
    size_t i = 1;
    if (isWord(t, i, "GLOBAL") && isWord(t, i + 1, "TEMPORARY")) i += 2;
    if (!isWord(t, 0, "CREATE") || !isWord(t, i, "TABLE")) return false;
    const std::optional<Target> target = targetAt(t, i + 1);
    if (!target || target->next >= t.size() || t[target->next].kind != TokenKind::LParen) return false;
    std::vector<Clause> clauses = clausesOf(sql, t, target->next);
    if (clauses.empty()) return false;
    int identities = 0;
    for (const Clause& cl : clauses) identities += cl.g.identity.isEmpty() ? 0 : 1;
    if (identities > 1) throw DbError::ora(30669, QStringLiteral("table can have only one identity column"));
    const QString owner = target->owner.isEmpty() ? c.user : target->owner;

    session.commit();  // DDL
    std::vector<db::BoundParam> none;
    QString sequence;
    QString text = sql;
    for (auto cl = clauses.rbegin(); cl != clauses.rend(); ++cl) {
        QString replacement;
        if (!cl->g.identity.isEmpty()) {
            sequence = nextSequenceName(c);
            session.execute(QStringLiteral("CREATE SEQUENCE %1.%2 %3").arg(quoted(owner), quoted(sequence), cl->options), none, {});
            cl->g.defaultText = QStringLiteral("%1.%2.NEXTVAL").arg(quoted(owner), quoted(sequence));
        }
        replacement = QStringLiteral("DEFAULT (%1)").arg(cl->g.defaultText);
        if (!cl->hasNotNull) replacement += QStringLiteral(" NOT NULL");
        text.replace(cl->from, cl->to - cl->from, replacement);
    }
    try {
        session.execute(text, none, {});
    } catch (...) {
        if (!sequence.isEmpty())
            c.catalog->query(QStringLiteral("DELETE FROM SYS.SEQUENCES WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"), {owner, sequence});
        throw;
    }
    for (const Clause& cl : clauses) {
        QString options;
        if (!cl.g.identity.isEmpty()) {
            const auto s = c.catalog->query(QStringLiteral("SELECT LAST_NUMBER, INCREMENT_BY, MAX_VALUE, MIN_VALUE, CYCLE_FLAG, CACHE_SIZE, "
                                                           "ORDER_FLAG FROM SYS.SEQUENCES WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"),
                                            {owner, sequence});
            if (!s.empty())
                options = QStringLiteral("START WITH: %1, INCREMENT BY: %2, MAX_VALUE: %3, MIN_VALUE: %4, CYCLE_FLAG: %5, CACHE_SIZE: %6, "
                                         "ORDER_FLAG: %7, SCALE_FLAG: N, EXTEND_FLAG: N, KEEP_VALUE: N")
                              .arg(s[0][0], s[0][1], s[0][2], s[0][3], s[0][4], s[0][5], s[0][6]);
        }
        c.catalog->query(QStringLiteral("INSERT OR REPLACE INTO SYS.GENERATED_COLUMNS (OWNER, TABLE_NAME, COLUMN_NAME, IDENTITY, ON_NULL, "
                                        "DEFAULT_TEXT, SEQUENCE_NAME, IDENTITY_OPTIONS) VALUES (?, ?, ?, nullif(?, ''), ?, ?, nullif(?, ''), nullif(?, ''))"),
                         {owner, target->name, cl.g.column, cl.g.identity, cl.g.onNull ? QStringLiteral("1") : QStringLiteral("0"),
                          cl.g.defaultText, cl.g.identity.isEmpty() ? QString() : sequence, options});
    }
    forgetKnown(c);
    return true;
}

void forgetGeneratedColumns(Connection& c, const QString& owner, const QString& table)
{
    const auto rows = c.catalog->query(QStringLiteral("SELECT SEQUENCE_NAME FROM SYS.GENERATED_COLUMNS WHERE OWNER = ? AND TABLE_NAME = ?"),
                                       {owner, table});
    if (rows.empty()) return;
    for (const QStringList& r : rows)
        if (!r[0].isEmpty())
            c.catalog->query(QStringLiteral("DELETE FROM SYS.SEQUENCES WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"), {owner, r[0]});
    c.catalog->query(QStringLiteral("DELETE FROM SYS.GENERATED_COLUMNS WHERE OWNER = ? AND TABLE_NAME = ?"), {owner, table});
    forgetKnown(c);
}

QString checkedWrite(Connection& c, const QString& sql)
{
    const QStringView head = QStringView(sql).trimmed();
    const bool insert = head.startsWith(u"INSERT", Qt::CaseInsensitive);
    if (!insert && !head.startsWith(u"UPDATE", Qt::CaseInsensitive)) return sql;
    {
        Known& k = known();
        const std::lock_guard lock(k.mutex);
        if (tablesOf(c).empty()) return sql;  // most instances have none: nothing to read
    }
    std::vector<Token> t;
    try {
        t = tokenize(sql);
    } catch (const DbError&) {
        return sql;  // the translator reports it
    }
    size_t i = insert ? 2 : 1;
    if (insert && !isWord(t, 1, "INTO")) return sql;
    const std::optional<Target> target = targetAt(t, i);
    if (!target) return sql;
    const QString owner = target->owner.isEmpty() ? c.user : target->owner;
    const std::vector<Generated> generated = generatedOf(c, owner, target->name);
    if (generated.empty()) return sql;
    auto find = [&](const QString& column) -> const Generated* {
        for (const Generated& g : generated)
            if (g.column.compare(column, Qt::CaseInsensitive) == 0) return &g;
        return nullptr;
    };
    size_t k = target->next;
    if (isNameAt(t, k) && !isWord(t, k, "VALUES") && !isWord(t, k, "SELECT") && !isWord(t, k, "WITH") && !isWord(t, k, "SET")) ++k;  // an alias
    if (!insert) {
        if (!isWord(t, k, "SET")) return sql;
        int depth = 0;
        bool lhs = true;
        for (size_t j = k + 1; j < t.size(); ++j) {
            if (t[j].kind == TokenKind::LParen) ++depth;
            if (t[j].kind == TokenKind::RParen) --depth;
            if (depth == 0 && (isWord(t, j, "WHERE") || isWord(t, j, "RETURNING") || isWord(t, j, "RETURN"))) break;
            if (depth == 0 && t[j].kind == TokenKind::Op && t[j].text == u"=") lhs = false;
            if (depth == 0 && t[j].kind == TokenKind::Comma) lhs = true;
            if (lhs && depth <= 1 && isNameAt(t, j) && !(j + 1 < t.size() && t[j + 1].kind == TokenKind::Dot)) {
                const Generated* g = find(nameAt(t, j));
                if (g && g->identity == u"ALWAYS") throw DbError::ora(32796, QStringLiteral("cannot update a generated always identity column"));
            }
        }
        return sql;
    }
    // the columns written, in order
    QStringList columns;
    if (k < t.size() && t[k].kind == TokenKind::LParen && !isWord(t, k + 1, "SELECT") && !isWord(t, k + 1, "WITH")) {
        for (const auto& [first, last] : items(t, k)) {
            size_t name = last - 1;  // "alias.column" names the column last
            if (!isNameAt(t, name)) return sql;
            columns << nameAt(t, name);
        }
        k = closing(t, k) + 1;
    } else if (SchemaCatalog* schema = c.catalog->byOwner(owner)) {
        for (const Catalog::Column& col : c.catalog->columns(*schema, target->name)) columns << col.name;
    }
    for (const QString& column : columns)
        if (const Generated* g = find(column); g && g->identity == u"ALWAYS")
            throw DbError::ora(32795, QStringLiteral("cannot insert into a generated always identity column"));
    if (!isWord(t, k, "VALUES") || k + 1 >= t.size() || t[k + 1].kind != TokenKind::LParen) return sql;
    // an explicit NULL of an ON NULL column takes the default
    const auto values = items(t, k + 1);
    QString out = sql;
    for (qsizetype v = static_cast<qsizetype>(values.size()) - 1; v >= 0; --v) {
        const Generated* g = v < columns.size() ? find(columns[v]) : nullptr;
        if (!g || !g->onNull) continue;
        const auto& [first, last] = values[static_cast<size_t>(v)];
        const int from = t[first].offset, to = endOf(t[last - 1]);
        out.replace(from, to - from, QStringLiteral("COALESCE(%1, %2)").arg(sql.mid(from, to - from), g->defaultText));
    }
    return out;
}

QString identityColumnsView()
{
    return QStringLiteral("SELECT OWNER, TABLE_NAME, COLUMN_NAME, IDENTITY AS GENERATION_TYPE, SEQUENCE_NAME, IDENTITY_OPTIONS "
                          "FROM SYS.GENERATED_COLUMNS WHERE IDENTITY IS NOT NULL");
}

QString generatedColumnFlags(const QString& columns)
{
    const QString match = QStringLiteral("SELECT 1 FROM SYS.GENERATED_COLUMNS g WHERE g.OWNER = %1.OWNER AND g.TABLE_NAME = %1.TABLE_NAME "
                                         "AND upper(g.COLUMN_NAME) = %1.COLUMN_NAME AND %2")
                              .arg(columns);
    return QStringLiteral("CASE WHEN EXISTS (%1) THEN 'YES' ELSE 'NO' END AS IDENTITY_COLUMN, "
                          "CASE WHEN EXISTS (%2) THEN 'YES' ELSE 'NO' END AS DEFAULT_ON_NULL")
        .arg(match.arg(QStringLiteral("g.IDENTITY IS NOT NULL")), match.arg(QStringLiteral("g.ON_NULL = 1")));
}

}  // namespace sirol::sim
