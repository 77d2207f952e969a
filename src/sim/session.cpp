#include "sim/session.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include "common/db/error.h"
#include "platform/clock.h"
#include "sim/catalog.h"
#include "sim/dictionary.h"
#include "sim/errors.h"
#include "sim/explain.h"
#include "sim/functions.h"
#include "sim/instance.h"
#include "sim/plsql.h"

namespace sirol::sim {

using db::BoundParam;
using db::DbError;
using db::ExecResult;
using db::Value;

QString Connection::ownerOf(const QString& database) const
{
    return database.isEmpty() || database.compare(QStringLiteral("main"), Qt::CaseInsensitive) == 0 ? user : database.toUpper();
}

QString Connection::databaseOf(const QString& owner) const
{
    if (owner == user) return QStringLiteral("main");
    if (catalog)
        for (const SchemaRef& s : catalog->schemas())
            if (s.owner == owner) return s.database;
    return {};
}

Connection::~Connection()
{
    catalog.reset();  // its statements go before the handle
    sqlite3_close_v2(autonomous);
    sqlite3_close_v2(db);
}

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
    // ALTER TABLE rewrites the schema tables of temp too (views over the table)
    if (database == u"temp" && table.startsWith(QStringLiteral("sqlite_"))) return SQLITE_OK;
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

QString quotedName(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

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
    for (const char* name : {"ORA_NEXTVAL", "ORA_CURRVAL"})
        sqlite3_create_function_v2(c.db, name, 2, SQLITE_UTF8, &c, name[4] == 'N' ? fnNextval : fnCurrval, nullptr, nullptr, nullptr);
    c.dictionaryFile = instance.dictionaryFile();
    c.catalog = std::make_unique<Catalog>(c, schemas);
    c.catalog->registerTables(c.db);
    for (const QString& view : dictionaryViews(schemas)) plain(view.toUtf8().constData());
    // Private synonyms of the login, then public ones its own objects do not hide.
    for (const QStringList& syn : c.catalog->query(
             QStringLiteral("SELECT SYNONYM_NAME, TABLE_OWNER, TABLE_NAME FROM SYS.SYNONYMS WHERE OWNER = ? "
                            "UNION ALL SELECT SYNONYM_NAME, TABLE_OWNER, TABLE_NAME FROM SYS.SYNONYMS WHERE OWNER = 'PUBLIC' "
                            "AND SYNONYM_NAME NOT IN (SELECT SYNONYM_NAME FROM SYS.SYNONYMS WHERE OWNER = ?)"),
             {user.name, user.name}))
        synonymView(syn[0], syn[1], syn[2]);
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
    ++transactions_;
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

// A savepoint of the session's transaction; gone once that transaction
// has ended (a COMMIT, ROLLBACK or DDL inside the call).
struct SimSession::Savepoint {
    Savepoint(SimSession& s, const char* name) : s(s), name(name)
    {
        s.plain(("SAVEPOINT " + this->name).constData());
        serial = s.transactions_;
    }
    bool live() const { return s.inTransaction_ && s.transactions_ == serial && s.conn_; }
    void release()
    {
        if (live()) s.plain(("RELEASE " + name).constData());
    }
    void undo() noexcept
    {
        if (live()) sqlite3_exec(s.conn_->db, ("ROLLBACK TO " + name + "; RELEASE " + name).constData(), nullptr, nullptr, nullptr);
    }

    SimSession& s;
    QByteArray name;
    unsigned long serial = 0;
};

// One call of the server, a block or a stored procedure. Outside a begun
// transaction its work commits once, at its end; inside one nothing is
// committed unless the call says so. A failed call leaves nothing of its
// own work, while a begun transaction goes on.
struct SimSession::CallScope {
    explicit CallScope(SimSession& s) : s(s) {}

    // Before each statement: a COMMIT, ROLLBACK or DDL may have ended the
    // transaction, and what follows belongs to the call again.
    void open()
    {
        if (start && start->live()) return;
        start.reset();
        own = !s.inTransaction_;
        if (own) s.begin();
        start.emplace(s, "oracle_call");
    }
    void finish()
    {
        if (!start || !start->live()) return;
        if (own) s.commit();
        else start->release();
    }
    void undo() noexcept
    {
        if (!start || !start->live()) return;
        start->undo();
        if (!own) return;
        try {
            s.rollback();
        } catch (const DbError&) {
        }
    }

    SimSession& s;
    bool own = false;
    std::optional<Savepoint> start;
};

ExecResult SimSession::run(const QString& oracleSql, std::vector<BoundParam>& params)
{
    return execute(oracleSql, params, db::ExecOptions{});
}

ExecResult SimSession::execute(const QString& sql, std::vector<BoundParam>& params, const db::ExecOptions& options)
{
    Connection& c = connection();
    if (options.type == db::CommandType::StoredProcedure) {
        // Oracle runs it as BEGIN name(:1, ...); END;
        const ProcedureHandler handler = findProcedure(sql);
        if (!handler) throw unknownProcedure(sql, 1, 7);
        CallScope scope(*this);
        try {
            scope.open();
            handler(*this, params);
            scope.finish();
        } catch (...) {
            scope.undo();
            throw;
        }
        return {};
    }
    if (isBlock(sql)) return runBlock(sql, params, options);
    const Translation tr = translate(sql, Context{c.user});
    switch (tr.kind) {
    case StatementKind::Invalid: throw DbError::ora(900, QStringLiteral("invalid SQL statement"));
    case StatementKind::Commit: commit(); return {};
    case StatementKind::Rollback: rollback(); return {};
    case StatementKind::NoOp: commit(); return {};
    case StatementKind::Explain: explain(tr, params); return {};
    case StatementKind::Catalog:
        commit();
        runCatalog(tr.catalog);
        return {};
    case StatementKind::Ddl: commit(); break;  // Oracle ends the transaction before DDL
    case StatementKind::Query:
    case StatementKind::Dml: break;
    }
    if (tr.followUps.isEmpty()) return runTranslated(tr, params, options.timeoutSeconds);
    // One Oracle statement done as several SQLite ones: all or nothing.
    plain("SAVEPOINT oracle_ddl");
    try {
        runTranslated(tr, params, options.timeoutSeconds);
        for (const QString& more : tr.followUps) {
            Translation next = tr;
            next.sql = more;
            runTranslated(next, params, options.timeoutSeconds);
        }
    } catch (...) {
        sqlite3_exec(c.db, "ROLLBACK TO oracle_ddl; RELEASE oracle_ddl", nullptr, nullptr, nullptr);
        throw;
    }
    plain("RELEASE oracle_ddl");
    return {};
}

ExecResult SimSession::runBlock(const QString& sql, std::vector<BoundParam>& params, const db::ExecOptions& options)
{
    const Block block = parseBlock(sql);
    // Resolved before anything runs, as the block is compiled first.
    std::vector<ProcedureHandler> handlers(block.statements.size());
    for (size_t k = 0; k < block.statements.size(); ++k) {
        const BlockStatement& st = block.statements[k];
        if (st.kind == BlockStatement::Kind::Sql) {
            // Static SQL must name what exists when the block is compiled.
            try {
                const Translation tr = translate(st.text, Context{connection().user});
                sqlite3_finalize(prepare(tr, tr.sql.toUtf8()));
            } catch (const DbError& e) {
                const QString at = QStringLiteral("ORA-06550: line %1, column %2:\n").arg(st.line).arg(st.column);
                throw DbError(at + QStringLiteral("PL/SQL: ") + e.description() + u'\n' + at + QStringLiteral("PL/SQL: SQL Statement ignored"),
                              6550);
            }
        }
        if (st.kind != BlockStatement::Kind::Call) continue;
        handlers[k] = findProcedure(st.text);
        if (!handlers[k]) throw unknownProcedure(st.text, st.line, st.column);
    }
    if (block.markers > static_cast<int>(params.size())) throw DbError::ora(1008, QStringLiteral("not all variables bound"));
    std::vector<Value> variables;
    for (const BlockVariable& v : block.variables) variables.push_back(v.value);
    db::ExecOptions inner = options;
    inner.type = db::CommandType::Text;

    auto runStatement = [&](const BlockStatement& st, const ProcedureHandler& handler) {
        switch (st.kind) {
        case BlockStatement::Kind::Null: return;
        case BlockStatement::Kind::Commit: commit(); return;
        case BlockStatement::Kind::Rollback: rollback(); return;
        case BlockStatement::Kind::Sql: {
            const auto first = params.begin() + st.firstMarker;
            std::vector<BoundParam> own(first, first + st.markers);
            execute(st.text, own, inner);
            return;
        }
        case BlockStatement::Kind::ExecuteImmediate: {
            std::vector<BoundParam> none;
            execute(st.text, none, inner);
            return;
        }
        case BlockStatement::Kind::Call: break;
        }
        std::vector<BoundParam> args;
        for (const BlockArgument& a : st.arguments) {
            const auto at = static_cast<size_t>(a.index);
            switch (a.kind) {
            case BlockArgument::Kind::Literal: args.push_back(a.literal); break;
            case BlockArgument::Kind::Marker: args.push_back(params[at]); break;
            case BlockArgument::Kind::Variable: {
                BoundParam p;
                p.name = block.variables[at].name;
                p.type = block.variables[at].type;
                p.direction = db::ParamDirection::InputOutput;
                p.value = variables[at];
                args.push_back(std::move(p));
                break;
            }
            }
        }
        handler(*this, args);
        for (size_t i = 0; i < args.size(); ++i) {
            const BlockArgument& a = st.arguments[i];
            const auto at = static_cast<size_t>(a.index);
            if (a.kind == BlockArgument::Kind::Marker && params[at].direction != db::ParamDirection::Input) params[at].value = args[i].value;
            if (a.kind == BlockArgument::Kind::Variable) variables[at] = args[i].value;
        }
    };

    CallScope scope(*this);
    try {
        for (size_t k = 0; k < block.statements.size(); ++k) {
            const BlockStatement& st = block.statements[k];
            scope.open();
            std::optional<Savepoint> step;
            if (block.ignoreErrors) step.emplace(*this, "oracle_step");  // WHEN OTHERS keeps the work before the failure
            try {
                runStatement(st, handlers[k]);
            } catch (const DbError& e) {
                if (!step) throw DbError(e.description() + QStringLiteral("\nORA-06512: at line %1").arg(st.line), e.oraCode());
                step->undo();
                break;
            }
            if (step) step->release();
        }
        scope.finish();
    } catch (...) {
        scope.undo();
        throw;
    }
    return {};
}

sqlite3_stmt* SimSession::prepare(const Translation& tr, const QByteArray& text)
{
    Connection& c = connection();
    c.kind = tr.kind;
    c.denied = false;
    c.hidden = false;
    c.qualifiers = tr.qualifiers;
    c.writeDatabase.clear();
    c.writeTable.clear();
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(c.db, text.constData(), static_cast<int>(text.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(c.db));
        const int offset = sqlite3_error_offset(c.db);
        sqlite3_finalize(st);
        syncTransaction();
        throw oracleError(c, rc, message, text, offset);
    }
    if (!st) throw DbError::ora(900, QStringLiteral("invalid SQL statement"));
    return st;
}

ExecResult SimSession::runTranslated(const Translation& tr, std::vector<BoundParam>& params, int timeoutSeconds)
{
    Connection& c = connection();
    struct DeadlineGuard {
        Connection& c;
        ~DeadlineGuard() { c.deadline.reset(); }
    } guard{c};
    if (timeoutSeconds > 0) c.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);

    const QByteArray text = tr.sql.toUtf8();
    sqlite3_stmt* st = prepare(tr, text);
    auto fail = [&](int rc) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(c.db));
        const int offset = sqlite3_error_offset(c.db);
        sqlite3_finalize(st);
        syncTransaction();
        return oracleError(c, rc, message, text, offset);
    };
    const int markers = sqlite3_bind_parameter_count(st);
    if (markers > static_cast<int>(params.size())) {
        sqlite3_finalize(st);
        throw DbError::ora(1008, QStringLiteral("not all variables bound"));
    }
    for (int i = 0; i < markers; ++i) bind(st, i + 1, params[static_cast<size_t>(i)]);

    const int rc = sqlite3_step(st);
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

