// MERGE and the multitable INSERT run as steps over temporary tables, in one
// savepoint, so that the statement is done whole or not at all.
#include "sim/statement_forms.h"

#include <atomic>

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/dialect_rules.h"
#include "sim/errors.h"
#include "sim/session.h"

namespace sirol::sim {

using db::BoundParam;
using db::DbError;

namespace {

std::vector<Token> formTokens(const QString& sql)
{
    std::vector<Token> t = tokenize(sql);
    if (!t.empty() && t.back().kind == TokenKind::Semicolon) t.pop_back();
    return t;
}

// Renames the markers :SIROL_B<n>, numbered as SQLite numbers the markers of
// one statement: in order, a name used again keeping its number.
void renameMarkers(std::vector<Token>& t)
{
    QHash<QString, int> named;
    int next = 0;
    for (Token& k : t) {
        if (k.kind != TokenKind::Bind && k.kind != TokenKind::Param) continue;
        int n = next;
        if (k.kind == TokenKind::Bind) {
            const auto it = named.constFind(k.text.toUpper());
            if (it != named.cend()) n = *it;
            else named.insert(k.text.toUpper(), next);
        }
        if (n == next) ++next;
        k.kind = TokenKind::Bind;
        k.text = QLatin1String(kPartBind) + QString::number(n);
        k.original = k.text;
    }
}

void exec(Connection& c, const QString& sql)
{
    const Unguarded unguarded(c);
    const QByteArray text = sql.toUtf8();
    char* err = nullptr;
    const int rc = sqlite3_exec(c.db, text.constData(), nullptr, nullptr, &err);
    if (rc == SQLITE_OK) return;
    const QString message = QString::fromUtf8(err ? err : sqlite3_errmsg(c.db));
    sqlite3_free(err);
    throw oracleError(c, rc, message, text, -1);
}

bool returnsRow(Connection& c, const QString& sql)
{
    const Unguarded unguarded(c);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(c.db, text.constData(), static_cast<int>(text.size()), &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    const QString message = QString::fromUtf8(sqlite3_errmsg(c.db));
    sqlite3_finalize(st);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) throw oracleError(c, rc, message, text, -1);
    return false;
}

// The temporary tables of earlier statements that a cursor still reading
// kept from being dropped then.
void dropLeftovers(Connection& c)
{
    const Unguarded unguarded(c);
    QStringList names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db, "SELECT name FROM temp.sqlite_master WHERE type = 'table' AND name LIKE 'SIROL$%'", -1, &st, nullptr)
        == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString& name : std::as_const(names))
        sqlite3_exec(c.db, QStringLiteral("DROP TABLE temp.%1").arg(quotedName(name)).toUtf8().constData(), nullptr, nullptr, nullptr);
}

}  // namespace

QString tokensText(const std::vector<Token>& t, size_t a, size_t b)
{
    QString out;
    for (size_t i = a; i < b && i < t.size(); ++i) {
        if (!out.isEmpty() && t[i].spaceBefore) out += u' ';
        out += t[i].original;
    }
    return out;
}

bool isStatementForm(const QString& sql)
{
    // Read without tokenizing: every INSERT passes here.
    static const QRegularExpression head(QStringLiteral("^(\\s|/\\*.*?\\*/|--[^\\n]*\\n)*(MERGE\\b|INSERT(\\s|/\\*.*?\\*/|--[^\\n]*\\n)*(ALL|FIRST)\\b)"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return head.match(sql).hasMatch();
}

std::vector<FormStep> formSteps(const QString& sql, const Context& context)
{
    std::vector<Token> t = formTokens(sql);
    for (const Token& k : t)
        if (k.kind == TokenKind::Semicolon) throw DbError::ora(911, QStringLiteral("invalid character"));
    renameMarkers(t);
    return isWordToken(t[0], "MERGE") ? mergeSteps(t, context) : multiInsertSteps(t, context);
}

std::vector<BoundParam> partParams(const QString& sqliteText, const std::vector<BoundParam>& params)
{
    static const QRegularExpression marker(QStringLiteral(":SIROL_B(\\d+)\\b"));
    std::vector<BoundParam> out;
    QSet<int> seen;
    for (auto it = marker.globalMatch(sqliteText); it.hasNext();) {
        const int n = it.next().captured(1).toInt();
        if (seen.contains(n)) continue;
        seen.insert(n);
        if (n >= static_cast<int>(params.size())) throw DbError::ora(1008, QStringLiteral("not all variables bound"));
        out.push_back(params[static_cast<size_t>(n)]);
    }
    return out;
}

long long runStatementForm(SimSession& session, const QString& sql, std::vector<BoundParam>& params, int timeoutSeconds)
{
    Connection& c = session.simConnection();
    std::vector<FormStep> steps = formSteps(sql, c.context());
    dropLeftovers(c);
    // Names of this run's own: a table an open cursor kept from going stays till later.
    static std::atomic<unsigned> runs{0};
    const QString run = QString::number(++runs);
    QStringList tables;
    for (const FormStep& s : steps)
        if (s.kind == FormStep::Kind::Fill) tables << s.table;
    for (FormStep& s : steps)
        for (const QString& table : std::as_const(tables)) {
            s.sql.replace(table, table + run);
            if (s.table == table) s.table += run;
        }
    auto dropTables = [&] {
        const Unguarded unguarded(c);
        for (const QString& table : std::as_const(tables))
            sqlite3_exec(c.db, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quotedName(table + run)).toUtf8().constData(), nullptr,
                         nullptr, nullptr);
    };
    exec(c, QStringLiteral("SAVEPOINT sirol_form"));
    long long changed = 0;
    try {
        for (const FormStep& s : steps) {
            switch (s.kind) {
            case FormStep::Kind::Fill: session.runPart(s.sql, params, timeoutSeconds, s.table); break;
            case FormStep::Kind::Change: {
                const long long rows = session.runPart(s.sql, params, timeoutSeconds);
                if (s.counted) changed += rows;
                break;
            }
            case FormStep::Kind::Internal: exec(c, s.sql); break;
            case FormStep::Kind::NoRow:
                if (returnsRow(c, s.sql)) throw DbError::ora(s.errorCode, s.errorText);
                break;
            }
        }
    } catch (...) {
        const Unguarded unguarded(c);
        sqlite3_exec(c.db, "ROLLBACK TO sirol_form; RELEASE sirol_form", nullptr, nullptr, nullptr);
        dropTables();
        throw;
    }
    dropTables();
    exec(c, QStringLiteral("RELEASE sirol_form"));
    return changed;
}

}  // namespace sirol::sim
