#include <gtest/gtest.h>

#include <climits>

#include "common/formats.h"

namespace sirol {
namespace {

struct RoundCase {
    double value;
    int decimals;
    double expected;
};

TEST(RoundHalfEven, RoundsDecimalHalvesToTheEvenNeighbour)
{
    const RoundCase cases[] = {
        {2.5, 0, 2.0},     {3.5, 0, 4.0},      {-2.5, 0, -2.0},   {0.5, 0, 0.0},   {1.5, 0, 2.0},
        {2.51, 0, 3.0},    {2.25, 1, 2.2},     {2.35, 1, 2.4},    {0.15, 1, 0.2},  {0.05, 1, 0.0},
        {1.005, 2, 1.0},   {2.675, 2, 2.68},   {0.125, 2, 0.12},  {9.995, 2, 10.0}, {99.5, 0, 100.0},
        {1e-10, 2, 0.0},   {125.0, -1, 120.0}, {135.0, -1, 140.0}, {12.3456, 6, 12.3456}, {1e300, 2, 1e300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
}

TEST(RoundHalfAway, RoundsDecimalHalvesAwayFromZero)
{
    const RoundCase cases[] = {
        {2.5, 0, 3.0}, {-2.5, 0, -3.0}, {0.5, 0, 1.0}, {2.25, 1, 2.3}, {2.45, 1, 2.5},
        {2.44, 1, 2.4}, {-0.4, 0, 0.0}, {1.005, 2, 1.01},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfAway(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
}

TEST(Formats, CountsGroupThousands)
{
    const std::pair<long long, const char*> cases[] = {
        {0, "0"},         {7, "7"},         {999, "999"},     {1000, "1,000"},
        {1234567, "1,234,567"}, {-1234, "-1,234"}, {-999, "-999"}, {4294967296LL, "4,294,967,296"},
        {LLONG_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(formatCount(value), QString::fromUtf8(expected)) << value;
}

TEST(Formats, BlankZeroCountLeavesZeroEmpty)
{
    EXPECT_EQ(formatCountBlankZero(0), QString());
    EXPECT_EQ(formatCountBlankZero(1234), QStringLiteral("1,234"));
    EXPECT_EQ(formatCountBlankZero(-5), QStringLiteral("-5"));
}

TEST(Formats, RatioHasTwoDecimalsRoundedHalfEven)
{
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.00"},      {12.345, "12.34"}, {12.355, "12.36"}, {99.999, "100.00"},
        {-0.001, "0.00"},   {0.125, "0.12"},   {1234.5, "1234.50"}, {98.7654, "98.77"}, {-3.14159, "-3.14"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(formatRatio(value), QString::fromUtf8(expected)) << value;
}

TEST(Formats, ZeroFormatRoundsHalvesAway)
{
    const std::pair<double, const char*> cases[] = {
        {2.5, "3"}, {3.5, "4"}, {-2.5, "-3"}, {0.4, "0"}, {2.49, "2"}, {1234567.5, "1234568"}, {-0.4, "0"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(formatZero(value), QString::fromUtf8(expected)) << value;
}

struct SizeCase {
    long long bytes;
    const char* label;
    const char* grid;
    const char* list;
};

TEST(Formats, ByteSizesInTheirThreeForms)
{
    const SizeCase cases[] = {
        {1234567, "1,234,567  (1M 181K)", "1M 181K", "1M 181K"},
        {524288, "524,288  (512K)", "512K", "512K"},
        {104857600, "104,857,600  (100M)", "100M ", "100M"},
        {1048576, "1,048,576  (1M)", "1M ", "1M"},
        {1048575, "1,048,575  (1023K)", "1023K", "1023K"},
        {1023, "1,023  (0K)", "0K", "0K"},
        {0, "0  (0K)", "0K", "0K"},
        {2147483648LL, "2,147,483,648  (2048M)", "2048M ", "2048M"},
        {5000000000LL, "5,000,000,000  (4768M 380K)", "4768M 380K", "4768M 380K"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sizeLabelText(c.bytes), QString::fromUtf8(c.label)) << c.bytes;
        EXPECT_EQ(sizeGridText(c.bytes), QString::fromUtf8(c.grid)) << c.bytes;
        EXPECT_EQ(sizeListText(c.bytes), QString::fromUtf8(c.list)) << c.bytes;
    }
}

TEST(ElapsedTime, WritesHoursMinutesAndSecondsFromTheFirstNonZeroUnit)
{
    const std::pair<long long, const char*> cases[] = {
        {0, "\n\n수행시간 0초 걸렸습니다."},
        {59, "\n\n수행시간 59초 걸렸습니다."},
        {60, "\n\n수행시간 1분 0초 걸렸습니다."},
        {65, "\n\n수행시간 1분 5초 걸렸습니다."},
        {-65, "\n\n수행시간 1분 5초 걸렸습니다."},
        {3600, "\n\n수행시간 1시간 0분 0초 걸렸습니다."},
        {3661, "\n\n수행시간 1시간 1분 1초 걸렸습니다."},
        {90005, "\n\n수행시간 25시간 0분 5초 걸렸습니다."},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(elapsedTimeMessage(seconds), QString::fromUtf8(expected)) << seconds;
}

TEST(ElapsedTime, ClockReadingsCountWholeSecondsEitherWayRound)
{
    const QDateTime start(QDate(2024, 3, 1), QTime(10, 0, 0, 900));
    const QDateTime end(QDate(2024, 3, 1), QTime(10, 1, 5, 100));
    EXPECT_EQ(elapsedTimeMessage(start, end), QString::fromUtf8("\n\n수행시간 1분 5초 걸렸습니다."));
    EXPECT_EQ(elapsedTimeMessage(end, start), QString::fromUtf8("\n\n수행시간 1분 5초 걸렸습니다."));
}

}  // namespace
}  // namespace sirol