void SimSession::internal(const QString& sql, const QStringList& binds)
{
    Connection& c = connection();
    const Unguarded unguarded(c);
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(c.db, text.constData(), static_cast<int>(text.size()), &st, nullptr);
    if (rc == SQLITE_OK) {
        for (int i = 0; i < binds.size(); ++i) {
            if (binds[i].isNull()) {
                sqlite3_bind_null(st, i + 1);
                continue;
            }
            const QByteArray b = binds[i].toUtf8();
            sqlite3_bind_text(st, i + 1, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        }
        rc = sqlite3_step(st);
    }
    const QString message = QString::fromUtf8(sqlite3_errmsg(c.db));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW && rc != SQLITE_OK) {
        syncTransaction();
        throw oracleError(c, rc, message, text, -1);
    }
}

void SimSession::synonymView(const QString& name, const QString& owner, const QString& table)
{
    Connection& c = connection();
    const QString database = c.databaseOf(owner);
    if (database.isEmpty() || name.compare(table, Qt::CaseInsensitive) == 0) return;
    try {
        internal(QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(quotedName(name)));
        internal(QStringLiteral("CREATE TEMP VIEW %1 AS SELECT * FROM %2.%3").arg(quotedName(name), quotedName(database), quotedName(table)));
    } catch (const DbError&) {
        // a synonym for an object that is not there: Oracle lets it be
    }
}

