#include "platform/clock.h"

#include <chrono>

#include "platform/service_slot.h"

namespace sirol {

namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::int64_t millis() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

constinit ServiceSlot<Clock, SystemClock> g_clock;

}  // namespace

Clock& clock() { return g_clock.get(); }
void setClock(std::unique_ptr<Clock> c) { g_clock.set(std::move(c)); }

}  // namespace sirol
