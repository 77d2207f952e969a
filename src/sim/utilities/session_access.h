#pragma once

// The start of a run and the logon both programs make, with the utilities'
// messages for a bad parameter, an unwritable log and a refused logon, and
// small helpers over the session.

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "common/db/session.h"
#include "sim/utilities/params.h"
#include "sim/utilities/utility_log.h"

namespace sirol::sim::utilities {

// How one program opens a run: its message prefix, its line for bad
// parameters, its line for a log it cannot write (%1 the log's name), the
// banner's word and its HELP=Y text.
struct RunStart {
    const char* prefix;
    const char* paramFailure;
    const char* logFailure;
    const char* banner;
    void (*help)(UtilityLog&);
};

// Reads the parameters into p and hands them to read (a ParamError from
// either fails the run), answers HELP=Y, opens the log and writes the banner.
// Gives the exit status when the run ends here.
std::optional<int> startRun(const RunStart& start, const QStringList& args, const QStringList& keys, Params& p, UtilityLog& log,
                            const std::function<void(const Params&)>& read);

struct Logged {
    std::unique_ptr<db::Connection> conn;
    QString user;  // upper case
    bool dba = false;
};

// prefix "EXP" or "IMP". Reports a refused logon in the log and gives nullopt.
std::optional<Logged> logOn(const QString& instanceFolder, const Params& p, const QString& prefix, UtilityLog& log);

// A name as it goes into a statement: plain names as they are, others quoted.
QString sqlName(const QString& name);
QString qualified(const QString& owner, const QString& name);

// The utilities' "ORACLE error N encountered" lines for a failed statement.
void oracleError(UtilityLog& log, const QString& prefix, const db::DbError& e);

}  // namespace sirol::sim::utilities
