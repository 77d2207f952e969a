#pragma once

#include <vector>

#include <QStringList>

#include "oracle/logging/logged_call.h"

namespace sirol::test {

// The calls the logging client library has recorded since it was loaded or
// last cleared; empty when the driver runs over another library.
std::vector<SirolLoggedCall> loggedCalls();
void clearLoggedCalls();

// What in a record of calls breaks the rules a real client keeps: a fetch
// after OCI_NO_DATA, an invalid handle, a warning (OCI_SUCCESS_WITH_INFO)
// not read before its error handle is used again, a query executed with
// OCI_COMMIT_ON_SUCCESS, a session ended after its rollback failed. Empty
// when nothing does.
QStringList callFaults(const std::vector<SirolLoggedCall>& calls);

}  // namespace sirol::test
