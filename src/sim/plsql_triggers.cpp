// Row triggers as SQLite triggers: a body of :NEW assignments, IF,
// RAISE_APPLICATION_ERROR and DML becomes one SQLite trigger per event.
#include "sim/plsql_triggers.h"

#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/catalog.h"
#include "sim/dialect_emit.h"
#include "sim/dialect_rules.h"
#include "sim/object_statements.h"
#include "sim/plsql.h"
#include "sim/plsql_cursor.h"
#include "sim/session.h"

namespace sirol::sim {

using db::DbError;

namespace {

QString sqliteTriggerName(const QString& owner, const QString& name, const QString& event)
{
    return quotedName(QStringLiteral("ORA$%1$%2$%3").arg(owner, name, event));
}

class TriggerCompiler : PlsqlCursor {
public:
    TriggerCompiler(Connection& c, const QString& source, const QString& event, bool before, const QString& table)
        : PlsqlCursor(source), c_(c), event_(event), before_(before), table_(table)
    {
    }

    // The SQLite statements of the trigger body for this event.
    QStringList compile(size_t bodyStart, const QString& when)
    {
        i_ = bodyStart;
        if (word("DECLARE")) restriction(QStringLiteral("DECLARE in a trigger"));
        expectWord("BEGIN");
        statements(when.isEmpty() ? QString() : expression(when));
        expectWord("END");
        QStringList out;
        if (!assigned_.isEmpty()) {
            QStringList sets;
            for (const QString& column : assignedOrder_) sets << QStringLiteral("%1 = %2").arg(quotedName(column), assigned_.value(column));
            out << QStringLiteral("UPDATE %1 SET %2 WHERE rowid = NEW.rowid").arg(quotedName(table_), sets.join(QStringLiteral(", ")));
        }
        out += body_;
        return out;
    }

    bool assigns() const { return !assigned_.isEmpty(); }

private:
    void expectWord(const char* w)
    {
        if (!word(w)) unexpected(QString::fromLatin1(w).toLower());
        ++i_;
    }
    void semicolon()
    {
        if (!is(TokenKind::Semicolon)) unexpected(QStringLiteral(";"));
        ++i_;
    }

    // Source text up to a top-level ";" or stop word.
    QString textUntil(const char* stop)
    {
        const int start = offsetHere();
        int depth = 0;
        while (i_ < t_.size()) {
            if (depth == 0 && (is(TokenKind::Semicolon) || (stop && word(stop)))) break;
            if (is(TokenKind::LParen)) ++depth;
            if (is(TokenKind::RParen)) --depth;
            ++i_;
        }
        if (i_ >= t_.size()) unexpected(QStringLiteral(";"));
        return sql_.mid(start, offsetHere() - start).trimmed();
    }

