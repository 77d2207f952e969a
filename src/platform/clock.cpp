#include "platform/clock.h"

#include <chrono>

#include "platform/service_slot.h"

namespace sirol {

namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override
    {
        // A local time costs a time-zone lookup (a file check) each time: calls
        // within one millisecond, as a run of statements makes, share one.
        thread_local qint64 lastMSecs = -1;
        thread_local QDateTime last;
        const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
        if (msecs != lastMSecs) {
            last = QDateTime::fromMSecsSinceEpoch(msecs);
            lastMSecs = msecs;
        }
        return last;
    }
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
