#include "sim/session.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/dictionary.h"
#include "sim/errors.h"
#include "sim/functions.h"
#include "sim/instance.h"

namespace sirol::sim {

using db::BoundParam;
using db::DbError;
using db::ExecResult;
using db::Value;

QString Connection::ownerOf(const QString& database) const
{
    return database.isEmpty() || database.compare(QStringLiteral("main"), Qt::CaseInsensitive) == 0 ? user : database.toUpper();
}

Connection::~Connection() { sqlite3_close_v2(db); }

namespace {

int progress(void* p)
{
    const auto* c = static_cast<const Connection*>(p);
    return c->deadline && std::chrono::steady_clock::now() > *c->deadline ? 1 : 0;
}

// Keeps user statements inside the login's rights: unqualified names stay
// in the login's schema (SQLite would look through every attached one), no
// writes to the dictionary or (without DBA) to other schemas, no temporary
// objects that could hide the dictionary views, no attaching of files.
int authorize(void* p, int action, const char* a3, const char* a4, const char* dbName, const char* inner)
{
    auto* c = static_cast<Connection*>(p);
    if (!c->guarded) return SQLITE_OK;
    auto text = [](const char* s) { return QString::fromUtf8(s ? s : ""); };
    auto deny = [c] {
        c->denied = true;
        return SQLITE_DENY;
    };
    QString database = text(dbName);
    QString table;
    bool write = true;
    switch (action) {
    case SQLITE_ATTACH: case SQLITE_DETACH:
    case SQLITE_CREATE_TEMP_INDEX: case SQLITE_CREATE_TEMP_TABLE: case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW: case SQLITE_DROP_TEMP_INDEX: case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER: case SQLITE_DROP_TEMP_VIEW: case SQLITE_CREATE_VTABLE: case SQLITE_DROP_VTABLE:
        return deny();
    case SQLITE_READ:
        write = false;
        break;
    case SQLITE_INSERT: case SQLITE_UPDATE: case SQLITE_DELETE:
        table = text(a3);
        break;
    case SQLITE_ALTER_TABLE:
        database = text(a3);
        table = text(a4);
        break;
    case SQLITE_CREATE_INDEX: case SQLITE_CREATE_TABLE: case SQLITE_CREATE_TRIGGER: case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX: case SQLITE_DROP_TABLE: case SQLITE_DROP_TRIGGER: case SQLITE_DROP_VIEW:
    case SQLITE_REINDEX: case SQLITE_ANALYZE:
        break;
    default:
        return SQLITE_OK;
    }
    const bool own = database.isEmpty() || database == u"main" || database == u"temp";
    if (!inner && !own && !c->qualifiers.contains(database.toUpper())) {
        c->hidden = true;
        return SQLITE_DENY;
    }
    if (!write) return SQLITE_OK;
    if (database == u"temp" || database.compare(QStringLiteral("SYS"), Qt::CaseInsensitive) == 0) return deny();
    if (!c->dba && !database.isEmpty() && database != u"main") return deny();
    if (!table.isEmpty() && !table.startsWith(QStringLiteral("sqlite_")) && c->writeTable.isEmpty()) {
        c->writeDatabase = database;
        c->writeTable = table;
    }
    return SQLITE_OK;
}

bool isDateType(const char* declared)
{
    if (!declared) return false;
    const QByteArray d = QByteArray(declared).trimmed().toUpper();
    return d.startsWith("DATE") || d.startsWith("TIMESTAMP");
}

Value dateOrText(const QString& s, bool dateColumn, bool expression)
{
    static const QRegularExpression dateForm(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2})?$"));
    if (dateColumn || expression) {
        if (dateForm.match(s).hasMatch()) {
            const QDateTime dt = s.size() == 10 ? QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0))
                                                : QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (dt.isValid()) return Value::date(dt);
        }
    }
    return Value::text(s);
}

// Streams rows: each fetch() is one sqlite3_step.
class SimCursor final : public db::DriverCursor {
public:
    SimCursor(std::shared_ptr<Connection> conn, sqlite3_stmt* st, bool hasRow)
        : conn_(std::move(conn)), st_(st), pending_(hasRow), done_(!hasRow)
    {
        const int n = sqlite3_column_count(st_);
        for (int i = 0; i < n; ++i) {
            const char* declared = sqlite3_column_decltype(st_, i);
            dateColumn_.push_back(isDateType(declared));
            expression_.push_back(declared == nullptr);
            names_.push_back(QString::fromUtf8(sqlite3_column_name(st_, i)));
        }
        if (done_) sqlite3_reset(st_);
    }
    ~SimCursor() override { sqlite3_finalize(st_); }

    int columnCount() const override { return static_cast<int>(names_.size()); }
    QString columnName(int index) const override
    {
        return index >= 0 && index < columnCount() ? names_[static_cast<size_t>(index)] : QString();
    }

