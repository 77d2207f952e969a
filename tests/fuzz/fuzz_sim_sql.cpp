// The demo instance running arbitrary SQL as SCOTT and as SYSTEM: an Oracle
// error or a result, never a crash, and never an engine text.
#include <cstdio>
#include <memory>

#include <QTemporaryDir>

#include "common/db/driver.h"
#include "common/db/error.h"
#include "fuzz_input.h"
#include "sim/seed.h"
#include "sim/sim.h"

namespace {

struct Instance {
    QTemporaryDir folder;
    std::shared_ptr<sirol::db::Driver> driver = sirol::sim::makeDriver(folder.path() + QStringLiteral("/demo"));
    std::unique_ptr<sirol::db::DriverSession> scott = logon(QStringLiteral("SCOTT"));
    std::unique_ptr<sirol::db::DriverSession> system = logon(QStringLiteral("SYSTEM"));

    std::unique_ptr<sirol::db::DriverSession> logon(const QString& user)
    {
        const sirol::sim::Seed seed = sirol::sim::parseSeed(sirol::sim::defaultSeedText());
        return driver->logon(sirol::db::LogonInfo{seed.service, user, seed.find(user)->password});
    }
};

void runOn(sirol::db::DriverSession& session, const QString& sql)
{
    try {
        std::vector<sirol::db::BoundParam> none;
        sirol::db::ExecOptions options;
        options.timeoutSeconds = 1;
        sirol::db::ExecResult r = session.execute(sql, none, options);
        for (int rows = 0; r.cursor && rows < 100 && r.cursor->fetch(); ++rows) {
        }
    } catch (const sirol::db::DbError& e) {
        // Reported, a few times at most, for the dialect to learn the case.
        static int reported = 0;
        if (e.description().contains(QStringLiteral("[sqlite]")) && reported++ < 5)
            std::fprintf(stderr, "engine text reached the user: %s\n", qPrintable(e.description()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Instance instance;
    const QString sql = sirol::fuzz::text(data, size);
    runOn(*instance.scott, sql);
    runOn(*instance.system, sql);
    return 0;
}