namespace {

// Answers the plan builder from the session's catalog.
class SessionPlanSource final : public PlanSource {
public:
    SessionPlanSource(Connection& c, const QString& sql) : c_(c)
    {
        // Which table each name in the plan stands for: "[schema.]table [AS] alias".
        std::vector<Token> t;
        try {
            t = tokenize(sql);
        } catch (const DbError&) {
        }
        auto nameOf = [](const Token& k) {
            return k.kind == TokenKind::Quoted ? k.text.mid(1, k.text.size() - 2) : k.text;
        };
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].kind != TokenKind::Word && t[i].kind != TokenKind::Quoted) continue;
            if (i > 0 && t[i - 1].kind == TokenKind::Dot) continue;
            QString database = QStringLiteral("main"), table = nameOf(t[i]);
            size_t next = i + 1;
            if (next + 1 < t.size() && t[next].kind == TokenKind::Dot) {
                database = nameOf(t[i]);
                table = nameOf(t[next + 1]);
                next += 2;
            }
            SchemaCatalog* s = c_.catalog->byDatabase(database);
            if (!s || !s->isView.contains(table)) continue;
            const Ref ref{s->ref.database, s->ref.owner, table};
            names_.insert(table.toUpper(), ref);
            if (next < t.size() && t[next].kind == TokenKind::Word && t[next].text == u"AS") ++next;
            if (next < t.size() && (t[next].kind == TokenKind::Word || t[next].kind == TokenKind::Quoted)) {
                static const QSet<QString> notAlias = {"WHERE", "ORDER", "GROUP", "JOIN", "LEFT", "INNER", "ON", "SET", "VALUES",
                                                       "UNION", "MINUS", "EXCEPT", "INTERSECT", "HAVING", "CROSS", "NATURAL",
                                                       "USING", "START", "CONNECT", "FROM", "SELECT", "WITH", "LIMIT", "FULL", "RIGHT"};
                if (!notAlias.contains(t[next].text)) names_.insert(nameOf(t[next]).toUpper(), ref);
            }
        }
    }

    Table table(const QString& planName) override
    {
        const auto it = names_.constFind(planName.toUpper());
        if (it == names_.constEnd()) return Table{QStringLiteral("SYS"), planName.toUpper(), 100, 40};
        const QString key = it->database + u'.' + it->table;
        if (const auto s = stats_.constFind(key); s != stats_.constEnd()) return *s;
        Table t{it->owner, it->table.toUpper(), 0, 0};
        SchemaCatalog* s = c_.catalog->byDatabase(it->database);
        const QString from = quotedName(it->database) + u'.' + quotedName(it->table);
        const std::vector<QStringList> n = c_.catalog->query(QStringLiteral("SELECT count(*) FROM %1").arg(from));
        t.rows = n.empty() ? 0 : n.front().value(0).toDouble();
        QStringList parts;
        if (s)
            for (const Catalog::Column& col : c_.catalog->columns(*s, it->table))
                parts << QStringLiteral("coalesce(length(CAST(%1 AS BLOB)), 0) + 1").arg(quotedName(col.name));
        double bytes = 3 + parts.size() * 4;
        if (!parts.isEmpty() && t.rows > 0) {
            const std::vector<QStringList> b = c_.catalog->query(
                QStringLiteral("SELECT avg(3 + %1) FROM (SELECT * FROM %2 LIMIT 100)").arg(parts.join(QStringLiteral(" + ")), from));
            if (!b.empty() && !b.front().value(0).isEmpty()) bytes = std::ceil(b.front().value(0).toDouble());
        }
        t.rowBytes = bytes;
        stats_.insert(key, t);
        return t;
    }

    Index index(const QString& planTable, const QString& sqliteName) override
    {
        QStringList databases;
        if (const auto it = names_.constFind(planTable.toUpper()); it != names_.constEnd()) databases << it->database;
        for (const SchemaRef& r : c_.catalog->schemas()) databases << r.database;
        for (const QString& database : databases) {
            SchemaCatalog* s = c_.catalog->byDatabase(database);
            if (!s) continue;
            c_.catalog->readIndexes(*s);
            const auto found = s->bySqliteName.constFind(sqliteName.toLower());
            if (found == s->bySqliteName.constEnd()) continue;
            CatalogIndex& ix = s->indexes[static_cast<size_t>(*found)];
            return Index{s->ref.owner, ix.oracleName, ix.unique, static_cast<int>(c_.catalog->indexColumns(*s, ix).size())};
        }
        return Index{QString(), sqliteName.toUpper(), false, 1};
    }

