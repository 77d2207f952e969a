// NEXTVAL and CURRVAL: sequences moved in their own transaction.
#include "sim/functions_sequences.h"

#include <QFile>

#include <sqlite3.h>

#include "sim/session.h"

namespace sirol::sim {

namespace {

QString text(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void fail(sqlite3_context* ctx, const QString& message)
{
    const QByteArray m = message.toUtf8();
    sqlite3_result_error(ctx, m.constData(), static_cast<int>(m.size()));
}

long double numberOf(const QString& s) { return s.trimmed().toDouble(); }

// seq.NEXTVAL: sequences move in their own transaction, as in Oracle, so a
// rollback does not give numbers back and other sessions never wait.
void fnNextval(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* c = static_cast<Connection*>(sqlite3_user_data(ctx));
    const QString owner = text(argv[0]), name = text(argv[1]);
    if (owner != c->user && !c->rights.may(owner, name, QStringLiteral("SELECT")))
        return fail(ctx, QStringLiteral("ORA-02289: sequence does not exist"));
    if (!c->autonomous) {
        if (sqlite3_open_v2(QFile::encodeName(c->dictionaryFile).constData(), &c->autonomous, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return fail(ctx, QStringLiteral("ORA-01034: ORACLE not available"));
        sqlite3_busy_timeout(c->autonomous, 5000);
    }
    sqlite3* d = c->autonomous;
    sqlite3_exec(d, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d, "SELECT LAST_NUMBER, INCREMENT_BY, MIN_VALUE, MAX_VALUE, CYCLE_FLAG FROM SEQUENCES "
                          "WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?", -1, &st, nullptr);
    const QByteArray o = owner.toUtf8(), n = name.toUtf8();
    sqlite3_bind_text(st, 1, o.constData(), static_cast<int>(o.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_ROW) {
        sqlite3_finalize(st);
        sqlite3_exec(d, "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(ctx, QStringLiteral("ORA-02289: sequence does not exist"));
    }
    auto col = [&](int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
    const long long value = sqlite3_column_int64(st, 0), step = sqlite3_column_int64(st, 1);
    const long double minValue = numberOf(col(2)), maxValue = numberOf(col(3));
    const bool cycle = col(4) == u"Y";
    sqlite3_finalize(st);
    if ((step > 0 && value > maxValue) || (step < 0 && value < minValue)) {
        sqlite3_exec(d, "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(ctx, QStringLiteral("ORA-08004: sequence %1.NEXTVAL %2 and cannot be instantiated")
                             .arg(name, step > 0 ? QStringLiteral("exceeds MAXVALUE") : QStringLiteral("goes below MINVALUE")));
    }
    long long next = value + step;
    if (cycle && ((step > 0 && next > maxValue) || (step < 0 && next < minValue)))
        next = static_cast<long long>(step > 0 ? minValue : maxValue);
    sqlite3_prepare_v2(d, "UPDATE SEQUENCES SET LAST_NUMBER = ? WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, next);
    sqlite3_bind_text(st, 2, o.constData(), static_cast<int>(o.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE || sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(d, "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(ctx, QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"));
    }
    c->currval[owner + u'.' + name] = QString::number(value);
    sqlite3_result_int64(ctx, value);
}

void fnCurrval(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* c = static_cast<Connection*>(sqlite3_user_data(ctx));
    const QString owner = text(argv[0]), name = text(argv[1]);
    const auto it = c->currval.find(owner + u'.' + name);
    if (it == c->currval.end())
        return fail(ctx, QStringLiteral("ORA-08002: sequence %1.CURRVAL is not yet defined in this session").arg(name));
    sqlite3_result_int64(ctx, it->second.toLongLong());
}

}  // namespace

void registerSequenceFunctions(Connection& c)
{
    for (const char* name : {"ORA_NEXTVAL", "ORA_CURRVAL"})
        sqlite3_create_function_v2(c.db, name, 2, SQLITE_UTF8, &c, name[4] == 'N' ? fnNextval : fnCurrval, nullptr, nullptr, nullptr);
}

}  // namespace sirol::sim
