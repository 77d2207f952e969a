#include <gtest/gtest.h>

#include "oracle/logging/call_log.h"
#include "oracle/oci_api.h"
#include "support/driver_test.h"

namespace sirol::test {
namespace {

namespace oci = oracle::oci;

TEST(OracleCallLog, FaultsAreNamed)
{
    int stmt = 0, err = 0, svc = 0, other = 0;
    const auto call = [&](const char* name, int rc, const void* handle = nullptr, unsigned mode = 0, int query = 0) {
        return SirolLoggedCall{name, rc, handle, &err, mode, query};
    };
    const SirolLoggedCall read{"OCIErrorGet", oci::SUCCESS, &err, &err, oci::HTYPE_ERROR, 0};
    struct Case {
        std::vector<SirolLoggedCall> calls;
        QStringList faults;
    };
    const Case cases[] = {
        {{call("OCIStmtExecute", 0, &stmt, 0, 1), call("OCIStmtFetch2", oci::NO_DATA, &stmt),
          call("OCIStmtFetch2", oci::ERROR, &stmt)},
         {"OCIStmtFetch2 after OCI_NO_DATA"}},
        {{call("OCIStmtFetch2", oci::NO_DATA, &stmt), call("OCIStmtExecute", 0, &stmt, 0, 1), call("OCIStmtFetch2", 0, &stmt),
          call("OCIStmtFetch2", oci::NO_DATA, &other)},
         {}},
        {{call("OCIStmtExecute", 0, &stmt, oci::COMMIT_ON_SUCCESS, 1), call("OCIStmtExecute", 0, &stmt, oci::COMMIT_ON_SUCCESS, 0)},
         {"a query executed with OCI_COMMIT_ON_SUCCESS"}},
        {{call("OCIStmtExecute", oci::SUCCESS_WITH_INFO, &stmt), call("OCIAttrGet", 0, &stmt)},
         {"the warning of OCIStmtExecute was not read before OCIAttrGet"}},
        {{call("OCISessionBegin", oci::SUCCESS_WITH_INFO, &svc), read, call("OCIAttrSet", 0, &svc)}, {}},
        {{call("OCIStmtFetch2", oci::SUCCESS_WITH_INFO, &stmt)}, {"the warning of OCIStmtFetch2 was never read"}},
        {{call("OCIStmtRelease", oci::INVALID_HANDLE, &stmt)}, {"OCIStmtRelease was given an invalid handle"}},
        {{call("OCITransRollback", oci::ERROR, &svc), read, call("OCISessionEnd", 0, &svc)},
         {"OCISessionEnd after a failed OCITransRollback"}},
        {{call("OCITransRollback", 0, &svc), call("OCISessionEnd", 0, &svc)}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(callFaults(c.calls), c.faults) << c.calls.front().name;
}

}  // namespace
}  // namespace sirol::test
