#pragma once

#include <memory>

#include <QString>

#include "common/db/driver.h"

namespace sirol::test {

// The driver end-to-end tests open a demo instance with: the demo instance's
// own driver, or, with SIROL_TEST_DRIVER=oracle, the Oracle client driver
// over the stand-in client library (SIROL_OCI_LIBRARY names it), so the same
// window tests run through the driver users connect to servers with.
std::shared_ptr<db::Driver> demoDriver(const QString& instanceFolder);

bool overOracleDriver();

}  // namespace sirol::test
