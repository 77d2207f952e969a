#include "common/db/driver.h"

namespace sirol::db {

namespace {
std::shared_ptr<Driver>& slot()
{
    static std::shared_ptr<Driver> driver;
    return driver;
}
}  // namespace

void setDefaultDriver(std::shared_ptr<Driver> driver) { slot() = std::move(driver); }
std::shared_ptr<Driver> defaultDriver() { return slot(); }

}  // namespace sirol::db
