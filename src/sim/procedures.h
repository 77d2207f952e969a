#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "common/db/driver.h"

// Stored procedures of the demo instance. Each is C++ code registered by
// name; a session calls it for CommandType::StoredProcedure.
namespace sirol::sim {

// What a handler may use of the calling session.
class ProcedureContext {
public:
    virtual ~ProcedureContext() = default;
    virtual QString user() const = 0;
    virtual bool isDba() const = 0;
    // Runs an Oracle statement in the calling session.
    virtual db::ExecResult run(const QString& oracleSql, std::vector<db::BoundParam>& params) = 0;
};

// Arguments come in call order; the handler writes Output and InputOutput
// values back into them and throws DbError to fail.
using ProcedureHandler = std::function<void(ProcedureContext&, std::vector<db::BoundParam>&)>;

// name: "PACKAGE.PROCEDURE" or "PROCEDURE", without owner; callers may
// prefix SYS. or PUBLIC. as Oracle's public synonyms allow.
void registerProcedure(const QString& name, ProcedureHandler handler);

// Runs the named procedure; an unknown name fails as Oracle's PLS-00201.
void callProcedure(const QString& name, ProcedureContext& context, std::vector<db::BoundParam>& params);

}  // namespace sirol::sim
