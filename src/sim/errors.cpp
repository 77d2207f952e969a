#include "sim/errors.h"

#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include "sim/constraints.h"
#include "sim/dialect.h"
#include "sim/dictionary.h"
#include "sim/session.h"

namespace sirol::sim {

using db::DbError;

namespace {

QString quotedPath(const QStringList& parts)
{
    QStringList q;
    for (const QString& p : parts) q << u'"' + p + u'"';
    return q.join(u'.');
}

QStringList queryColumn(sqlite3* db, const QString& sql, const QStringList& binds)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return out;
    }
    for (int i = 0; i < binds.size(); ++i) {
        const QByteArray b = binds[i].toUtf8();
        sqlite3_bind_text(st, i + 1, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// The Oracle name of the unique constraint over these columns.
QString uniqueName(Connection& c, const QString& database, const QString& table, const QStringList& columns)
{
    struct Unguarded {
        Connection& c;
        bool was = c.guarded;
        ~Unguarded() { c.guarded = was; }
    } unguarded{c};
    c.guarded = false;
    const QString schema = u'"' + database + u'"';
    const QStringList create = queryColumn(
        c.db, QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE").arg(schema),
        {table});
    int unnamed = 0;
    if (!create.isEmpty())
        for (const KeyConstraint& k : keyConstraints(create.front())) {
            if (k.name.isEmpty()) ++unnamed;
            if (sameColumns(k.columns, columns) && !k.name.isEmpty()) return k.name.toUpper();
        }
    const QStringList indexes = queryColumn(
        c.db, QStringLiteral("SELECT name FROM pragma_index_list(?, ?) WHERE \"unique\" AND origin = 'c'"), {table, database});
    for (const QString& index : indexes)
        if (sameColumns(queryColumn(c.db, QStringLiteral("SELECT name FROM pragma_index_info(?, ?)"), {index, database}), columns))
            return index.toUpper();
    return QStringLiteral("SYS_C%1").arg(unnamed + 1, 7, 10, QLatin1Char('0'));
}

// Splits "EMP.EMPNO, EMP.ENAME" into its table and column names.
bool splitColumns(const QString& list, QString& table, QStringList& columns)
{
    for (const QString& item : list.split(QStringLiteral(", "))) {
        const qsizetype dot = item.lastIndexOf(u'.');
        if (dot < 0) return false;
        table = item.left(dot);
        columns << item.mid(dot + 1);
    }
    return !columns.isEmpty();
}

bool expectsExpression(const QString& sqlBefore)
{
    std::vector<Token> t;
    try {
        t = tokenize(sqlBefore);
    } catch (const DbError&) {
        return false;
    }
    if (t.empty()) return true;
    static const QStringList words = {"SELECT", "WHERE", "AND", "OR", "BY", "SET", "ON", "HAVING", "NOT", "WHEN",
                                      "THEN", "ELSE", "IN", "LIKE", "BETWEEN", "VALUES", "RETURN"};
    const Token& last = t.back();
    return last.kind == TokenKind::Op || last.kind == TokenKind::Comma || last.kind == TokenKind::LParen
        || (last.kind == TokenKind::Word && words.contains(last.text));
}

}  // namespace

DbError oracleError(Connection& c, int code, const QString& message, const QByteArray& sql, int offset)
{
    const int primary = code & 0xff;
    if (primary == SQLITE_INTERRUPT) return DbError::ora(1013, QStringLiteral("user requested cancel of current operation"));
    if (c.hidden) return DbError::ora(942, QStringLiteral("table or view does not exist"));
    if (!c.unknownFunction.isEmpty())
        return DbError::ora(904, QStringLiteral("\"%1\": invalid identifier").arg(c.unknownFunction));
    if (primary == SQLITE_TOOBIG)
        return DbError::ora(1489, QStringLiteral("result of string concatenation is too long"));
    if (primary == SQLITE_AUTH || c.denied) return DbError::ora(1031, QStringLiteral("insufficient privileges"));
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return DbError::ora(54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));

    static const QRegularExpression oracle(QStringLiteral("^ORA-(\\d{5}): "));
    if (const auto m = oracle.match(message); m.hasMatch()) {
        QString text = message;
        // a type limit names the column; the table is the statement's target
        text.replace(columnPlaceholder(), QStringLiteral("\"%1\".\"%2\".").arg(c.ownerOf(c.writeDatabase), c.writeTable.toUpper()));
        return DbError(text, m.captured(1).toInt());
    }

    auto match = [&](const char* pattern) {
        return QRegularExpression(QLatin1String(pattern)).match(message);
    };
    auto ownerFor = [&](const QString& table) {
        const bool target = c.writeTable.compare(table, Qt::CaseInsensitive) == 0;
        return target ? c.ownerOf(c.writeDatabase) : c.user;
    };
    auto databaseFor = [&](const QString& table) {
        return c.writeTable.compare(table, Qt::CaseInsensitive) == 0 ? c.writeDatabase : QStringLiteral("main");
    };

    if (primary == SQLITE_CONSTRAINT) {
        QString table;
        QStringList columns;
        if (auto m = match("^UNIQUE constraint failed: (.+)$"); m.hasMatch() && splitColumns(m.captured(1), table, columns))
            return DbError::ora(1, QStringLiteral("unique constraint (%1.%2) violated")
                                       .arg(ownerFor(table), uniqueName(c, databaseFor(table), table, columns)));
        if (auto m = match("^NOT NULL constraint failed: (.+)$"); m.hasMatch() && splitColumns(m.captured(1), table, columns)) {
            const QString path = quotedPath({ownerFor(table), table.toUpper(), columns.front().toUpper()});
            return c.kind == StatementKind::Dml && sql.trimmed().toUpper().startsWith("UPDATE")
                       ? DbError::ora(1407, QStringLiteral("cannot update (%1) to NULL").arg(path))
                       : DbError::ora(1400, QStringLiteral("cannot insert NULL into (%1)").arg(path));
        }
        if (auto m = match("^CHECK constraint failed: (.+)$"); m.hasMatch())
            return DbError::ora(2290, QStringLiteral("check constraint (%1.%2) violated").arg(c.ownerOf(c.writeDatabase), m.captured(1).toUpper()));
    }
    // a view or trigger of one schema over another's tables: each schema is a file of its own
    if (match("cannot reference objects in database ").hasMatch()) return DbError::ora(3001, QStringLiteral("unimplemented feature"));
    if (match("^no such (table|view): ").hasMatch())
        return DbError::ora(942, QStringLiteral("table or view does not exist"));
    if (auto m = match("^(?:no such column|no such function): (.+)$"); m.hasMatch())
        return DbError::ora(904, QStringLiteral("%1: invalid identifier").arg(quotedPath(m.captured(1).toUpper().split(u'.'))));
    if (auto m = match("^table \\S+ has no column named (.+)$"); m.hasMatch())
        return DbError::ora(904, QStringLiteral("%1: invalid identifier").arg(quotedPath({m.captured(1).toUpper()})));
    if (match("^(table|index|view|trigger) .+ already exists$").hasMatch())
        return DbError::ora(955, QStringLiteral("name is already used by an existing object"));
    if (match("^no such index: ").hasMatch()) return DbError::ora(1418, QStringLiteral("specified index does not exist"));
    if (match("^ambiguous column name: ").hasMatch()) return DbError::ora(918, QStringLiteral("column ambiguously defined"));
    if (match("^duplicate column name: ").hasMatch()) return DbError::ora(957, QStringLiteral("duplicate column name"));
    if (match("^wrong number of arguments to function ").hasMatch())
        return DbError::ora(909, QStringLiteral("invalid number of arguments"));
    if (match("^misuse of aggregate").hasMatch()) return DbError::ora(934, QStringLiteral("group function is not allowed here"));
    if (auto m = match("^table \\S+ has (\\d+) columns but (\\d+) values were supplied$"); m.hasMatch())
        return m.captured(1).toInt() < m.captured(2).toInt() ? DbError::ora(913, QStringLiteral("too many values"))
                                                             : DbError::ora(947, QStringLiteral("not enough values"));
    if (match("^\\d+ values for \\d+ columns$").hasMatch()) return DbError::ora(947, QStringLiteral("not enough values"));
    if (match("^unrecognized token: ").hasMatch()) return DbError::ora(911, QStringLiteral("invalid character"));
    if (auto m = match("^table \\S+ has (\\d+) values for (\\d+) columns$"); m.hasMatch())
        return m.captured(1).toInt() > m.captured(2).toInt() ? DbError::ora(913, QStringLiteral("too many values"))
                                                             : DbError::ora(947, QStringLiteral("not enough values"));
    if (match("^sub-select returns \\d+ columns - expected 1$").hasMatch()) return DbError::ora(913, QStringLiteral("too many values"));
    if (match("^SELECTs to the left and right of ").hasMatch())
        return DbError::ora(1789, QStringLiteral("query block has incorrect number of result columns"));
    // The engine's own nesting bounds lie below the dialect's: the same error.
    if (message == u"parser stack overflow" || match("^Expression tree is too large").hasMatch())
        return DbError::ora(1778, QStringLiteral("maximum subquery nesting level exceeded"));
    const bool incomplete = message == u"incomplete input";
    if (incomplete || match("^near \".*\": syntax error$").hasMatch()) {
        const QString before = offset >= 0 && !incomplete ? QString::fromUtf8(sql.left(offset)) : QString::fromUtf8(sql);
        if (expectsExpression(before)) return DbError::ora(936, QStringLiteral("missing expression"));
        return incomplete ? DbError::ora(921, QStringLiteral("unexpected end of SQL command"))
                          : DbError::ora(933, QStringLiteral("SQL command not properly ended"));
    }
    // what has no Oracle counterpart: Oracle's internal error, without the engine's words
    return DbError::ora(600, QStringLiteral("internal error code, arguments: [%1], [], [], [], [], [], [], []").arg(code));
}

}  // namespace sirol::sim
