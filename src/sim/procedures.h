#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/db/driver.h"
#include "common/db/error.h"

// Stored procedures of the demo instance. Each is C++ code registered by
// name; a session calls it for CommandType::StoredProcedure and for the
// calls of an anonymous block.
namespace sirol::sim {

// What a handler may use of the calling session.
class ProcedureContext {
public:
    virtual ~ProcedureContext() = default;
    virtual QString user() const = 0;
    // Runs an Oracle statement in the calling session.
    virtual db::ExecResult run(const QString& oracleSql, std::vector<db::BoundParam>& params) = 0;
};

// Arguments come in call order; the handler writes Output and InputOutput
// values back into them and throws DbError to fail. The literals TRUE and
// FALSE of a block arrive as Integer 1 and 0.
using ProcedureHandler = std::function<void(ProcedureContext&, std::vector<db::BoundParam>&)>;

// name: "PACKAGE.PROCEDURE" or "PROCEDURE", without owner; callers may
// prefix SYS. or PUBLIC. as Oracle's public synonyms allow.
// A dbaOnly procedure belongs to a SYS package that only logins with DBA
// rights see; for the others it does not exist.
// formals: the parameters' names in order (upper case), for calls in named
// notation; a handler so called gets one argument for each formal, null where
// the call leaves it out.
void registerProcedure(const QString& name, ProcedureHandler handler, bool dbaOnly = false, const QStringList& formals = {});

// The formals of a registered procedure; empty when it has none listed.
QStringList procedureFormals(const QString& name);

// A package constant a block may pass, as "DBMS_STATS.AUTO_SAMPLE_SIZE".
void registerPackageConstant(const QString& name, const db::BoundParam& value);
std::optional<db::BoundParam> packageConstant(const QString& name);

// The handler of the named procedure as a login with or without DBA rights
// sees it; empty when there is none.
ProcedureHandler findProcedure(const QString& name, bool dba = true);

// Oracle's error for a call of an unknown procedure, at a line and column
// of the block that calls it. A package the login does not see is named
// itself, without the procedure.
db::DbError unknownProcedure(const QString& name, int line, int column, bool dba = true);

}  // namespace sirol::sim
