#include <gtest/gtest.h>

#include <cmath>

#include "common/twips.h"

namespace sirol {
namespace {

struct Case {
    double from;
    double dpi;
    int expected;
};

TEST(Twips, ToPixelsThroughDpiWithHalvesToEven)
{
    const Case cases[] = {
        {1440, 96, 96}, {15, 96, 1}, {1500, 96, 100}, {22.5, 96, 2}, {7.5, 96, 0},
        {37.5, 96, 2}, {1440, 120, 120}, {-1500, 96, -100}, {0, 96, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(twipsToPixels(c.from, c.dpi), c.expected) << c.from << " at " << c.dpi;
}

TEST(Twips, FromPixelsThroughDpi)
{
    const Case cases[] = {{100, 96, 1500}, {1, 120, 12}, {1, 144, 10}, {3, 110, 39}, {5, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(pixelsToTwips(c.from, c.dpi), c.expected) << c.from << " at " << c.dpi;
}

TEST(Twips, ScreenFormsUseTheLogicalDpi)
{
    const double dpi = logicalDpi();
    ASSERT_GT(dpi, 0);
    EXPECT_EQ(twipsToPixels(1440), twipsToPixels(1440, dpi));
    EXPECT_EQ(pixelsToTwips(96), pixelsToTwips(96, dpi));
}

TEST(Twips, RectanglesKeepNoNegativeSize)
{
    const double dpi = logicalDpi();
    const QRect r = twipsRect(1440, 720, 2880, -300);
    EXPECT_EQ(r.left(), twipsToPixels(1440, dpi));
    EXPECT_EQ(r.top(), twipsToPixels(720, dpi));
    EXPECT_EQ(r.width(), twipsToPixels(2880, dpi));
    EXPECT_EQ(r.height(), 0);  // a splitter dragged past its edge leaves no room, not a flipped box
}

}  // namespace
}  // namespace sirol