    // :NEW and :OLD as the row SQLite gives the trigger, INSERTING and the
    // like as what they are for this event.
    QString rowNames(QString text) const
    {
        static const QRegularExpression ref(QStringLiteral(":?\\b(NEW|OLD)\\s*\\.\\s*(\"[^\"]+\"|\\w+)"), QRegularExpression::CaseInsensitiveOption);
        QString out;
        qsizetype copied = 0;
        for (auto it = ref.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const QString which = m.captured(1).toUpper();
            const bool absent = (which == u"OLD" && event_ == u"INSERT") || (which == u"NEW" && event_ == u"DELETE");
            out += text.mid(copied, m.capturedStart() - copied) + (absent ? QStringLiteral("NULL") : which + u'.' + m.captured(2).toUpper());
            copied = m.capturedEnd();
        }
        out += text.mid(copied);
        for (const char* w : {"INSERTING", "UPDATING", "DELETING"}) {
            const bool yes = event_ == QLatin1String(w).left(6);
            out.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(w)), QRegularExpression::CaseInsensitiveOption),
                        yes ? QStringLiteral("(1 = 1)") : QStringLiteral("(1 = 0)"));
        }
        return out;
    }

    // An Oracle expression as SQLite text, :NEW values as assigned so far.
    QString expression(const QString& oracle) const
    {
        QString sql = emitLevel(nest(localRewrites(tokenize(rowNames(oracle)), Context(c_.user))), Context(c_.user)).trimmed();
        for (const QString& column : assignedOrder_) {
            const QRegularExpression ref(QStringLiteral("\\bNEW\\.(\"?)%1\\1(?![\\w$#])").arg(QRegularExpression::escape(column)));
            sql.replace(ref, u'(' + assigned_.value(column) + u')');
        }
        return sql;
    }

    // Whether a condition is known now, or nothing when it depends on the row.
    std::optional<bool> known(const QString& condition) const
    {
        if (condition.isEmpty()) return true;
        static const QSet<QString> constant = {"IFNULL", "NOT", "AND", "OR", "(", ")", "=", "0", "1", ","};
        for (const Token& k : tokenize(condition))
            if (!constant.contains(k.text)) return std::nullopt;
        const auto rows = c_.catalog->query(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END").arg(condition));
        return !rows.empty() && rows.front().value(0) == u"1";
    }

    static QString both(const QString& a, const QString& b)
    {
        if (a.isEmpty()) return b;
        if (b.isEmpty()) return a;
        return QStringLiteral("(%1) AND (%2)").arg(a, b);
    }

    void statements(const QString& condition)
    {
        while (i_ < t_.size() && !word("END") && !word("ELSIF") && !word("ELSE")) statement(condition);
    }

    void statement(const QString& condition)
    {
        if (word("NULL")) {
            ++i_;
        } else if (word("IF")) {
            ++i_;
            QString rest = condition;  // no earlier branch taken
            for (;;) {
                const QString test = QStringLiteral("IFNULL(%1, 0)").arg(expression(textUntil("THEN")));
                expectWord("THEN");
                statements(both(rest, test));
                rest = both(rest, QStringLiteral("NOT %1").arg(test));
                if (word("ELSIF")) { ++i_; continue; }
                break;
            }
            if (word("ELSE")) {
                ++i_;
                statements(rest);
            }
            expectWord("END");
            expectWord("IF");
        } else if (is(TokenKind::Bind) && t_[i_].text.compare(QStringLiteral(":NEW"), Qt::CaseInsensitive) == 0) {
            ++i_;
            if (!is(TokenKind::Dot)) unexpected(QStringLiteral("."));
            ++i_;
            if (!(is(TokenKind::Word) || is(TokenKind::Quoted))) unexpected(QStringLiteral("<an identifier>"));
            const QString column = unquoted(t_[i_++]).toUpper();
            if (!(i_ < t_.size() && t_[i_].text == u":=")) unexpected(QStringLiteral(":="));
            ++i_;
            if (!before_) throw DbError::ora(4084, QStringLiteral("cannot change NEW values for this trigger type"));
            const QString value = expression(textUntil(nullptr));
            if (event_ != u"DELETE") {
                const QString current = assigned_.value(column, QStringLiteral("NEW.") + quotedName(column));
                assigned_.insert(column, condition.isEmpty() ? value : QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END").arg(condition, value, current));
                if (!assignedOrder_.contains(column)) assignedOrder_ << column;
            }
        } else if (word("RAISE_APPLICATION_ERROR")) {
            ++i_;
            const QString args = textUntil(nullptr);
            body_ << QStringLiteral("SELECT ORA_RAISE%1%2").arg(expression(args), condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition);
        } else if (word("INSERT") || word("UPDATE") || word("DELETE")) {
            const QString dml = rowNames(textUntil(nullptr));
            const std::optional<bool> runs = known(condition);
            if (!runs) restriction(QStringLiteral("DML under a condition on the row"));
            if (*runs) {
                QString sql = translate(dml, Context(c_.user)).sql;
                for (const QString& column : assignedOrder_)
                    sql.replace(QRegularExpression(QStringLiteral("\\bNEW\\.(\"?)%1\\1(?![\\w$#])").arg(QRegularExpression::escape(column))),
                                u'(' + assigned_.value(column) + u')');
                body_ << sql;
            }
        } else if (word("DBMS_OUTPUT")) {
            textUntil(nullptr);
        } else {
            restriction(i_ < t_.size() ? t_[i_].original : QStringLiteral("end-of-file"));
        }
        semicolon();
    }

    Connection& c_;
    QString event_;
    bool before_;
    QString table_;
    QHash<QString, QString> assigned_;
    QStringList assignedOrder_, body_;
};

}  // namespace

QStringList dropTriggerCode(Connection& c, const QString& owner, const QString& name)
{
    QStringList out;
    if (!c.catalog) return out;
    for (const QStringList& row : c.catalog->query(QStringLiteral("SELECT TABLE_OWNER FROM SYS.TRIGGERS WHERE OWNER = ? AND TRIGGER_NAME = ?"),
                                                   {owner, name})) {
        const QString database = c.databaseOf(row.value(0));
        if (database.isEmpty()) continue;
        for (const char* event : {"INSERT", "UPDATE", "DELETE"})
            out << QStringLiteral("DROP TRIGGER IF EXISTS %1.%2").arg(quotedName(database), sqliteTriggerName(owner, name, QLatin1String(event)));
    }
    return out;
}

