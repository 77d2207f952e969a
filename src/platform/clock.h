#pragma once

#include <cstdint>
#include <memory>

#include <QDateTime>

namespace sirol {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;          // date and time of day
    virtual std::int64_t millis() const = 0;    // monotonic millisecond counter
};

Clock& clock();
void setClock(std::unique_ptr<Clock> clock);  // null restores the system clock

}  // namespace sirol
