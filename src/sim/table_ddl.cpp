// Table DDL that keeps constraints: CREATE TABLE under Oracle's names and
// limits, ALTER TABLE by building the table again, foreign key errors.
#include "sim/table_ddl.h"

#include <algorithm>
#include <functional>
#include <optional>

#include <QRegularExpression>

#include <QSet>

#include <sqlite3.h>

#include "sim/binds.h"
#include "sim/catalog.h"
#include "sim/constraints.h"
#include "sim/dialect.h"
#include "sim/dialect_rules.h"
#include "sim/errors.h"
#include "sim/session.h"

namespace sirol::sim {

using db::DbError;
using Kind = ConstraintDefinition::Kind;

namespace {

const char* const scalePrefix = "ORA$SCALE$";

// Runs the instance's own SQL; returns SQLite's code and message.
int execRaw(Connection& c, const QString& sql, QString& message)
{
    const Unguarded unguarded(c);
    char* err = nullptr;
    const int rc = sqlite3_exec(c.db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    message = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    return rc;
}

void exec(Connection& c, const QString& sql)
{
    QString message;
    if (const int rc = execRaw(c, sql, message); rc != SQLITE_OK) throw oracleError(c, rc, message, sql.toUtf8(), -1);
}

// The next number of an instance-wide series, as Oracle numbers its SYS_C names.
long long nextNumber(Connection& c, const QString& series)
{
    const std::vector<QStringList> r = c.catalog->query(
        QStringLiteral("INSERT INTO SYS.COUNTERS (NAME, VALUE) VALUES (?, 1) ON CONFLICT (NAME) DO UPDATE SET VALUE = VALUE + 1 "
                       "RETURNING VALUE"),
        {series});
    return r.empty() ? 1 : r.front().value(0).toLongLong();
}

QString constraintName(Connection& c) { return QStringLiteral("SYS_C%1").arg(nextNumber(c, QStringLiteral("SYS_C")), 7, 10, QLatin1Char('0')); }
QString triggerName(Connection& c) { return QLatin1String(scalePrefix) + QString::number(nextNumber(c, QStringLiteral("SCALE"))); }

QString databaseName(const QString& written) { return written.isEmpty() ? QStringLiteral("main") : written; }

// The table's definition as SQLite keeps it, or nullopt when it is not there.
std::optional<TableDefinition> storedTable(Connection& c, const QString& database, const QString& table)
{
    const std::vector<QStringList> r = c.catalog->query(
        QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE").arg(quotedName(database)),
        {table});
    if (r.empty()) return std::nullopt;
    std::optional<TableDefinition> t = parseTable(r.front().value(0));
    if (t) t->database.clear();
    return t;
}

// Oracle's checks of a table's foreign keys: the parent exists in the same
// schema and has an enabled key over exactly the referenced columns.
void checkReferences(Connection& c, const QString& database, TableDefinition& t)
{
    for (ConstraintDefinition& f : t.constraints) {
        if (f.kind != Kind::Foreign) continue;
        std::optional<TableDefinition> parent;
        if (f.refTable.compare(t.name, Qt::CaseInsensitive) == 0) parent = t;
        else parent = storedTable(c, database, f.refTable);
        if (!parent) throw DbError::ora(942, QStringLiteral("table or view does not exist"));
        f.refTable = parent->name;
        const ConstraintDefinition* pk = parent->primaryKey();
        if (f.refColumns.isEmpty() && (!pk || !pk->enabled))
            throw DbError::ora(2268, QStringLiteral("referenced table does not have a primary key"));
        const QStringList referenced = f.refColumns.isEmpty() ? pk->columns : f.refColumns;
        if (referenced.size() != f.columns.size())
            throw DbError::ora(2256, QStringLiteral("number of referencing columns must match referenced columns"));
        bool keyed = false;
        for (const ConstraintDefinition& k : parent->constraints)
            if (k.enabled && (k.kind == Kind::PrimaryKey || k.kind == Kind::Unique) && sameColumns(k.columns, referenced)) keyed = true;
        if (!keyed) throw DbError::ora(2270, QStringLiteral("no matching unique or primary key for this column-list"));
    }
}

void checkNames(const TableDefinition& t)
{
    QSet<QString> seen;
    for (const ConstraintDefinition& k : t.constraints) {
        if (k.name.isEmpty()) continue;
        if (seen.contains(k.name.toUpper())) throw DbError::ora(2264, QStringLiteral("name already used by an existing constraint"));
        seen.insert(k.name.toUpper());
    }
    for (const ColumnDefinition& col : t.columns)
        if (!col.type.isEmpty() && oracleType(col.type).name.isEmpty())
            throw DbError::ora(902, QStringLiteral("invalid datatype"));
}

}  // namespace

void enableConstraints(Connection& c)
{
    registerConstraintFunctions(c.db);
    sqlite3_exec(c.db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
}

void keepConstraints(Connection& c, const QString& oracleSql, Translation& tr)
{
    if (tr.kind != StatementKind::Ddl || !tr.sql.startsWith(QStringLiteral("CREATE TABLE"))) return;
    std::optional<TableDefinition> t = parseTable(tr.sql, charLengthColumns(oracleSql));
    if (!t || t->columns.empty()) return;
    const QString database = t->database.compare(QStringLiteral("MAIN"), Qt::CaseInsensitive) == 0 ? QString() : t->database;
    checkNames(*t);
    checkReferences(c, databaseName(database), *t);
    nameConstraints(*t, [&] { return constraintName(c); });
    const QString qualified = (t->database.isEmpty() ? QString() : quotedName(t->database) + u'.') + quotedName(t->name);
    tr.sql = tableSql(*t, qualified);
    QStringList more = storeTriggers(*t, [&] { return triggerName(c); });
    tr.followUps = more + tr.followUps;
}

DbError foreignKeyError(Connection& c, const QByteArray& sql, const std::vector<db::BoundParam>& params)
{
    const QString database = databaseName(c.writeDatabase);
    const QString target = c.writeTable;
    const bool removing = sql.trimmed().left(6).toUpper() == "DELETE";
    QString child, parent;
    long long fkid = -1;
    {
        const Unguarded unguarded(c);
        sqlite3_exec(c.db, "SAVEPOINT oracle_fk; PRAGMA defer_foreign_keys = ON", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(c.db, sql.constData(), static_cast<int>(sql.size()), &st, nullptr) == SQLITE_OK) {
            const int markers = sqlite3_bind_parameter_count(st);
            for (int i = 0; i < markers && i < static_cast<int>(params.size()); ++i) bind(st, i + 1, params[static_cast<size_t>(i)]);
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
        }
        sqlite3_finalize(st);
        const QByteArray check = QStringLiteral("PRAGMA %1.foreign_key_check").arg(quotedName(database)).toUtf8();
        if (sqlite3_prepare_v2(c.db, check.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            child = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            parent = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
            fkid = sqlite3_column_int64(st, 3);
        }
        sqlite3_finalize(st);
        sqlite3_exec(c.db, "ROLLBACK TO oracle_fk; RELEASE oracle_fk; PRAGMA defer_foreign_keys = OFF", nullptr, nullptr, nullptr);
    }
    QString name = QStringLiteral("SYS_C0000000");
    if (fkid >= 0) {
        QStringList from;
        for (const QStringList& row : c.catalog->query(QStringLiteral("SELECT id, \"from\" FROM pragma_foreign_key_list(?, ?) ORDER BY seq"),
                                                       {child, database}))
            if (row[0].toLongLong() == fkid) from << row[1];
        if (const std::optional<TableDefinition> t = storedTable(c, database, child))
            for (const ConstraintDefinition& k : t->constraints)
                if (k.kind == Kind::Foreign && k.refTable.compare(parent, Qt::CaseInsensitive) == 0 && sameColumns(k.columns, from))
                    name = k.name;
    }
    const QString owner = c.ownerOf(database);
    if (!removing && child.compare(target, Qt::CaseInsensitive) == 0)
        return DbError::ora(2291, QStringLiteral("integrity constraint (%1.%2) violated - parent key not found").arg(owner, name.toUpper()));
    return DbError::ora(2292, QStringLiteral("integrity constraint (%1.%2) violated - child record found").arg(owner, name.toUpper()));
}

}  // namespace sirol::sim

namespace sirol::sim {

namespace {

// What an ALTER TABLE does, for the errors of checking the rows again.
enum class Change { AddColumn, ModifyColumn, Constraints, Other };

struct Rebuild {
    Connection& c;
    QString database, owner;

    QString qualified(const QString& table) const { return quotedName(database) + u'.' + quotedName(table); }

    // The error Oracle gives when the existing rows break the new definition.
    DbError validation(const TableDefinition& next, Change change, int rc, const QString& message) const
    {
        auto named = [&](Kind kind, const QStringList& columns) {
            for (const ConstraintDefinition& k : next.constraints)
                if (k.enabled && k.kind == kind && (columns.isEmpty() || sameColumns(k.columns, columns))) return k.name;
            return QString();
        };
        auto columnsOf = [](const QString& list) {
            QStringList out;
            for (const QString& item : list.split(QStringLiteral(", "))) out << item.mid(item.lastIndexOf(u'.') + 1);
            return out;
        };
        static const QRegularExpression unique(QStringLiteral("^UNIQUE constraint failed: (.+)$"));
        static const QRegularExpression notNull(QStringLiteral("^NOT NULL constraint failed: (.+)$"));
        static const QRegularExpression check(QStringLiteral("^CHECK constraint failed: (.+)$"));
        if (const auto m = unique.match(message); m.hasMatch()) {
            const QStringList cols = columnsOf(m.captured(1));
            const QString pk = named(Kind::PrimaryKey, cols);
            return pk.isEmpty() ? DbError::ora(2299, QStringLiteral("cannot validate (%1.%2) - duplicate keys found").arg(owner, named(Kind::Unique, cols)))
                                : DbError::ora(2437, QStringLiteral("cannot validate (%1.%2) - primary key violated").arg(owner, pk));
        }
        if (const auto m = notNull.match(message); m.hasMatch()) {
            if (change == Change::AddColumn)
                return DbError::ora(1758, QStringLiteral("table must be empty to add mandatory (NOT NULL) column"));
            const QString nn = named(Kind::NotNull, columnsOf(m.captured(1)));
            return DbError::ora(2296, QStringLiteral("cannot enable (%1.%2) - null values found").arg(owner, nn));
        }
        if (const auto m = check.match(message); m.hasMatch())
            return DbError::ora(2293, QStringLiteral("cannot validate (%1.%2) - check constraint violated").arg(owner, m.captured(1).toUpper()));
        if (message.startsWith(QStringLiteral("ORA-12899")))
            return DbError::ora(1441, QStringLiteral("cannot decrease column length because some value is too big"));
        if (message.startsWith(QStringLiteral("ORA-01438")))
            return DbError::ora(1440, QStringLiteral("column to be modified must be empty to decrease precision or scale"));
        if (message.startsWith(QStringLiteral("ORA-01722")) && change == Change::ModifyColumn)
            return DbError::ora(1439, QStringLiteral("column to be modified must be empty to change datatype"));
        return oracleError(c, rc, message, QByteArray(), -1);
    }

    // Builds the table again under its new definition, rows, indexes and
    // triggers included; copy gives each kept column's old expression.
    void run(const TableDefinition& before, TableDefinition next, const std::vector<std::pair<QString, QString>>& copy, Change change)
    {
        if (!sqlite3_get_autocommit(c.db)) throw DbError::ora(54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));
        next.database.clear();
        const QString table = before.name;
        const std::vector<QStringList> dependents = c.catalog->query(
            QStringLiteral("SELECT type, sql FROM %1.sqlite_master WHERE type IN ('index', 'trigger') AND tbl_name = ? "
                           "AND sql IS NOT NULL AND name NOT LIKE 'ORA$SCALE$%' ORDER BY rowid")
                .arg(quotedName(database)),
            {table});
        // No foreign key acts on the rows while they move; they are checked once at the end.
        QString ignored;
        execRaw(c, QStringLiteral("PRAGMA foreign_keys = OFF; PRAGMA legacy_alter_table = ON"), ignored);
        execRaw(c, QStringLiteral("SAVEPOINT oracle_alter"), ignored);
        try {
            exec(c, tableSql(next, qualified(QStringLiteral("ORA$NEW"))));
            QStringList into, from;
            for (const auto& [column, expression] : copy) {
                into << quotedName(column);
                from << expression;
            }
            if (!into.isEmpty()) {
                QString message;
                const int rc = execRaw(c, QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                                              .arg(qualified(QStringLiteral("ORA$NEW")), into.join(QStringLiteral(", ")),
                                                   from.join(QStringLiteral(", ")), qualified(table)),
                                       message);
                if (rc != SQLITE_OK) throw validation(next, change, rc, message);
            }
            exec(c, QStringLiteral("DROP TABLE %1").arg(qualified(table)));
            exec(c, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(qualified(QStringLiteral("ORA$NEW")), quotedName(table)));
            const QString prefix = quotedName(database) + u'.';
            for (const QStringList& d : dependents) {
                // an index or trigger on a dropped column goes with it, as in Oracle
                QString sql = d[1];
                const qsizetype at = sql.indexOf(QRegularExpression(QStringLiteral("\\b(INDEX|TRIGGER)\\s+"), QRegularExpression::CaseInsensitiveOption));
                if (at >= 0) {
                    const qsizetype nameAt = sql.indexOf(QRegularExpression(QStringLiteral("\\s")), at) + 1;
                    sql.insert(nameAt, prefix);
                }
                QString message;
                execRaw(c, QStringLiteral("SAVEPOINT oracle_dependent"), message);
                if (execRaw(c, sql, message) != SQLITE_OK) execRaw(c, QStringLiteral("ROLLBACK TO oracle_dependent"), message);
                execRaw(c, QStringLiteral("RELEASE oracle_dependent"), message);
            }
            next.database = database;
            for (const QString& trigger : storeTriggers(next, [&] { return triggerName(c); })) exec(c, trigger);
            next.database.clear();
            // a CHAR made longer, or a column made CHAR, pads the values it holds
            if (change == Change::ModifyColumn)
                if (const QString pad = padStatement(next, qualified(table)); !pad.isEmpty()) exec(c, pad);
            checkForeignKeys(table);
        } catch (...) {
            execRaw(c, QStringLiteral("ROLLBACK TO oracle_alter; RELEASE oracle_alter"), ignored);
            execRaw(c, QStringLiteral("PRAGMA legacy_alter_table = OFF; PRAGMA foreign_keys = ON"), ignored);
            throw;
        }
        execRaw(c, QStringLiteral("RELEASE oracle_alter"), ignored);
        execRaw(c, QStringLiteral("PRAGMA legacy_alter_table = OFF; PRAGMA foreign_keys = ON"), ignored);
    }

    void checkForeignKeys(const QString& table)
    {
        for (const QStringList& row : c.catalog->query(QStringLiteral("PRAGMA %1.foreign_key_check").arg(quotedName(database)))) {
            const QString child = row.value(0);
            if (child.compare(table, Qt::CaseInsensitive) != 0 && row.value(2).compare(table, Qt::CaseInsensitive) != 0) continue;
            QStringList from;
            for (const QStringList& fk : c.catalog->query(QStringLiteral("SELECT id, \"from\" FROM pragma_foreign_key_list(?, ?) ORDER BY seq"),
                                                          {child, database}))
                if (fk[0] == row.value(3)) from << fk[1];
            QString name;
            if (const std::optional<TableDefinition> t = storedTable(c, database, child))
                for (const ConstraintDefinition& k : t->constraints)
                    if (k.kind == Kind::Foreign && sameColumns(k.columns, from)) name = k.name;
            throw DbError::ora(2298, QStringLiteral("cannot validate (%1.%2) - parent keys not found").arg(owner, name));
        }
    }
};

// Column definitions and constraints written as in a CREATE TABLE list.
TableDefinition fragment(Connection& c, const QString& oracleList)
{
    const QString oracle = QStringLiteral("CREATE TABLE ORA$FRAGMENT (%1)").arg(oracleList);
    const Translation tr = translate(oracle, c.context());
    std::optional<TableDefinition> t = parseTable(tr.sql, charLengthColumns(oracle));
    if (!t) throw DbError::ora(902, QStringLiteral("invalid datatype"));
    return *t;
}

// The other tables of the schema with a foreign key to this table that
// `counts` accepts.
template <typename Accept>
std::vector<TableDefinition> tablesReferencing(Connection& c, const QString& database, const QString& table, Accept counts)
{
    std::vector<TableDefinition> out;
    for (const QStringList& row : c.catalog->query(
             QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND name <> ? COLLATE NOCASE AND sql LIKE '%REFERENCES%'")
                 .arg(quotedName(database)),
             {table})) {
        std::optional<TableDefinition> t = parseTable(row.value(0));
        if (!t) continue;
        t->database.clear();
        for (const ConstraintDefinition& k : t->constraints)
            if (k.kind == Kind::Foreign && k.refTable.compare(table, Qt::CaseInsensitive) == 0 && counts(k)) {
                out.push_back(*t);
                break;
            }
    }
    return out;
}

// The tables of the schema whose foreign keys reference this table's key.
std::vector<TableDefinition> referencing(Connection& c, const QString& database, const QString& table, const QStringList& key)
{
    return tablesReferencing(c, database, table, [&](const ConstraintDefinition& k) {
        return k.enabled && (k.refColumns.isEmpty() || sameColumns(k.refColumns, key));
    });
}

std::vector<std::pair<QString, QString>> sameColumnsCopy(const TableDefinition& t)
{
    std::vector<std::pair<QString, QString>> copy;
    for (const ColumnDefinition& col : t.columns) copy.emplace_back(col.name, quotedName(col.name));
    return copy;
}

}  // namespace

bool isDropOrTruncateTable(const QString& oracleSql)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(DROP|TRUNCATE)\\s+TABLE\\b"), QRegularExpression::CaseInsensitiveOption);
    return form.match(oracleSql).hasMatch();
}

namespace {

struct DropOrTruncate {
    bool drop = false;
    QString owner, name;
    bool cascade = false;
};

std::optional<DropOrTruncate> readDropOrTruncate(Connection& c, const QString& oracleSql)
{
    std::vector<Token> t = tokenize(oracleSql);
    if (!t.empty() && t.back().kind == TokenKind::Semicolon) t.pop_back();
    auto word = [&](size_t i, const char* w) { return i < t.size() && isWordToken(t[i], w); };
    auto isName = [&](size_t i) { return i < t.size() && (t[i].kind == TokenKind::Word || t[i].kind == TokenKind::Quoted); };
    if (!isName(2)) return std::nullopt;
    DropOrTruncate d{word(0, "DROP"), c.user, unquoted(t[2])};
    size_t i = 3;
    if (i + 1 < t.size() && t[i].kind == TokenKind::Dot && isName(i + 1)) {
        d.owner = unquoted(t[2]).toUpper();
        d.name = unquoted(t[i + 1]);
        i += 2;
    }
    d.cascade = word(i, "CASCADE") && word(i + 1, "CONSTRAINTS");
    return d;
}

}  // namespace

std::optional<TableName> droppedTable(Connection& c, const QString& oracleSql)
{
    const auto d = readDropOrTruncate(c, oracleSql);
    if (!d || !d->drop) return std::nullopt;
    const QString database = c.databaseOf(d->owner);
    if (database.isEmpty()) return std::nullopt;
    const std::optional<TableDefinition> stored = storedTable(c, database, d->name);
    if (!stored) return std::nullopt;
    return TableName{d->owner, stored->name};
}

void guardDropOrTruncate(Connection& c, const QString& oracleSql)
{
    const auto d = readDropOrTruncate(c, oracleSql);
    if (!d) return;
    const bool drop = d->drop, cascade = d->cascade;
    const QString &owner = d->owner, &name = d->name;
    const QString database = c.databaseOf(owner);
    if (database.isEmpty() || !storedTable(c, database, name)) return;  // the statement reports it
    const std::vector<TableDefinition> children =
        tablesReferencing(c, database, name, [&](const ConstraintDefinition& k) { return drop || k.enabled; });
    if (children.empty()) return;
    // SQLite would empty the table row by row first, running the children's ON DELETE actions
    if (!drop) throw DbError::ora(2266, QStringLiteral("unique/primary keys in table referenced by enabled foreign keys"));
    if (!cascade) throw DbError::ora(2449, QStringLiteral("unique/primary keys in table referenced by foreign keys"));
    if (owner != c.user && !c.dba) return;  // the statement is refused
    Rebuild rebuild{c, database, owner};
    for (const TableDefinition& child : children) {
        TableDefinition changed = child;
        std::erase_if(changed.constraints, [&](const ConstraintDefinition& k) {
            return k.kind == Kind::Foreign && k.refTable.compare(name, Qt::CaseInsensitive) == 0;
        });
        rebuild.run(child, changed, sameColumnsCopy(child), Change::Constraints);
    }
}

bool isAlterTable(const QString& oracleSql)
{
    static const QRegularExpression form(QStringLiteral("^\\s*ALTER\\s+TABLE\\b"), QRegularExpression::CaseInsensitiveOption);
    return form.match(oracleSql).hasMatch();
}

bool alterTable(Connection& c, const QString& oracleSql)
{
    const std::vector<Token> t = tokenize(oracleSql);
    auto word = [&](size_t i, const char* w) { return i < t.size() && isWordToken(t[i], w); };
    auto isName = [&](size_t i) { return i < t.size() && (t[i].kind == TokenKind::Word || t[i].kind == TokenKind::Quoted); };
    auto rest = [&](size_t i) {
        if (i >= t.size()) return QString();
        // a list in parentheses, or what follows
        if (t[i].kind == TokenKind::LParen && closing(t, i) + 1 == t.size())
            return oracleSql.mid(t[i].offset + 1, t.back().offset - t[i].offset - 1);
        return oracleSql.mid(t[i].offset).trimmed();
    };
    if (!word(0, "ALTER") || !word(1, "TABLE") || !isName(2)) return false;
    QString owner = c.user, name = unquoted(t[2]);
    size_t i = 3;
    if (i + 1 < t.size() && t[i].kind == TokenKind::Dot && isName(i + 1)) {
        owner = unquoted(t[2]).toUpper();
        name = unquoted(t[i + 1]);
        i += 2;
    }
    if (word(i, "RENAME") && word(i + 1, "TO")) return false;
    const DbError missing = DbError::ora(942, QStringLiteral("table or view does not exist"));
    const QString database = c.databaseOf(owner);
    if (database.isEmpty()) throw missing;
    std::optional<TableDefinition> before = storedTable(c, database, name);
    if (!before) throw missing;
    // another user's table: ALTER on it or ALTER ANY TABLE; unknown without any privilege
    if (owner != c.user && !c.dba && !c.rights.may(owner, before->name, QStringLiteral("ALTER"))) {
        if (!c.rights.knows(owner, before->name)) throw missing;
        throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
    }
    Rebuild rebuild{c, database, owner};
    TableDefinition next = *before;
    std::vector<std::pair<QString, QString>> copy = sameColumnsCopy(*before);
    Change change = Change::Constraints;
    auto nameNew = [&] { nameConstraints(next, [&] { return constraintName(c); }); };
    auto find = [&](const QString& n) -> ConstraintDefinition& {
        for (ConstraintDefinition& k : next.constraints)
            if (k.name.compare(n, Qt::CaseInsensitive) == 0) return k;
        throw DbError::ora(2443, QStringLiteral("Cannot drop constraint  - nonexistent constraint"));
    };
    // The constraint a statement names: CONSTRAINT n, PRIMARY KEY or UNIQUE (columns).
    auto named = [&](size_t& k) -> ConstraintDefinition& {
        if (word(k, "CONSTRAINT") && isName(k + 1)) {
            k += 2;
            return find(unquoted(t[k - 1]));
        }
        if (word(k, "PRIMARY") && word(k + 1, "KEY")) {
            k += 2;
            for (ConstraintDefinition& c2 : next.constraints)
                if (c2.kind == Kind::PrimaryKey) return c2;
            throw DbError::ora(2441, QStringLiteral("Cannot drop nonexistent primary key"));
        }
        if (word(k, "UNIQUE") && k + 1 < t.size() && t[k + 1].kind == TokenKind::LParen) {
            QStringList cols;
            const size_t end = closing(t, k + 1);
            for (size_t j = k + 2; j < end; ++j)
                if (isName(j)) cols << unquoted(t[j]);
            k = end + 1;
            for (ConstraintDefinition& c2 : next.constraints)
                if (c2.kind == Kind::Unique && sameColumns(c2.columns, cols)) return c2;
            throw DbError::ora(2442, QStringLiteral("Cannot drop nonexistent unique key"));
        }
        throw DbError::ora(905, QStringLiteral("missing keyword"));
    };
    // Other tables' foreign keys on a key that goes away: refused, or with CASCADE dropped too.
    auto dependents = [&](const ConstraintDefinition& key, bool cascade, int code, const QString& message) {
        if (key.kind != Kind::PrimaryKey && key.kind != Kind::Unique) return;
        for (auto it = next.constraints.begin(); it != next.constraints.end();) {
            const bool self = it->kind == Kind::Foreign && it->refTable.compare(name, Qt::CaseInsensitive) == 0
                              && (it->refColumns.isEmpty() ? key.kind == Kind::PrimaryKey : sameColumns(it->refColumns, key.columns));
            if (self && !cascade) throw DbError::ora(code, message);
            it = self ? next.constraints.erase(it) : it + 1;
        }
        for (TableDefinition& child : referencing(c, database, before->name, key.columns)) {
            if (!cascade) throw DbError::ora(code, message);
            TableDefinition changed = child;
            std::erase_if(changed.constraints, [&](const ConstraintDefinition& k) {
                return k.kind == Kind::Foreign && k.refTable.compare(name, Qt::CaseInsensitive) == 0;
            });
            rebuild.run(child, changed, sameColumnsCopy(child), Change::Constraints);
        }
    };

    if (word(i, "ADD")) {
        TableDefinition added = fragment(c, rest(i + 1));
        for (const ColumnDefinition& col : added.columns) {
            if (next.column(col.name)) throw DbError::ora(1430, QStringLiteral("column being added already exists in table"));
            next.columns.push_back(col);
            change = Change::AddColumn;
        }
        next.constraints.insert(next.constraints.end(), added.constraints.begin(), added.constraints.end());
    } else if (word(i, "MODIFY") && (word(i + 1, "CONSTRAINT") || word(i + 1, "PRIMARY") || word(i + 1, "UNIQUE"))) {
        size_t k = i + 1;
        const ConstraintDefinition key = named(k);
        const bool enable = !word(k, "DISABLE");
        if (!enable) dependents(key, word(t.size() - 1, "CASCADE"), 2297, QStringLiteral("cannot disable constraint (%1.%2) - dependencies exist").arg(owner, key.name));
        for (ConstraintDefinition& x : next.constraints)
            if (x.name == key.name) x.enabled = enable;
    } else if (word(i, "MODIFY")) {
        change = Change::ModifyColumn;
        const QString list = rest(i + 1);
        TableDefinition changed = fragment(c, list);
        // "c NULL" makes a column nullable again
        QStringList nullable;
        for (size_t k = i + 1; k < t.size(); ++k)
            if (word(k, "NULL") && !word(k - 1, "NOT") && !word(k - 1, "DEFAULT") && k >= 1) {
                size_t back = k;
                while (back > i + 1 && t[back - 1].kind != TokenKind::Comma && t[back - 1].kind != TokenKind::LParen) --back;
                nullable << unquoted(t[back]);
            }
        for (const ColumnDefinition& col : changed.columns) {
            auto it = std::find_if(next.columns.begin(), next.columns.end(),
                                   [&](const ColumnDefinition& x) { return x.name.compare(col.name, Qt::CaseInsensitive) == 0; });
            if (it == next.columns.end())
                throw DbError::ora(904, QStringLiteral("%1: invalid identifier").arg(quotedName(col.name.toUpper())));
            if (!col.type.isEmpty()) {
                it->type = col.type;
                it->charSemantics = col.charSemantics;
            }
            if (!col.defaultText.isEmpty()) it->defaultText = col.defaultText;
            if (nullable.contains(col.name, Qt::CaseInsensitive)) {
                const auto count = std::erase_if(next.constraints, [&](const ConstraintDefinition& k) {
                    return k.kind == Kind::NotNull && k.enabled && k.columns.value(0).compare(col.name, Qt::CaseInsensitive) == 0;
                });
                if (count == 0) throw DbError::ora(1451, QStringLiteral("column to be modified to NULL cannot be modified to NULL"));
            }
        }
        for (const ConstraintDefinition& k : changed.constraints) {
            if (k.kind == Kind::NotNull)
                for (const ConstraintDefinition& have : next.constraints)
                    if (have.kind == Kind::NotNull && have.enabled && sameColumns(have.columns, k.columns))
                        throw DbError::ora(1442, QStringLiteral("column to be modified to NOT NULL is already NOT NULL"));
            next.constraints.push_back(k);
        }
    } else if (word(i, "DROP") && (word(i + 1, "COLUMN") || (i + 1 < t.size() && t[i + 1].kind == TokenKind::LParen))) {
        change = Change::Other;
        QStringList columns;
        if (word(i + 1, "COLUMN") && isName(i + 2)) columns << unquoted(t[i + 2]);
        else
            for (size_t k = i + 2; k < closing(t, i + 1); ++k)
                if (isName(k)) columns << unquoted(t[k]);
        const bool cascade = word(t.size() - 1, "CONSTRAINTS") && word(t.size() - 2, "CASCADE");
        for (const QString& col : columns) {
            if (!next.column(col)) throw DbError::ora(904, QStringLiteral("%1: invalid identifier").arg(quotedName(col.toUpper())));
            if (next.columns.size() == 1) throw DbError::ora(12983, QStringLiteral("cannot drop all columns in a table"));
            std::erase_if(next.columns, [&](const ColumnDefinition& x) { return x.name.compare(col, Qt::CaseInsensitive) == 0; });
            std::erase_if(copy, [&](const auto& p) { return p.first.compare(col, Qt::CaseInsensitive) == 0; });
            const std::vector<ConstraintDefinition> all = next.constraints;
            for (const ConstraintDefinition& k : all) {
                const bool uses = k.columns.contains(col, Qt::CaseInsensitive)
                                  || (k.kind == Kind::Check && k.condition.contains(QRegularExpression(
                                          QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(col)), QRegularExpression::CaseInsensitiveOption)));
                if (!uses) continue;
                if (k.columns.size() > 1 && !cascade)
                    throw DbError::ora(12991, QStringLiteral("column is referenced in a multi-column constraint"));
                dependents(k, cascade, 12992, QStringLiteral("cannot drop parent key column"));
                std::erase_if(next.constraints, [&](const ConstraintDefinition& x) { return x.name == k.name; });
            }
        }
    } else if (word(i, "DROP")) {
        size_t k = i + 1;
        const ConstraintDefinition key = named(k);
        dependents(key, word(k, "CASCADE"), 2273, QStringLiteral("this unique/primary key is referenced by some foreign keys"));
        std::erase_if(next.constraints, [&](const ConstraintDefinition& x) { return x.name == key.name; });
    } else if (word(i, "ENABLE") || word(i, "DISABLE")) {
        const bool enable = word(i, "ENABLE");
        size_t k = i + 1;
        if (word(k, "VALIDATE") || word(k, "NOVALIDATE")) ++k;
        const ConstraintDefinition key = named(k);
        if (!enable) dependents(key, word(k, "CASCADE"), 2297, QStringLiteral("cannot disable constraint (%1.%2) - dependencies exist").arg(owner, key.name));
        for (ConstraintDefinition& x : next.constraints)
            if (x.name == key.name) x.enabled = enable;
    } else if (word(i, "RENAME") && word(i + 1, "CONSTRAINT") && isName(i + 2) && word(i + 3, "TO") && isName(i + 4)) {
        ConstraintDefinition& key = find(unquoted(t[i + 2]));
        if (next.constraint(unquoted(t[i + 4]))) throw DbError::ora(2264, QStringLiteral("name already used by an existing constraint"));
        key.name = unquoted(t[i + 4]);
    } else if (word(i, "RENAME") && word(i + 1, "COLUMN") && isName(i + 2) && word(i + 3, "TO") && isName(i + 4)) {
        // SQLite renames it everywhere it is used; the type checks name it again
        const QString from = unquoted(t[i + 2]), to = unquoted(t[i + 4]);
        if (!next.column(from)) throw DbError::ora(904, QStringLiteral("%1: invalid identifier").arg(quotedName(from.toUpper())));
        if (next.column(to)) throw DbError::ora(957, QStringLiteral("duplicate column name"));
        exec(c, QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(rebuild.qualified(before->name), quotedName(from), quotedName(to)));
        before = storedTable(c, database, name);
        if (!before) throw missing;
        next = *before;
        copy = sameColumnsCopy(*before);
    } else {
        throw DbError::ora(1735, QStringLiteral("invalid ALTER TABLE option"));
    }
    nameNew();
    checkNames(next);
    checkReferences(c, database, next);
    rebuild.run(*before, next, copy, change);
    return true;
}

}  // namespace sirol::sim