QStringList triggerCode(Connection& c, const CatalogStatement& st, const QString& owner, const QString& tableOwner)
{
    const QString table = st.options.value(QStringLiteral("TABLE"));
    const QString timing = st.options.value(QStringLiteral("TIMING"));
    const bool row = st.options.value(QStringLiteral("LEVEL")) == u"ROW";
    const std::vector<Token> t = tokenize(st.source);
    // the body starts at the first DECLARE or BEGIN; WHEN (condition) may come before it
    size_t body = 0;
    QString when;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == TokenKind::Word && (t[i].text == u"DECLARE" || t[i].text == u"BEGIN")) {
            body = i;
            break;
        }
        if (t[i].kind == TokenKind::Word && t[i].text == u"WHEN" && i + 1 < t.size() && t[i + 1].kind == TokenKind::LParen) {
            int depth = 0;
            size_t k = i + 1;
            for (; k < t.size(); ++k) {
                if (t[k].kind == TokenKind::LParen) ++depth;
                if (t[k].kind == TokenKind::RParen && --depth == 0) break;
            }
            if (k < t.size()) when = st.source.mid(t[i + 1].offset, t[k].offset + 1 - t[i + 1].offset);
        }
    }
    if (body == 0) throw compileError(1, 1, QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\" when expecting one of the following:\n\n   begin declare"));
    const QString database = c.databaseOf(tableOwner);
    // UPDATE OF columns: the trigger fires only when one of them is set
    QStringList updateOf;
    for (size_t i = 0; i + 2 < t.size() && i < body; ++i) {
        if (!(t[i].kind == TokenKind::Word && t[i].text == u"UPDATE" && t[i + 1].kind == TokenKind::Word && t[i + 1].text == u"OF")) continue;
        for (size_t k = i + 2; k < body; ++k) {
            if (t[k].kind == TokenKind::Word && (t[k].text == u"ON" || t[k].text == u"OR")) break;
            if (t[k].kind == TokenKind::Word || t[k].kind == TokenKind::Quoted) updateOf << quotedName(unquoted(t[k]));
        }
        break;
    }
    QStringList out;
    for (const QString& event : st.options.value(QStringLiteral("EVENT")).split(QStringLiteral(" OR "), Qt::SkipEmptyParts)) {
        TriggerCompiler compiler(c, st.source, event, timing == u"BEFORE", table);
        const QStringList statements = compiler.compile(body, when);
        if (statements.isEmpty()) continue;
        if (timing == u"INSTEAD OF") throw DbError::ora(3001, QStringLiteral("unimplemented feature"));
        // SQLite fires per row only: a statement trigger with work to do is not one it can keep
        if (!row) throw compileError(1, 1, QStringLiteral("PLS-00999: implementation restriction (may be temporary) statement trigger with a body"));
        const bool after = timing == u"AFTER" || compiler.assigns();  // :NEW assignments are written once the row stands
        const QString fires = event == u"UPDATE" && !updateOf.isEmpty() ? QStringLiteral("UPDATE OF ") + updateOf.join(QStringLiteral(", ")) : event;
        out << QStringLiteral("CREATE TRIGGER %1.%2 %3 %4 ON %5 FOR EACH ROW BEGIN %6; END")
                   .arg(quotedName(database), sqliteTriggerName(owner, st.name, event), after ? QStringLiteral("AFTER") : QStringLiteral("BEFORE"),
                        fires, quotedName(table), statements.join(QStringLiteral("; ")));
    }
    return out;
}

void restoreTriggerCode(Connection& c)
{
    if (!c.catalog) return;
    installTriggerStatus(c);
    // a disabled trigger stays without its code
    const auto rows = c.catalog->query(QStringLiteral("SELECT TRIGGER_NAME, TABLE_OWNER, SOURCE FROM SYS.TRIGGERS t WHERE OWNER = ? AND NOT EXISTS "
                                                      "(SELECT 1 FROM SYS.TRIGGER_STATUS d WHERE d.OWNER = t.OWNER AND d.TRIGGER_NAME = t.TRIGGER_NAME)"),
                                       {c.user});
    for (const QStringList& row : rows) {
        try {
            const Translation tr = translate(row.value(2), Context(c.user));
            if (tr.kind != StatementKind::Catalog) continue;
            const QStringList code = triggerCode(c, tr.catalog, c.user, row.value(1));
            const QString database = c.databaseOf(row.value(1));
            bool present = false;
            for (const char* event : {"INSERT", "UPDATE", "DELETE"})
                present = present || !c.catalog->query(QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'trigger' AND name = ?")
                                                           .arg(quotedName(database)),
                                                       {QStringLiteral("ORA$%1$%2$%3").arg(c.user, row.value(0), QLatin1String(event))})
                                         .empty();
            if (present) continue;
            const Unguarded unguarded(c);
            for (const QString& sql : code) sqlite3_exec(c.db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        } catch (const DbError&) {
            // kept as it was stored: a body this instance cannot run stays without effect
        }
    }
}

}  // namespace sirol::sim
