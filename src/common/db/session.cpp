#include "common/db/session.h"

namespace sirol::db {

namespace {

// The errors the session objects raise themselves, in the texts users know.
DbError notOpen() { return DbError(QStringLiteral("The connection is not open.")); }
DbError objectClosed() { return DbError(QStringLiteral("Operation is not allowed when the object is closed.")); }
DbError noCurrentRecord() { return DbError(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted.")); }
DbError noSuchItem()
{
    return DbError(QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
}

DriverSession& live(const std::weak_ptr<DriverSession>& weak)
{
    auto s = weak.lock();
    if (!s)
        throw notOpen();
    return *s;  // the connection that owns it keeps it alive during the call
}
}  // namespace

// ---- Connection ----

Connection::Connection() : driver_(defaultDriver()) {}
Connection::Connection(std::shared_ptr<Driver> driver) : driver_(std::move(driver)) {}
Connection::~Connection()
{
    try {
        close();
    } catch (...) {
        // A session that cannot close cleanly is dropped all the same.
    }
}

void Connection::open(const QString& service, const QString& user, const QString& password)
{
    if (!driver_)
        throw DbError(QStringLiteral("No database driver is available."));
    close();
    session_ = std::shared_ptr<DriverSession>(driver_->logon(LogonInfo{service, user, password}));
    if (!session_)
        throw DbError(QStringLiteral("The database driver returned no session."));
}

void Connection::close()
{
    if (!session_) return;
    auto s = std::move(session_);
    s->close();
}

DriverSession& Connection::session()
{
    if (!session_)
        throw notOpen();
    return *session_;
}

long long Connection::execute(const QString& sql)
{
    std::vector<BoundParam> none;
    return session().execute(sql, none, ExecOptions{}).rowsAffected;
}

void Connection::beginTrans() { session().begin(); }
void Connection::commitTrans() { session().commit(); }
void Connection::rollbackTrans() { session().rollback(); }
bool Connection::inTransaction() const { return session_ && session_->inTransaction(); }

// ---- Recordset ----

Recordset::~Recordset() = default;

void Recordset::open(const QString& sql, Connection& conn)
{
    close();
    conn.session();  // throws when not open
    std::weak_ptr<DriverSession> weak = conn.sessionHandle();
    auto run = [weak, sql] {
        std::vector<BoundParam> none;
        return live(weak).execute(sql, none, ExecOptions{});
    };
    adopt(run(), run);
}

void Recordset::adopt(ExecResult result, std::function<ExecResult()> rerun)
{
    rowsAffected_ = result.rowsAffected;
    cursor_ = std::move(result.cursor);
    rerun_ = cursor_ ? std::move(rerun) : nullptr;
    moved_ = false;
    eof_ = !cursor_ || !cursor_->fetch();
}

void Recordset::close()
{
    cursor_.reset();
    rerun_ = nullptr;
    eof_ = true;
    moved_ = false;
}

bool Recordset::eof() const { return eof_; }

void Recordset::moveNext()
{
    if (!cursor_)
        throw objectClosed();
    if (eof_)
        throw noCurrentRecord();
    moved_ = true;
    eof_ = !cursor_->fetch();
}

void Recordset::moveFirst()
{
    if (!cursor_)
        throw objectClosed();
    if (!moved_) return;
    auto rerun = rerun_;
    adopt(rerun(), rerun);
}

int Recordset::fieldCount() const { return cursor_ ? cursor_->columnCount() : 0; }

Value Recordset::value(int index) const
{
    if (!cursor_)
        throw objectClosed();
    if (eof_)
        throw noCurrentRecord();
    if (index < 0 || index >= cursor_->columnCount())
        throw noSuchItem();
    return cursor_->value(index);
}

QString Recordset::name(int index) const
{
    if (!cursor_ || index < 0 || index >= cursor_->columnCount())
        throw noSuchItem();
    return cursor_->columnName(index);
}

// ---- Command ----

Command::Parameter Command::createParameter(const QString& name, ParamType type,
                                            ParamDirection direction, int size, const Value& value)
{
    return Parameter{name, type, direction, size, value};
}

void Command::append(const Parameter& p)
{
    params_.push_back(p);
}

void Command::setValue(const QString& name, const Value& v)
{
    for (auto& p : params_)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = v;
            return;
        }
    throw noSuchItem();
}

Value Command::value(const QString& name) const
{
    for (const auto& p : params_)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) return p.value;
    throw noSuchItem();
}

ExecResult Command::run()
{
    if (!conn_)
        throw DbError(QStringLiteral("The command has no active connection."));
    return conn_->session().execute(text_, params_, options_);
}

long long Command::execute()
{
    return run().rowsAffected;
}

void Command::execute(Recordset& rs)
{
    rs.close();
    ExecResult r = run();
    // Moving back to the first row runs the command again with the values
    // it was executed with.
    std::weak_ptr<DriverSession> weak = conn_->sessionHandle();
    auto rerun = [weak, text = text_, params = params_, options = options_]() mutable {
        return live(weak).execute(text, params, options);
    };
    rs.adopt(std::move(r), rerun);
}

}  // namespace sirol::db