private:
    struct Ref {
        QString database, owner, table;
    };
    Connection& c_;
    QHash<QString, Ref> names_;
    QHash<QString, Table> stats_;
};

// What the outermost query block computes, read from the Oracle text.
StatementShape shapeOf(const QString& oracleSql)
{
    StatementShape shape;
    const std::vector<Token> t = tokenize(oracleSql);
    shape.verb = t.empty() ? QString() : t[0].text == u"WITH" ? QStringLiteral("SELECT") : t[0].text;
    if (!t.empty() && t[0].kind == TokenKind::LParen) shape.verb = QStringLiteral("SELECT");
    static const QSet<QString> aggregates = {"COUNT", "SUM", "AVG", "MIN", "MAX", "STDDEV", "VARIANCE"};
    int depth = 0;
    bool inList = false, seenSelect = false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == TokenKind::LParen) ++depth;
        if (t[i].kind == TokenKind::RParen) --depth;
        if (depth != 0 || t[i].kind != TokenKind::Word) continue;
        const QString& w = t[i].text;
        if (w == u"SELECT" && !seenSelect) inList = seenSelect = true;
        else if (w == u"FROM") inList = false;
        else if (w == u"GROUP" && i + 1 < t.size() && t[i + 1].text == u"BY") shape.groupBy = true;
        else if (inList && aggregates.contains(w) && i + 1 < t.size() && t[i + 1].kind == TokenKind::LParen) shape.aggregate = true;
        else if (w == u"UNION" || w == u"MINUS" || w == u"INTERSECT") shape.aggregate = shape.groupBy = false;
    }
    return shape;
}

}  // namespace

