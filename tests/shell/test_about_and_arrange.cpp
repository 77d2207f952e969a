#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "shell/frmabout.h"
#include "shell/window_arrange.h"
#include "support/doubles.h"

using namespace sirol;
using namespace sirol::shell;

TEST(AboutBox, OkHidesItAndTheSiteLabelOpensTheSite)
{
    test::ScopedWebOpener web;
    frmabout box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Sirol Version 1.6"));
    auto* ok = box.findChild<QPushButton*>(QStringLiteral("cmdok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("O K"));

    bool siteOpenedWhileUp = false;
    QTimer::singleShot(0, &box, [&] {
        QTest::mouseClick(box.siteLabel(), Qt::LeftButton);
        siteOpenedWhileUp = box.isVisible() && web->opened.size() == 1;
        QTest::keyClick(&box, Qt::Key_Escape);  // Esc does nothing here
        EXPECT_TRUE(box.isVisible());
        ok->click();
    });
    box.exec();
    EXPECT_TRUE(siteOpenedWhileUp);
    EXPECT_FALSE(box.isVisible());
    ASSERT_EQ(web->opened.size(), 1);
    EXPECT_TRUE(web->opened.front().startsWith(QStringLiteral("https://")));
}

TEST(WindowArrange, TilesShareTheAreaAndIconsLineTheBottom)
{
    const QRect area(0, 0, 300, 200);
    EXPECT_EQ(tile_horizontal(3, area),
              (std::vector<QRect>{QRect(0, 0, 300, 66), QRect(0, 66, 300, 67), QRect(0, 133, 300, 67)}));
    EXPECT_EQ(tile_vertical(2, area), (std::vector<QRect>{QRect(0, 0, 150, 200), QRect(150, 0, 150, 200)}));
    EXPECT_TRUE(tile_vertical(0, area).empty());
    // Two icons fit a row of 300 at 120 wide; the third starts a row above.
    EXPECT_EQ(arrange_icons(3, area, QSize(120, 30)),
              (std::vector<QPoint>{QPoint(0, 170), QPoint(120, 170), QPoint(0, 140)}));
}
