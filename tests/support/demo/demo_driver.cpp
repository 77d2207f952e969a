#include "support/demo/demo_driver.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "oracle/logging/call_log.h"
#include "oracle/oracle.h"
#include "platform/clock.h"
#include "sim/sim.h"

namespace sirol::test {

namespace {

// Over the Oracle driver, the calls of the whole run are held against the
// sequences a real client allows.
class CallLogCheck final : public ::testing::Environment {
public:
    void TearDown() override { EXPECT_EQ(callFaults(loggedCalls()), QStringList()); }
};

const bool checked = [] {
    ::testing::AddGlobalTestEnvironment(new CallLogCheck);
    return true;
}();

}  // namespace

bool overOracleDriver()
{
    return qEnvironmentVariable("SIROL_TEST_DRIVER") == QLatin1String("oracle");
}

namespace {

std::int64_t testMillis() { return clock().millis(); }
std::int64_t testEpochMillis() { return clock().now().toMSecsSinceEpoch(); }

// The stand-in reads the time through the test's own clock, so a test that
// steps its clock steps the demo instance inside the stand-in too.
void lendClockToStandin()
{
    const QByteArray library = qgetenv("SIROL_OCI_LIBRARY");
    if (library.isEmpty()) return;
    void* handle = dlopen(library.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    using Lend = void (*)(std::int64_t (*)(), std::int64_t (*)());
    if (auto lend = reinterpret_cast<Lend>(dlsym(handle, "sirolStandinUseClock"))) lend(testMillis, testEpochMillis);
    // The handle stays open: the driver opens the same library later.
}

}  // namespace

std::shared_ptr<db::Driver> demoDriver(const QString& instanceFolder)
{
    if (!overOracleDriver()) return sim::makeDriver(instanceFolder);
    lendClockToStandin();
    // The stand-in reads its instance folder at each logon.
    qputenv("SIROL_STANDIN_INSTANCE", instanceFolder.toUtf8());
    return oracle::makeDriver();
}

}  // namespace sirol::test
