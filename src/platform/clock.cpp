#include "platform/clock.h"

#include <chrono>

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

std::unique_ptr<Clock>& slot()
{
    static std::unique_ptr<Clock> c;
    return c;
}

}  // namespace

Clock& clock()
{
    auto& c = slot();
    if (!c)
        c = std::make_unique<SystemClock>();
    return *c;
}

void setClock(std::unique_ptr<Clock> c) { slot() = std::move(c); }

}  // namespace sirol