    bool fetch() override
    {
        if (done_) return false;
        if (pending_) {
            pending_ = false;
            onRow_ = true;
            return true;
        }
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return onRow_ = true;
        onRow_ = false;
        done_ = true;
        if (rc == SQLITE_DONE) {
            sqlite3_reset(st_);  // ends the read, so later commits of others are seen
            return false;
        }
        const QString message = QString::fromUtf8(sqlite3_errmsg(conn_->db));
        sqlite3_reset(st_);
        throw oracleError(*conn_, rc, message, QByteArray(sqlite3_sql(st_)), -1);
    }

    Value value(int index) const override
    {
        if (!onRow_ || index < 0 || index >= columnCount()) return {};
        const auto i = static_cast<size_t>(index);
        switch (sqlite3_column_type(st_, index)) {
        case SQLITE_INTEGER: return Value::number(QString::number(sqlite3_column_int64(st_, index)));
        case SQLITE_FLOAT: return Value::number(formatNumber(sqlite3_column_double(st_, index)));
        case SQLITE_TEXT: {
            const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st_, index)),
                                                sqlite3_column_bytes(st_, index));
            if (s.isEmpty()) return {};  // Oracle has no empty strings
            return dateOrText(s, dateColumn_[i], expression_[i]);
        }
        case SQLITE_BLOB: {
            const QByteArray b(static_cast<const char*>(sqlite3_column_blob(st_, index)), sqlite3_column_bytes(st_, index));
            return b.isEmpty() ? Value() : Value::text(QString::fromLatin1(b.toHex().toUpper()));
        }
        default: return {};
        }
    }

private:
    std::shared_ptr<Connection> conn_;
    sqlite3_stmt* st_;
    bool pending_;
    bool done_;
    bool onRow_ = false;
    std::vector<bool> dateColumn_, expression_;
    std::vector<QString> names_;
};

void bindText(sqlite3_stmt* st, int index, const QString& s)
{
    if (s.isEmpty()) {
        sqlite3_bind_null(st, index);  // Oracle: '' is NULL
        return;
    }
    const QByteArray utf8 = s.toUtf8();
    sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

QString dateText(const Value& v)
{
    return v.kind() == Value::Kind::Date ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : v.toString();
}

void bind(sqlite3_stmt* st, int index, const BoundParam& p)
{
    const Value& v = p.value;
    if (v.isNull() || p.direction == db::ParamDirection::Output || p.direction == db::ParamDirection::ReturnValue) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (p.type) {
    case db::ParamType::Integer:
        sqlite3_bind_int64(st, index, v.toLongLong());
        return;
    case db::ParamType::Number: {
        const QString s = (v.kind() == Value::Kind::Number ? v.exact() : v.toString()).trimmed();
        bool ok = false;
        if (const long long n = s.toLongLong(&ok); ok) {
            sqlite3_bind_int64(st, index, n);
        } else if (const double d = s.toDouble(&ok); ok) {
            sqlite3_bind_double(st, index, d);
        } else {
            bindText(st, index, s);
        }
        return;
    }
    case db::ParamType::Date:
    case db::ParamType::String:
        bindText(st, index, dateText(v));
        return;
    }
}

}  // namespace

