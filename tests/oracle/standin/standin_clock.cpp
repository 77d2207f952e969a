// The stand-in's clock, taken from the test that loads it: the demo instance
// inside the stand-in then steps its workload with the test's stepped clock.
#include <cstdint>

#include "platform/clock.h"

namespace {

using Reading = std::int64_t (*)();

class BorrowedClock final : public sirol::Clock {
public:
    BorrowedClock(Reading millis, Reading epochMillis) : millis_(millis), epochMillis_(epochMillis) {}
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(epochMillis_()); }
    std::int64_t millis() const override { return millis_(); }

private:
    Reading millis_, epochMillis_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void sirolStandinUseClock(Reading millis, Reading epochMillis)
{
    if (millis && epochMillis) sirol::setClock(std::make_unique<BorrowedClock>(millis, epochMillis));
    else sirol::setClock(nullptr);
}
