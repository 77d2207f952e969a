#include <gtest/gtest.h>

#include <thread>

#include "platform/clock.h"
#include "support/doubles.h"

namespace sirol {
namespace {

TEST(Clock, SystemClockReadsTheTimeOfDayAndASteadyCounter)
{
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = clock().now();
    EXPECT_LE(before.msecsTo(now), 1000);
    EXPECT_GE(before.msecsTo(now), 0);

    const auto start = clock().millis();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(clock().millis() - start, 20);
}

TEST(Clock, FakeReplacesItAndNullRestoresIt)
{
    {
        test::ScopedClock fake;
        fake->advance(1500);
        EXPECT_EQ(clock().millis(), 1500);
        EXPECT_EQ(clock().now(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 6, 500)));
    }
    EXPECT_LE(QDateTime::currentDateTime().msecsTo(clock().now()), 1000);
}

}  // namespace
}  // namespace sirol
