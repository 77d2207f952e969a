#include "sim/sql_trace.h"

#include <mutex>

#include "common/db/error.h"
#include "sim/perf_model.h"
#include "sim/procedures.h"
#include "sim/session.h"

namespace sirol::sim {

namespace {

using db::DbError;

// A NUMBER argument from what was bound: numbers as they are, text converted
// as PL/SQL converts it.
long long numberArgument(const db::BoundParam& p)
{
    const db::Value& v = p.value;
    if (v.isNull()) return 0;
    if (v.kind() == db::Value::Kind::Number) return v.toLongLong();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok) throw DbError::ora(6502, QStringLiteral("PL/SQL: numeric or value error: character to number conversion error"));
    return static_cast<long long>(d);
}

bool booleanArgument(const db::BoundParam& p)
{
    const QString s = p.value.toString().trimmed().toUpper();
    return s == u"1" || s == u"TRUE";
}

void setSqlTraceInSession(ProcedureContext& ctx, std::vector<db::BoundParam>& args)
{
    if (args.size() != 3)
        throw DbError(QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00306: wrong number or types of arguments in call to "
                                     "'SET_SQL_TRACE_IN_SESSION'\nORA-06550: line 1, column 7:\nPL/SQL: Statement ignored"),
                      6550);
    const long long sid = numberArgument(args[0]);
    const long long serial = numberArgument(args[1]);
    const bool on = booleanArgument(args[2]);
    auto* session = dynamic_cast<SimSession*>(&ctx);
    const std::shared_ptr<PerfModel> model = session ? session->simConnection().perf : nullptr;
    if (!model || !model->setSqlTrace(sid, serial, on))
        throw DbError::ora(30, QStringLiteral("User session ID does not exist."));
}

}  // namespace

void registerTraceProcedures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerProcedure(QStringLiteral("DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION"), setSqlTraceInSession, true);
    });
}

}  // namespace sirol::sim
