#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/db/value.h"

namespace sirol::db {

enum class ParamDirection { Input, Output, InputOutput, ReturnValue };
enum class ParamType { String, Integer, Number, Date };
enum class CommandType { Text, StoredProcedure };

// A parameter as handed to a driver, in marker order. Output and in/out
// parameters are written back into value by the driver.
struct BoundParam {
    QString name;
    ParamType type = ParamType::String;
    ParamDirection direction = ParamDirection::Input;
    int size = 0;
    Value value;
};

struct ExecOptions {
    CommandType type = CommandType::Text;
    int timeoutSeconds = 0;  // 0: no time-out
    bool prepared = false;
};

// A forward-only result: fetch() moves to the next row and says whether there
// is one; values are read by position from the current row.
class DriverCursor {
public:
    virtual ~DriverCursor() = default;
    virtual int columnCount() const = 0;
    virtual QString columnName(int index) const = 0;
    // The column's type as its table declares it (CHAR(5), NUMBER(38)),
    // or empty for an expression or where the driver does not know it.
    virtual QString columnType(int) const { return {}; }
    virtual bool fetch() = 0;
    virtual Value value(int index) const = 0;
};

struct ExecResult {
    std::unique_ptr<DriverCursor> cursor;  // null when the statement has no result set
    long long rowsAffected = -1;           // -1 when not known or not applicable
};

// One logged-on session. Outside a transaction begun with begin(), every
// statement commits by itself.
class DriverSession {
public:
    virtual ~DriverSession() = default;
    // For CommandType::StoredProcedure, sql is the procedure's name and the
    // parameters are its arguments in order.
    virtual ExecResult execute(const QString& sql, std::vector<BoundParam>& params,
                               const ExecOptions& options) = 0;
    virtual void begin() = 0;     // refused when a transaction is already begun
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    virtual void close() = 0;
    // Warnings the server gave since they were last taken (a password about
    // to expire at logon), each as the server worded it, oldest first.
    virtual QStringList takeWarnings() { return {}; }
};

struct LogonInfo {
    QString service;
    QString user;
    QString password;
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual QString name() const = 0;
    virtual std::unique_ptr<DriverSession> logon(const LogonInfo& logon) = 0;
};

// The driver that new connections use; chosen once at start-up.
void setDefaultDriver(std::shared_ptr<Driver> driver);
std::shared_ptr<Driver> defaultDriver();

}  // namespace sirol::db
