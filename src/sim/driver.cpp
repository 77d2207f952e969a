#include <future>
#include <mutex>

#include <QStandardPaths>

#include "common/db/error.h"
#include "sim/instance.h"
#include "sim/session.h"
#include "sim/sim.h"

namespace sirol::sim {

namespace {

class SimDriver final : public db::Driver {
public:
    explicit SimDriver(QString folder) : folder_(std::move(folder)) {}
    // A logon still waiting for the instance when the driver goes waits here.
    ~SimDriver() override
    {
        if (opening_.valid()) opening_.wait();
    }

    void openInBackground()
    {
        opening_ = std::async(std::launch::async, [folder = folder_] { return Instance::open(folder); });
    }

    QString name() const override { return QStringLiteral("sim"); }

    std::unique_ptr<db::DriverSession> logon(const db::LogonInfo& logon) override
    {
        const std::shared_ptr<Instance> inst = instance();
        const QString service = logon.service.trimmed();
        if (!service.isEmpty() && service.compare(inst->seed().service, Qt::CaseInsensitive) != 0)
            throw db::DbError::ora(12154, QStringLiteral("TNS:could not resolve the connect identifier specified"));
        return inst->logon(logon.user, logon.password);
    }

private:
    std::shared_ptr<Instance> instance()
    {
        const std::lock_guard lock(mutex_);
        // get() hands over what stopped the opening, once; a later logon opens again.
        if (!instance_ && opening_.valid()) instance_ = opening_.get();
        if (!instance_) instance_ = Instance::open(folder_);
        return instance_;
    }

    QString folder_;
    std::mutex mutex_;
    std::shared_ptr<Instance> instance_;
    std::future<std::shared_ptr<Instance>> opening_;
};

}  // namespace

std::shared_ptr<db::Driver> makeDriver(const QString& instanceFolder)
{
    return std::make_shared<SimDriver>(instanceFolder);
}

std::shared_ptr<db::Driver> startDriver(const QString& instanceFolder)
{
    auto driver = std::make_shared<SimDriver>(instanceFolder);
    if (Instance::existsIn(instanceFolder))
        driver->openInBackground();
    else
        Instance::open(instanceFolder);
    return driver;
}

QString defaultInstanceFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/demo");
}

}  // namespace sirol::sim
