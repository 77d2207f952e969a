#pragma once

// The logon both programs make, with the utilities' messages for a refused
// one, and small helpers over the session.

#include <memory>
#include <optional>

#include <QString>

#include "common/db/session.h"
#include "sim/utilities/params.h"
#include "sim/utilities/utility_log.h"

namespace sirol::sim::utilities {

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