void SimSession::explain(const Translation& tr, std::vector<BoundParam>& params)
{
    Connection& c = connection();
    const Translation inner = translate(tr.explained, Context{c.user});
    if (inner.kind != StatementKind::Query && inner.kind != StatementKind::Dml)
        throw DbError::ora(900, QStringLiteral("invalid SQL statement"));
    // The plan of the statement, which is prepared but never run.
    const QByteArray text = (QStringLiteral("EXPLAIN QUERY PLAN ") + inner.sql).toUtf8();
    sqlite3_stmt* st = prepare(inner, text);
    const QString target = c.writeTable;
    const int markers = sqlite3_bind_parameter_count(st);
    for (int i = 0; i < markers && i < static_cast<int>(params.size()); ++i) bind(st, i + 1, params[static_cast<size_t>(i)]);
    std::vector<QueryPlanStep> steps;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        steps.push_back({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1),
                         QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)))});
    if (rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(c.db));
        sqlite3_finalize(st);
        throw oracleError(c, rc, message, text, -1);
    }
    sqlite3_finalize(st);

    StatementShape shape = shapeOf(tr.explained);
    shape.target = target;
    SessionPlanSource source(c, inner.sql);
    const std::vector<PlanRow> plan = planRows(steps, shape, source);

    // The plan table: the login's own, or one of a schema it may write.
    const QString database = c.databaseOf(tr.planOwner);
    SchemaCatalog* schema = database.isEmpty() ? nullptr : c.catalog->byDatabase(database);
    const bool named = tr.planTable != u"PLAN_TABLE" || tr.planOwner != c.user;
    if (!schema || !schema->isView.contains(tr.planTable) || schema->isView.value(tr.planTable))
        throw named ? DbError::ora(2404, QStringLiteral("specified plan table not found"))
                    : DbError::ora(2402, QStringLiteral("PLAN_TABLE not found"));
    if (database != u"main" && !c.dba) throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
    const QString into = quotedName(database) + u'.' + quotedName(tr.planTable);
    const QString now = sirol::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Rows of the current transaction, if one is open, like any other DML.
    plain("SAVEPOINT oracle_explain");
    try {
        for (const PlanRow& r : plan) {
            auto num = [](const std::optional<long long>& v) { return v ? QString::number(*v) : QString(); };
            internal(QStringLiteral("INSERT INTO %1 (STATEMENT_ID, TIMESTAMP, OPERATION, OPTIONS, OBJECT_OWNER, OBJECT_NAME, "
                                    "OBJECT_TYPE, OPTIMIZER, ID, PARENT_ID, POSITION, COST, CARDINALITY, BYTES) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS INTEGER), "
                                    "CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS INTEGER))")
                         .arg(into),
                     {tr.statementId.isEmpty() ? QString() : tr.statementId, now, r.operation,
                      r.options.isEmpty() ? QString() : r.options, r.objectOwner.isEmpty() ? QString() : r.objectOwner,
                      r.objectName.isEmpty() ? QString() : r.objectName, r.objectType.isEmpty() ? QString() : r.objectType,
                      r.optimizer.isEmpty() ? QString() : r.optimizer, QString::number(r.id),
                      r.parentId ? QString::number(*r.parentId) : QString(), QString::number(r.position), num(r.cost),
                      num(r.cardinality), num(r.bytes)});
        }
    } catch (...) {
        sqlite3_exec(c.db, "ROLLBACK TO oracle_explain; RELEASE oracle_explain", nullptr, nullptr, nullptr);
        throw;
    }
    plain("RELEASE oracle_explain");
}

