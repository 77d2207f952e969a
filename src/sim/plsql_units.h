#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/db/driver.h"
#include "common/db/error.h"

// Stored procedures and functions of the simple kind: parameters,
// declarations, assignments, IF, loops (LOOP, WHILE, FOR), EXIT, RETURN,
// static SQL (SELECT ... INTO, INSERT, UPDATE, DELETE), calls, COMMIT,
// ROLLBACK, RAISE_APPLICATION_ERROR, DBMS_OUTPUT and exception handlers.
// Expressions are SQL expressions, evaluated by the instance.
namespace sirol::sim {

struct ProgramUnit;

// Where a unit's SQL runs.
class UnitRunner {
public:
    virtual ~UnitRunner() = default;
    // Runs one Oracle statement; the rows of a query, none otherwise.
    virtual std::vector<std::vector<db::Value>> run(const QString& sql, std::vector<db::BoundParam>& binds) = 0;
    // The column names of the last query run, when the runner knows them.
    QStringList columns;
    // The rows the last statement changed, -1 when it was no DML.
    long long rowsAffected = -1;
    // Calls another stored procedure; it writes OUT arguments back.
    virtual void call(const QString& name, std::vector<db::BoundParam>& args) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

// Reads CREATE [OR REPLACE] PROCEDURE | FUNCTION. What the instance could
// not run fails as Oracle's compiler does: ORA-06550 with line and column,
// then the PLS- message.
// prelude: declarations the unit sees besides its own (a package's
// declared part and body), whose TYPEs it takes.
std::shared_ptr<const ProgramUnit> parseUnit(const QString& source, const QString& prelude = {});

QString unitName(const ProgramUnit& unit);
bool isFunction(const ProgramUnit& unit);
// The declared types of the unit's parameters, in order.
std::vector<db::ParamType> parameterTypes(const ProgramUnit& unit);

// Runs the unit with arguments in parameter order (missing ones take their
// defaults); OUT and IN OUT values are written back. A function's value is
// returned. owner names the unit in ORA-06512 lines.
db::Value runUnit(const ProgramUnit& unit, const QString& owner, std::vector<db::BoundParam>& args, UnitRunner& runner);

}  // namespace sirol::sim
