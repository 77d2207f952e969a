#include <gtest/gtest.h>

#include "oracle/values.h"
#include "oracle_fixture.h"

namespace sirol::test {
namespace {

TEST(OracleValues, NumberTextStaysExact)
{
    const std::pair<const char*, const char*> cases[] = {
        {"42", "42"},
        {".5", "0.5"},
        {"-.25", "-0.25"},
        {"12345678901234567890.123456789", "12345678901234567890.123456789"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"1.0E+125", "1.0E+125"},
        {" 7 ", "7"},
    };
    for (const auto& [text, expected] : cases) {
        const db::Value v = oracle::numberValue(QByteArrayView(text));
        EXPECT_EQ(v.kind(), db::Value::Kind::Number) << text;
        EXPECT_EQ(v.exact(), QString::fromLatin1(expected)) << text;
    }
}

TEST(OracleValues, TextCutInsideACharacterDropsItsStart)
{
    const QByteArray s = QStringLiteral("aé€😀").toUtf8();  // 1 + 2 + 3 + 4 bytes
    const std::pair<int, QString> cases[] = {
        {10, QStringLiteral("aé€😀")}, {9, QStringLiteral("aé€")}, {7, QStringLiteral("aé€")},
        {6, QStringLiteral("aé€")},    {5, QStringLiteral("aé")},  {2, QStringLiteral("a")},
        {1, QStringLiteral("a")},      {0, QString()},
    };
    for (const auto& [size, expected] : cases) EXPECT_EQ(oracle::utf8Prefix(s.constData(), size), expected) << size;
}

TEST(OracleValues, DatesGoBothWays)
{
    const QDateTime dt(QDate(1981, 12, 3), QTime(23, 59, 58));
    const OCIDate d = oracle::toOciDate(dt);
    EXPECT_EQ(d.OCIDateYYYY, 1981);
    EXPECT_EQ(d.OCIDateMM, 12);
    EXPECT_EQ(d.OCIDateDD, 3);
    EXPECT_EQ(d.OCIDateTime.OCITimeHH, 23);
    EXPECT_EQ(d.OCIDateTime.OCITimeMI, 59);
    EXPECT_EQ(d.OCIDateTime.OCITimeSS, 58);
    EXPECT_EQ(oracle::fromOciDate(d), dt);
}

TEST(OracleValues, LostConnectionCodes)
{
    for (int code : {3113, 3114, 3135, 12537, 28, 1012, 1092})
        EXPECT_TRUE(oracle::isConnectionLost(code)) << code;
    for (int code : {0, 1, 942, 1013, 1017, 6502})
        EXPECT_FALSE(oracle::isConnectionLost(code)) << code;
}

}  // namespace
}  // namespace sirol::test