namespace {

const char* const maxAscending = "999999999999999999999999999";
const char* const minDescending = "-99999999999999999999999999";

}  // namespace

void SimSession::runCatalog(const CatalogStatement& st)
{
    Connection& c = connection();
    const QString owner = st.owner.isEmpty() ? c.user : st.owner;
    if (owner != c.user && !c.dba) throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
    if (owner != u"PUBLIC" && c.databaseOf(owner).isEmpty()) throw DbError::ora(1918, QStringLiteral("user '%1' does not exist").arg(owner));
    const QString now = sirol::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    auto exists = [&](const QString& sql, const QStringList& binds) { return !c.catalog->query(sql, binds).empty(); };
    // A name of the schema's namespace: tables, views, sequences, synonyms, clusters, programs.
    auto nameTaken = [&](const QString& skipType) {
        if (owner != u"PUBLIC") {
            if (SchemaCatalog* s = c.catalog->byDatabase(c.databaseOf(owner)); s && s->isView.contains(st.name)) return true;
        }
        static const char* const kinds[][3] = {{"SEQUENCE", "SEQUENCES", "SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"},
                                               {"SYNONYM", "SYNONYMS", "OWNER = ? AND SYNONYM_NAME = ?"},
                                               {"CLUSTER", "CLUSTERS", "OWNER = ? AND CLUSTER_NAME = ?"},
                                               {"PROGRAM", "PROGRAMS", "OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE <> 'PACKAGE BODY'"}};
        for (const auto& k : kinds)
            if (skipType != QLatin1String(k[0])
                && exists(QStringLiteral("SELECT 1 FROM SYS.%1 WHERE %2").arg(QLatin1String(k[1]), QLatin1String(k[2])), {owner, st.name}))
                return true;
        return false;
    };
    const DbError taken = DbError::ora(955, QStringLiteral("name is already used by an existing object"));
    const bool program = st.type == u"PROCEDURE" || st.type == u"FUNCTION" || st.type.startsWith(QStringLiteral("PACKAGE"));

    plain("SAVEPOINT oracle_catalog");
    try {
        if (st.type == u"SEQUENCE") {
            const bool found = exists(QStringLiteral("SELECT 1 FROM SYS.SEQUENCES WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"),
                                      {owner, st.name});
            const auto& o = st.options;
            if (st.verb == u"DROP") {
                if (!found) throw DbError::ora(2289, QStringLiteral("sequence does not exist"));
                internal(QStringLiteral("DELETE FROM SYS.SEQUENCES WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"), {owner, st.name});
            } else if (st.verb == u"ALTER") {
                if (!found) throw DbError::ora(2289, QStringLiteral("sequence does not exist"));
                if (o.contains(QStringLiteral("START WITH")))
                    throw DbError::ora(2283, QStringLiteral("cannot alter starting sequence number"));
                const std::pair<const char*, const char*> columns[] = {{"INCREMENT BY", "INCREMENT_BY"}, {"MINVALUE", "MIN_VALUE"},
                                                                       {"MAXVALUE", "MAX_VALUE"}, {"CACHE", "CACHE_SIZE"},
                                                                       {"CYCLE", "CYCLE_FLAG"}, {"ORDER", "ORDER_FLAG"}};
                for (const auto& [key, column] : columns)
                    if (o.contains(QLatin1String(key)))
                        internal(QStringLiteral("UPDATE SYS.SEQUENCES SET %1 = ? WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?")
                                     .arg(QLatin1String(column)),
                                 {o.value(QLatin1String(key)), owner, st.name});
            } else {
                if (found || nameTaken(QStringLiteral("SEQUENCE"))) throw taken;
                const QString step = o.value(QStringLiteral("INCREMENT BY"), QStringLiteral("1"));
                if (step.toDouble() == 0) throw DbError::ora(4002, QStringLiteral("INCREMENT must be a non-zero integer"));
                const bool up = step.toDouble() > 0;
                const QString minValue = o.value(QStringLiteral("MINVALUE"), up ? QStringLiteral("1") : QLatin1String(minDescending));
                const QString maxValue = o.value(QStringLiteral("MAXVALUE"), up ? QLatin1String(maxAscending) : QStringLiteral("-1"));
                const QString start = o.value(QStringLiteral("START WITH"), up ? minValue : maxValue);
                if (minValue.toDouble() >= maxValue.toDouble())
                    throw DbError::ora(4004, QStringLiteral("MINVALUE must be less than MAXVALUE"));
                if (start.toDouble() < minValue.toDouble())
                    throw DbError::ora(4006, QStringLiteral("START WITH cannot be less than MINVALUE"));
                if (start.toDouble() > maxValue.toDouble())
                    throw DbError::ora(4008, QStringLiteral("START WITH cannot be more than MAXVALUE"));
                auto number = [](const QString& s) {
                    bool ok = false;
                    s.toLongLong(&ok);
                    return ok ? QStringLiteral("CAST(? AS INTEGER)") : QStringLiteral("?");
                };
                internal(QStringLiteral("INSERT INTO SYS.SEQUENCES (SEQUENCE_OWNER, SEQUENCE_NAME, MIN_VALUE, MAX_VALUE, INCREMENT_BY, "
                                        "CYCLE_FLAG, ORDER_FLAG, CACHE_SIZE, LAST_NUMBER, CREATED) "
                                        "VALUES (?, ?, %1, %2, CAST(? AS INTEGER), ?, ?, CAST(? AS INTEGER), CAST(? AS INTEGER), ?)")
                             .arg(number(minValue), number(maxValue)),
                         {owner, st.name, minValue, maxValue, step, o.value(QStringLiteral("CYCLE"), QStringLiteral("N")),
                          o.value(QStringLiteral("ORDER"), QStringLiteral("N")), o.value(QStringLiteral("CACHE"), QStringLiteral("20")),
                          start, now});
            }
        } else if (st.type == u"SYNONYM") {
            const bool found = exists(QStringLiteral("SELECT 1 FROM SYS.SYNONYMS WHERE OWNER = ? AND SYNONYM_NAME = ?"), {owner, st.name});
            if (st.verb == u"DROP") {
                if (!found)
                    throw st.isPublic ? DbError::ora(1432, QStringLiteral("public synonym to be dropped does not exist"))
                                      : DbError::ora(1434, QStringLiteral("private synonym to be dropped does not exist"));
                internal(QStringLiteral("DELETE FROM SYS.SYNONYMS WHERE OWNER = ? AND SYNONYM_NAME = ?"), {owner, st.name});
                if (owner == c.user || owner == u"PUBLIC") internal(QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(quotedName(st.name)));
            } else {
                if ((found && !st.orReplace) || nameTaken(QStringLiteral("SYNONYM"))) throw taken;
                const QString forOwner = st.options.value(QStringLiteral("FOR OWNER")).isEmpty()
                                             ? (owner == u"PUBLIC" ? c.user : owner) : st.options.value(QStringLiteral("FOR OWNER"));
                internal(QStringLiteral("DELETE FROM SYS.SYNONYMS WHERE OWNER = ? AND SYNONYM_NAME = ?"), {owner, st.name});
                internal(QStringLiteral("INSERT INTO SYS.SYNONYMS (OWNER, SYNONYM_NAME, TABLE_OWNER, TABLE_NAME, DB_LINK, CREATED) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                         {owner, st.name, forOwner, st.options.value(QStringLiteral("FOR NAME")),
                          st.options.value(QStringLiteral("DB LINK")), now});
                if (owner == c.user || owner == u"PUBLIC") synonymView(st.name, forOwner, st.options.value(QStringLiteral("FOR NAME")));
            }
        } else if (st.type == u"CLUSTER") {
            const bool found = exists(QStringLiteral("SELECT 1 FROM SYS.CLUSTERS WHERE OWNER = ? AND CLUSTER_NAME = ?"), {owner, st.name});
            if (st.verb == u"DROP") {
                if (!found) throw DbError::ora(943, QStringLiteral("cluster does not exist"));
                internal(QStringLiteral("DELETE FROM SYS.CLUSTERS WHERE OWNER = ? AND CLUSTER_NAME = ?"), {owner, st.name});
            } else {
                if (found || nameTaken(QStringLiteral("CLUSTER"))) throw taken;
                const bool hash = st.options.contains(QStringLiteral("HASHKEYS"));
                internal(QStringLiteral("INSERT INTO SYS.CLUSTERS (OWNER, CLUSTER_NAME, CLUSTER_TYPE, KEY_COLUMNS, HASHKEYS, KEY_SIZE, CREATED) "
                                        "VALUES (?, ?, ?, ?, CAST(? AS INTEGER), CAST(? AS INTEGER), ?)"),
                         {owner, st.name, hash ? QStringLiteral("HASH") : QStringLiteral("INDEX"), st.options.value(QStringLiteral("KEY COLUMNS")),
                          st.options.value(QStringLiteral("HASHKEYS"), QStringLiteral("0")), st.options.value(QStringLiteral("SIZE")), now});
            }
        } else if (program) {
            const bool found = exists(QStringLiteral("SELECT 1 FROM SYS.PROGRAMS WHERE OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE = ?"),
                                      {owner, st.name, st.type});
            if (st.verb == u"DROP") {
                if (!found) throw DbError::ora(4043, QStringLiteral("object %1 does not exist").arg(st.name));
                const QString types = st.type == u"PACKAGE" ? QStringLiteral("('PACKAGE', 'PACKAGE BODY')") : QStringLiteral("(?)");
                QStringList binds{owner, st.name};
                if (st.type != u"PACKAGE") binds << st.type;
                internal(QStringLiteral("DELETE FROM SYS.PROGRAMS WHERE OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE IN %1").arg(types), binds);
                if (st.type == u"PACKAGE") internal(QStringLiteral("DELETE FROM SYS.PROGRAM_UNITS WHERE OWNER = ? AND OBJECT_NAME = ?"), {owner, st.name});
            } else {
                if (found && !st.orReplace) throw taken;
                if (!found && st.type != u"PACKAGE BODY" && nameTaken(QStringLiteral("PROGRAM"))) throw taken;
                internal(QStringLiteral("DELETE FROM SYS.PROGRAMS WHERE OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE = ?"), {owner, st.name, st.type});
                internal(QStringLiteral("INSERT INTO SYS.PROGRAMS (OWNER, OBJECT_NAME, OBJECT_TYPE, SOURCE, CREATED, LAST_DDL_TIME) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                         {owner, st.name, st.type, st.source, now, now});
                if (st.type == u"PACKAGE") {
                    internal(QStringLiteral("DELETE FROM SYS.PROGRAM_UNITS WHERE OWNER = ? AND OBJECT_NAME = ?"), {owner, st.name});
                    const QStringList units = st.options.value(QStringLiteral("UNITS")).split(u',', Qt::SkipEmptyParts);
                    for (int k = 0; k < units.size(); ++k)
                        internal(QStringLiteral("INSERT INTO SYS.PROGRAM_UNITS (OWNER, OBJECT_NAME, PROCEDURE_NAME, SUBPROGRAM_ID) "
                                                "VALUES (?, ?, ?, CAST(? AS INTEGER))"),
                                 {owner, st.name, units[k], QString::number(k + 1)});
                }
            }
        } else if (st.type == u"TRIGGER") {
            const bool found = exists(QStringLiteral("SELECT 1 FROM SYS.TRIGGERS WHERE OWNER = ? AND TRIGGER_NAME = ?"), {owner, st.name});
            if (st.verb == u"DROP") {
                if (!found) throw DbError::ora(4080, QStringLiteral("trigger '%1' does not exist").arg(st.name));
                internal(QStringLiteral("DELETE FROM SYS.TRIGGERS WHERE OWNER = ? AND TRIGGER_NAME = ?"), {owner, st.name});
            } else {
                if (found && !st.orReplace) throw DbError::ora(4081, QStringLiteral("trigger '%1' already exists").arg(st.name));
                const QString tableOwner = st.options.value(QStringLiteral("TABLE OWNER")).isEmpty() ? owner : st.options.value(QStringLiteral("TABLE OWNER"));
                const QString table = st.options.value(QStringLiteral("TABLE"));
                SchemaCatalog* s = c.catalog->byDatabase(c.databaseOf(tableOwner));
                if (!s || !s->isView.contains(table)) throw DbError::ora(942, QStringLiteral("table or view does not exist"));
                const QString timing = st.options.value(QStringLiteral("TIMING"));
                const QString type = timing == u"INSTEAD OF" ? timing
                                     : timing + (st.options.value(QStringLiteral("LEVEL")) == u"ROW" ? QStringLiteral(" EACH ROW") : QStringLiteral(" STATEMENT"));
                static const QRegularExpression body(QStringLiteral("\\b(DECLARE|BEGIN|CALL)\\b"), QRegularExpression::CaseInsensitiveOption);
                const auto m = body.match(st.source);
                internal(QStringLiteral("DELETE FROM SYS.TRIGGERS WHERE OWNER = ? AND TRIGGER_NAME = ?"), {owner, st.name});
                internal(QStringLiteral("INSERT INTO SYS.TRIGGERS (OWNER, TRIGGER_NAME, TRIGGER_TYPE, TRIGGERING_EVENT, TABLE_OWNER, TABLE_NAME, "
                                        "TRIGGER_BODY, SOURCE, CREATED) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {owner, st.name, type, st.options.value(QStringLiteral("EVENT")), tableOwner, table,
                          m.hasMatch() ? st.source.mid(m.capturedStart()) : QString(), st.source, now});
            }
        }
    } catch (...) {
        sqlite3_exec(c.db, "ROLLBACK TO oracle_catalog; RELEASE oracle_catalog", nullptr, nullptr, nullptr);
        throw;
    }
    plain("RELEASE oracle_catalog");
}

}  // namespace sirol::sim
