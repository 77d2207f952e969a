// The storage window's logic without widgets: size texts, percentages,
// the failure report and the layout's column widths.
#include <gtest/gtest.h>

#include "common/formats.h"
#include "storage/storage_logic.h"
#include "support/driver_test.h"

using namespace sirol;
using namespace sirol::storage;

namespace {

TEST(StorageTexts, TheThreeSizeForms)
{
    const struct {
        long long bytes;
        const char* label;
        const char* grid;
        const char* list;
    } cases[] = {
        {1234567, "1,234,567  (1M 181K)", "1M 181K", "1M 181K"},
        {524288, "524,288  (512K)", "512K", "512K"},
        {1048576, "1,048,576  (1M)", "1M ", "1M"},
        {104857600, "104,857,600  (100M)", "100M ", "100M"},
        {105381888, "105,381,888  (100M 512K)", "100M 512K", "100M 512K"},
        {1048575, "1,048,575  (1023K)", "1023K", "1023K"},
        {1023, "1,023  (0K)", "0K", "0K"},
        {0, "0  (0K)", "0K", "0K"},
        {2147483648LL, "2,147,483,648  (2048M)", "2048M ", "2048M"},
        {2684354560LL, "2,684,354,560  (2560M)", "2560M ", "2560M"},
        {2789212160LL, "2,789,212,160  (2660M)", "2660M ", "2660M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(sizeLabelText(c.bytes), QString::fromLatin1(c.label));
        EXPECT_EQ(sizeGridText(c.bytes), QString::fromLatin1(c.grid));
        EXPECT_EQ(sizeListText(c.bytes), QString::fromLatin1(c.list));
    }
}

TEST(StorageTexts, PercentagesAndMaskedNumbers)
{
    EXPECT_EQ(reformat_grouped(QStringLiteral("     10,240")), QStringLiteral("10,240"));
    EXPECT_EQ(reformat_grouped(QStringLiteral("0")), QString());
    EXPECT_EQ(reformat_grouped(QStringLiteral("###########")), QString());
    EXPECT_EQ(used_share(QStringLiteral(" 45.30")), 45.3);
    EXPECT_EQ(used_share(QStringLiteral("100")), 100.0);
    EXPECT_EQ(used_share(QStringLiteral("######")), 100.0);  // an overflowing mask
    EXPECT_EQ(used_share(QStringLiteral("x")), std::nullopt);
    // Waits as a share of consistent gets.
    EXPECT_EQ(wait_panel_row(QStringLiteral("1234"), QStringLiteral(".01234")), QStringList({"1,234", "1.23"}));
    EXPECT_EQ(wait_panel_row(QStringLiteral("0"), QStringLiteral("0")), QStringList({"0", "0.00"}));
    EXPECT_EQ(wait_panel_row(QStringLiteral("7"), QString()), QStringList({"7", ""}));  // no consistent gets at all
}

TEST(StorageTexts, FailureReport)
{
    EXPECT_EQ(failure_message(QStringLiteral("ORA-00942: table or view does not exist")), QStringLiteral("접속 권한이 없습니다."));
    EXPECT_EQ(failure_message(QStringLiteral("ORA-01031: insufficient privileges")), QStringLiteral("ORA-01031: insufficient privileges"));
    EXPECT_EQ(failure_message(QString()), std::nullopt);
}

TEST(StorageLayout, ColumnWidths)
{
    // Just below 11700 twips the unit is (w - 31) / 100; from 11700 on (w - 121) / 100.
    EXPECT_EQ(upper_column_widths(3, 11699)[0], static_cast<int>(roundHalfEven(27 * (11699 - 31) / 100.0, 0)));
    EXPECT_EQ(upper_column_widths(3, 11700)[0], static_cast<int>(roundHalfEven(27 * (11700 - 121) / 100.0, 0)));
    const std::vector<int> ts = upper_column_widths(1, 10031);
    ASSERT_EQ(ts.size(), 10u);
    EXPECT_EQ(ts[0], 1400);
    EXPECT_EQ(ts[8], 950);  // 9 units and 50 twips
    const std::vector<int> df = upper_column_widths(2, 10031);
    EXPECT_EQ(df[0], 1);
    EXPECT_EQ(df[1], 1250);
    EXPECT_TRUE(upper_column_widths(0, 10031).empty());
    EXPECT_EQ(tab_column_widths("mshf_cf", 75), std::vector<int>({5250, 2175}));
    EXPECT_EQ(tab_column_widths("mshf_rl", 10.5), std::vector<int>({94, 210, 735}));  // 94.5 goes to the even 94
}

}  // namespace