SimSession::SimSession(const Instance& instance, const SeedUser& user) : conn_(std::make_shared<Connection>())
{
    Connection& c = *conn_;
    c.user = user.name;
    c.dba = user.dba;
    if (sqlite3_open_v2(QFile::encodeName(instance.schemaFile(user.name)).constData(), &c.db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK)
        throw DbError(QStringLiteral("ORA-01034: ORACLE not available\n%1").arg(QString::fromUtf8(sqlite3_errmsg(c.db))), 1034);
    sqlite3_extended_result_codes(c.db, 1);
    sqlite3_busy_timeout(c.db, 5000);

    std::vector<SchemaRef> schemas{{user.name, QStringLiteral("main"), user.name == u"SYSTEM"}};
    auto attach = [&](const QString& file, const QString& name) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("ATTACH DATABASE ? AS \"%1\"").arg(name).toUtf8();
        const QByteArray path = QFile::encodeName(file);
        int rc = sqlite3_prepare_v2(c.db, sql.constData(), -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(st, 1, path.constData(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(st);
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw DbError(QStringLiteral("ORA-01034: ORACLE not available\n%1").arg(QString::fromUtf8(sqlite3_errmsg(c.db))), 1034);
    };
    for (const SeedUser& other : instance.seed().users) {
        if (other.name == user.name) continue;
        attach(instance.schemaFile(other.name), other.name);
        schemas.push_back({other.name, other.name, other.name == u"SYSTEM"});
    }
    attach(instance.dictionaryFile(), QStringLiteral("SYS"));
    for (const SchemaRef& s : schemas)
        plain(QStringLiteral("PRAGMA \"%1\".synchronous = NORMAL").arg(s.database).toUtf8().constData());
    registerFunctions(c.db);
    for (const QString& view : dictionaryViews(schemas)) plain(view.toUtf8().constData());
    sqlite3_progress_handler(c.db, 1000, progress, &c);
    sqlite3_set_authorizer(c.db, authorize, &c);
    c.guarded = true;
}

SimSession::~SimSession()
{
    try {
        close();
    } catch (...) {
    }
}

Connection& SimSession::connection()
{
    if (!conn_) throw DbError::ora(3114, QStringLiteral("not connected to ORACLE"));
    return *conn_;
}

QString SimSession::user() const { return conn_ ? conn_->user : QString(); }
bool SimSession::isDba() const { return conn_ && conn_->dba; }

void SimSession::plain(const char* sql)
{
    Connection& c = connection();
    char* err = nullptr;
    const int rc = sqlite3_exec(c.db, sql, nullptr, nullptr, &err);
    if (rc == SQLITE_OK) return;
    const QString message = QString::fromUtf8(err ? err : sqlite3_errmsg(c.db));
    sqlite3_free(err);
    syncTransaction();
    throw oracleError(c, rc, message, QByteArray(sql), -1);
}

void SimSession::syncTransaction()
{
    // SQLite ends a transaction on some errors (an interrupt, a full disk).
    if (inTransaction_ && conn_ && sqlite3_get_autocommit(conn_->db)) inTransaction_ = false;
}

void SimSession::begin()
{
    connection();
    if (inTransaction_) throw DbError::ora(1453, QStringLiteral("SET TRANSACTION must be first statement of transaction"));
    plain("BEGIN");
    inTransaction_ = true;
}

void SimSession::commit()
{
    if (!inTransaction_) return;
    plain("COMMIT");
    inTransaction_ = false;
}

void SimSession::rollback()
{
    if (!inTransaction_) return;
    plain("ROLLBACK");
    inTransaction_ = false;
}

void SimSession::close()
{
    if (!conn_) return;
    if (inTransaction_) {
        inTransaction_ = false;
        sqlite3_exec(conn_->db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    conn_.reset();  // the handle closes once the last cursor is gone
}

ExecResult SimSession::run(const QString& oracleSql, std::vector<BoundParam>& params)
{
    return execute(oracleSql, params, db::ExecOptions{});
}

ExecResult SimSession::execute(const QString& sql, std::vector<BoundParam>& params, const db::ExecOptions& options)
{
    Connection& c = connection();
    if (options.type == db::CommandType::StoredProcedure) {
        callProcedure(sql, *this, params);
        return {};
    }
    const Translation tr = translate(sql, Context{c.user});
    switch (tr.kind) {
    case StatementKind::Invalid: throw DbError::ora(900, QStringLiteral("invalid SQL statement"));
    case StatementKind::Commit: commit(); return {};
    case StatementKind::Rollback: rollback(); return {};
    case StatementKind::NoOp: commit(); return {};
    case StatementKind::Ddl: commit(); break;  // Oracle ends the transaction before DDL
    case StatementKind::Query:
    case StatementKind::Dml: break;
    }
    return runTranslated(tr, params, options.timeoutSeconds);
}

ExecResult SimSession::runTranslated(const Translation& tr, std::vector<BoundParam>& params, int timeoutSeconds)
{
    Connection& c = connection();
    c.kind = tr.kind;
    c.denied = false;
    c.hidden = false;
    c.qualifiers = tr.qualifiers;
    c.writeDatabase.clear();
    c.writeTable.clear();
    struct DeadlineGuard {
        Connection& c;
        ~DeadlineGuard() { c.deadline.reset(); }
    } guard{c};
    if (timeoutSeconds > 0) c.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);

    const QByteArray text = tr.sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    auto fail = [&](int rc) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(c.db));
        const int offset = sqlite3_error_offset(c.db);
        sqlite3_finalize(st);
        syncTransaction();
        return oracleError(c, rc, message, text, offset);
    };
    int rc = sqlite3_prepare_v2(c.db, text.constData(), static_cast<int>(text.size()), &st, nullptr);
    if (rc != SQLITE_OK) throw fail(rc);
    if (!st) throw DbError::ora(900, QStringLiteral("invalid SQL statement"));
    const int markers = sqlite3_bind_parameter_count(st);
    if (markers > static_cast<int>(params.size())) {
        sqlite3_finalize(st);
        throw DbError::ora(1008, QStringLiteral("not all variables bound"));
    }
    for (int i = 0; i < markers; ++i) bind(st, i + 1, params[static_cast<size_t>(i)]);

    rc = sqlite3_step(st);
    ExecResult result;
    if (rc == SQLITE_ROW || (rc == SQLITE_DONE && sqlite3_column_count(st) > 0)) {
        result.cursor = std::make_unique<SimCursor>(conn_, st, rc == SQLITE_ROW);
        return result;
    }
    if (rc != SQLITE_DONE) throw fail(rc);
    result.rowsAffected = tr.kind == StatementKind::Dml ? sqlite3_changes64(c.db) : -1;
    sqlite3_finalize(st);
    return result;
}

}  // namespace sirol::sim
