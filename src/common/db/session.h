#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "common/db/driver.h"
#include "common/db/error.h"
#include "common/db/value.h"

// The session objects the tools work with: a connection, a reusable
// recordset and a command with parameters. Every failure throws DbError.
namespace sirol::db {

class Connection {
public:
    Connection();                                   // uses defaultDriver()
    explicit Connection(std::shared_ptr<Driver> driver);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Service, user and password go to the driver as three separate values.
    void open(const QString& service, const QString& user, const QString& password);
    bool isOpen() const { return session_ != nullptr; }
    void close();

    // Runs a statement; returns rows affected (-1 when not known).
    long long execute(const QString& sql);
    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const;

    DriverSession& session();  // throws when not open
    // The session for holders that must notice when it has been closed.
    std::weak_ptr<DriverSession> sessionHandle() const { return session_; }

private:
    std::shared_ptr<Driver> driver_;
    std::shared_ptr<DriverSession> session_;
};

class Recordset {
public:
    Recordset() = default;
    ~Recordset();

    // Opens a query on the connection. A text that yields no result set runs
    // as a statement and leaves the recordset closed.
    void open(const QString& sql, Connection& conn);
    void close();
    bool isOpen() const { return cursor_ != nullptr; }

    bool eof() const;
    void moveNext();
    // Back to the first row (the query runs again when it has moved on).
    void moveFirst();
    int fieldCount() const;
    Value value(int index) const;
    QString name(int index) const;
    long long rowsAffected() const { return rowsAffected_; }

private:
    friend class Command;
    void adopt(ExecResult result, std::function<ExecResult()> rerun);

    std::unique_ptr<DriverCursor> cursor_;
    std::function<ExecResult()> rerun_;
    bool eof_ = true;
    bool moved_ = false;
    long long rowsAffected_ = -1;
};

class Command {
public:
    // A parameter is what the driver binds, as it is.
    using Parameter = BoundParam;

    void setActiveConnection(Connection* conn) { conn_ = conn; }
    void setCommandText(const QString& text) { text_ = text; }
    void setCommandType(CommandType type) { options_.type = type; }
    void setPrepared(bool prepared) { options_.prepared = prepared; }
    void setTimeout(int seconds) { options_.timeoutSeconds = seconds; }

    static Parameter createParameter(const QString& name, ParamType type,
                                     ParamDirection direction, int size = 0,
                                     const Value& value = Value());
    void append(const Parameter& p);
    void setValue(const QString& name, const Value& v);  // throws for an unknown name
    Value value(const QString& name) const;              // throws for an unknown name
    int parameterCount() const { return static_cast<int>(params_.size()); }

    // Runs the command; out parameters are read back afterwards by name.
    long long execute();
    // Runs it and puts its result into rs (closed when there is none).
    void execute(Recordset& rs);

private:
    ExecResult run();
    Connection* conn_ = nullptr;
    QString text_;
    ExecOptions options_;
    std::vector<BoundParam> params_;
};

}  // namespace sirol::db
