#include "support/demo/demo_driver.h"

#include "oracle/oracle.h"
#include "sim/sim.h"

namespace sirol::test {

bool overOracleDriver()
{
    return qEnvironmentVariable("SIROL_TEST_DRIVER") == QLatin1String("oracle");
}

std::shared_ptr<db::Driver> demoDriver(const QString& instanceFolder)
{
    if (!overOracleDriver()) return sim::makeDriver(instanceFolder);
    // The stand-in reads its instance folder at each logon.
    qputenv("SIROL_STANDIN_INSTANCE", instanceFolder.toUtf8());
    return oracle::makeDriver();
}

}  // namespace sirol::test
