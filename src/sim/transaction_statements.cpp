// SAVEPOINT, ROLLBACK TO SAVEPOINT, SET TRANSACTION and LOCK TABLE: the
// statements about the session's transaction. Outside a begun transaction a
// statement commits as it ends, so a savepoint made there is gone at once
// and a lock is held for no longer than the statement.
#include <QSet>

#include "common/db/error.h"
#include "sim/dialect.h"
#include "sim/dialect_rules.h"
#include "sim/session.h"

namespace sirol::sim {

using db::DbError;

namespace {

QByteArray savepointName(const QString& name) { return quotedName(QStringLiteral("ora_sp_") + name).toUtf8(); }

DbError notEnded() { return DbError::ora(933, QStringLiteral("SQL command not properly ended")); }

// SET TRANSACTION's one clause; ORA-00905 when it is none of Oracle's.
void checkSetTransaction(const std::vector<Token>& t)
{
    const DbError missing = DbError::ora(905, QStringLiteral("missing keyword"));
    size_t i = 2;
    if (isWordAt(t, i, "READ") && (isWordAt(t, i + 1, "ONLY") || isWordAt(t, i + 1, "WRITE"))) i += 2;
    else if (isWordAt(t, i, "ISOLATION") && isWordAt(t, i + 1, "LEVEL")) {
        if (isWordAt(t, i + 2, "SERIALIZABLE")) i += 3;
        else if (isWordAt(t, i + 2, "READ") && isWordAt(t, i + 3, "COMMITTED")) i += 4;
        else throw missing;
    } else if (isWordAt(t, i, "USE") && isWordAt(t, i + 1, "ROLLBACK") && isWordAt(t, i + 2, "SEGMENT") && isNameAt(t, i + 3)) i += 4;
    else if (isWordAt(t, i, "NAME") && i + 1 < t.size() && t[i + 1].kind == TokenKind::String) {
        i += 2;
    } else {
        throw missing;
    }
    if (isWordAt(t, i, "NAME") && i + 1 < t.size() && t[i + 1].kind == TokenKind::String) i += 2;
    if (i != t.size()) throw notEnded();
}

}  // namespace

bool SimSession::transactionStatement(const QString& sql)
{
    const QStringView head = QStringView(sql).trimmed();
    if (!head.startsWith(u"SAVEPOINT", Qt::CaseInsensitive) && !head.startsWith(u"ROLLBACK", Qt::CaseInsensitive)
        && !head.startsWith(u"SET", Qt::CaseInsensitive) && !head.startsWith(u"LOCK", Qt::CaseInsensitive))
        return false;
    std::vector<Token> t = tokenize(sql);
    if (!t.empty() && t.back().kind == TokenKind::Semicolon) t.pop_back();
    syncTransaction();
    const bool current = inTransaction_ && savepointsOf_ == transactions_;
    if (!current) savepoints_.clear();

    if (isWordAt(t, 0, "SAVEPOINT")) {
        if (!isNameAt(t, 1)) throw DbError::ora(901, QStringLiteral("missing savepoint name"));
        if (t.size() > 2) throw notEnded();
        const QString name = unquoted(t[1]);
        if (!inTransaction_) return true;  // committed with the statement
        plain(("SAVEPOINT " + savepointName(name)).constData());
        savepoints_.removeAll(name);
        savepoints_ << name;
        savepointsOf_ = transactions_;
        return true;
    }
    if (isWordAt(t, 0, "ROLLBACK")) {
        size_t i = 1;
        if (isWordAt(t, i, "WORK")) ++i;
        if (!isWordAt(t, i, "TO")) return false;  // a plain ROLLBACK
        ++i;
        if (isWordAt(t, i, "SAVEPOINT")) ++i;
        if (!isNameAt(t, i)) throw DbError::ora(901, QStringLiteral("missing savepoint name"));
        if (i + 1 != t.size()) throw notEnded();
        const QString name = unquoted(t[i]);
        if (!current || !savepoints_.contains(name))
            throw DbError::ora(1086, QStringLiteral("savepoint '%1' never established in this session or is invalid").arg(name));
        plain(("ROLLBACK TO " + savepointName(name)).constData());
        // the savepoint stays; the later ones go
        savepoints_.erase(savepoints_.begin() + savepoints_.indexOf(name) + 1, savepoints_.end());
        return true;
    }
    if (isWordAt(t, 0, "SET") && isWordAt(t, 1, "TRANSACTION")) {
        checkSetTransaction(t);
        return true;
    }
    if (isWordAt(t, 0, "LOCK") && isWordAt(t, 1, "TABLE")) {
        // LOCK TABLE [schema.]table [, ...] IN mode MODE [NOWAIT | WAIT n]
        QStringList tables;
        size_t i = 2;
        for (;;) {
            if (!isNameAt(t, i)) throw DbError::ora(903, QStringLiteral("invalid table name"));
            // as written: a word or a quoted name, each a name alone
            QString table = t[i].text;
            ++i;
            if (i + 1 < t.size() && t[i].kind == TokenKind::Dot && isNameAt(t, i + 1)) {
                table += u'.' + t[i + 1].text;
                i += 2;
            }
            tables << table;
            if (i < t.size() && t[i].kind == TokenKind::Comma) {
                ++i;
                continue;
            }
            break;
        }
        if (!isWordAt(t, i, "IN")) throw DbError::ora(969, QStringLiteral("missing ON keyword"));
        ++i;
        static const QSet<QString> modes = {"ROW SHARE", "ROW EXCLUSIVE", "SHARE UPDATE", "SHARE", "SHARE ROW EXCLUSIVE", "EXCLUSIVE"};
        QStringList mode;
        while (i < t.size() && t[i].kind == TokenKind::Word && t[i].text != u"MODE") mode << t[i++].text;
        if (!modes.contains(mode.join(u' ')) || !isWordAt(t, i, "MODE")) throw DbError::ora(905, QStringLiteral("missing keyword"));
        ++i;
        if (isWordAt(t, i, "NOWAIT")) ++i;
        else if (isWordAt(t, i, "WAIT") && i + 1 < t.size() && t[i + 1].kind == TokenKind::Number) i += 2;
        if (i != t.size()) throw notEnded();
        // the tables must be there and reachable, as for a query of them
        for (const QString& table : tables) {
            std::vector<db::BoundParam> none;
            execute(QStringLiteral("SELECT NULL FROM %1 WHERE 1 = 0").arg(table), none, db::ExecOptions{});
        }
        return true;
    }
    return false;
}

}  // namespace sirol::sim
