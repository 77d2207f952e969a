// A DATE goes between the driver and the client library as its wall-clock
// parts: a time that a clock change skips in the program's zone stays as the
// server holds it.
#include <gtest/gtest.h>

#include <ctime>

#include "oracle/values.h"

namespace sirol::test {
namespace {

TEST(OracleDateParts, TimesInAClockChangeGapStayAsTheServerHoldsThem)
{
    const QByteArray had = qgetenv("TZ");
    const bool set = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");  // 2026-03-29 02:00 -> 03:00
    tzset();
    OCIDate d{};
    d.OCIDateYYYY = 2026;
    d.OCIDateMM = 3;
    d.OCIDateDD = 29;
    d.OCIDateTime.OCITimeHH = 2;
    d.OCIDateTime.OCITimeMI = 30;
    d.OCIDateTime.OCITimeSS = 5;
    const db::Value v = oracle::dateValue(d);
    EXPECT_EQ(v.toString(), QStringLiteral("2026-03-29 02:30:05"));
    const OCIDate back = oracle::toOciDate(v.day(), v.time());
    EXPECT_EQ(back.OCIDateYYYY, 2026);
    EXPECT_EQ(back.OCIDateDD, 29);
    EXPECT_EQ(back.OCIDateTime.OCITimeHH, 2);
    EXPECT_EQ(back.OCIDateTime.OCITimeMI, 30);
    EXPECT_EQ(back.OCIDateTime.OCITimeSS, 5);
    if (set) qputenv("TZ", had);
    else qunsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace sirol::test
