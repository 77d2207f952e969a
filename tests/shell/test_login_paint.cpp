// How the login dialog paints: its history grid's header drawn as the
// application's style draws it, and its first paint starting no thread.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QHeaderView>
#include <QStyleOptionHeaderV2>
#include <QTableWidget>
#include <QTest>

#include "paint_helpers.h"
#include "platform/settings.h"
#include "shell/frmlogin.h"
#include "shell/toolbar_style.h"
#include "support/doubles.h"
#include "support/temp_dir.h"

using namespace sirol;
using namespace sirol::shell;

namespace {

// Keeps the options the header hands its style for each section.
using SectionRecorder = test::ControlRecorder<QStyleOptionHeaderV2, QStyle::CE_HeaderSection>;

class LoginPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        qputenv("XDG_DATA_HOME", home_.file(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.file(QStringLiteral("config")).toUtf8());
        setSettingsStore(makeIniSettings(home_.file(QStringLiteral("settings.ini"))));
    }
    void TearDown() override { delete frmLogin::instance(); }

    // The dialog loaded and up, as start-up shows it.
    frmLogin* shown()
    {
        frmLogin* d = frmLogin::load(nullptr);
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        return d;
    }

    test::TempFolder home_;
    test::ScopedMessages messages_;
};

QHeaderView* header_of(frmLogin* d)
{
    return d->msh_history->horizontalHeader();
}

QPoint section_centre(QHeaderView* header, int section)
{
    return QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
}

}  // namespace

TEST_F(LoginPaintTest, HistoryHeaderIsTheApplicationStylesPixelForPixel)
{
    frmLogin* d = shown();
    QHeaderView* header = header_of(d);
    QStyle* const own = header->style();
    SectionRecorder recorder;
    std::vector<QStyleOptionHeaderV2> options;
    bool heldDown = false;
    const auto record = [&] {
        recorder.seen.clear();
        header->setStyle(&recorder);
        (void)d->grab();
        header->setStyle(own);
        for (const auto& [opt, widget] : recorder.seen) {
            EXPECT_EQ(widget, header);
            options.push_back(opt);
            heldDown |= bool(opt.state & QStyle::State_Sunken);
        }
    };
    record();  // the first paint
    QTest::mouseClick(d->msh_history->viewport(), Qt::LeftButton, {},
                      d->msh_history->visualRect(d->msh_history->model()->index(0, 1)).center());
    record();  // a history row picked
    QTest::mouseMove(header->viewport(), section_centre(header, 2));
    record();  // the pointer over a section
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, section_centre(header, 2));
    record();  // a section held down
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, section_centre(header, 2));
    // The two visible sections, the first beginning the row and the last ending it.
    std::set<std::pair<int, int>> places;
    for (const auto& opt : options) places.insert({opt.section, opt.position});
    EXPECT_EQ(places, (std::set<std::pair<int, int>>{{1, QStyleOptionHeader::Beginning}, {2, QStyleOptionHeader::End}}));
    EXPECT_TRUE(heldDown);

    // Every place of a section in its row, a dark palette, and a section too
    // narrow to be cut.
    QPalette dark = options.front().palette;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::Button, QColor(60, 60, 60));
    const std::vector<QStyleOptionHeaderV2> seen = options;
    options = test::at_every_place(seen, &QStyleOptionHeader::position,
                                   {QStyleOptionHeader::Beginning, QStyleOptionHeader::Middle, QStyleOptionHeader::End,
                                    QStyleOptionHeader::OnlyOneSection},
                                   dark);
    for (QStyleOptionHeaderV2 opt : seen) {
        opt.rect.setWidth(40);
        options.push_back(opt);
    }

    test::expect_drawn_as_base<HeaderStyle>(QStyle::CE_HeaderSection, options, header, [](const QStyleOptionHeaderV2& opt) {
        return "place " + std::to_string(opt.position) + ", state " + std::to_string(int(opt.state)) + ", section "
            + std::to_string(opt.rect.width()) + "x" + std::to_string(opt.rect.height()) + ", button "
            + opt.palette.button().color().name().toStdString();
    });
}

TEST_F(LoginPaintTest, DialogLooksTheSameWithTheApplicationStyleOnTheHeader)
{
    frmLogin* d = shown();
    const QImage ours = d->grab().toImage();
    header_of(d)->setStyle(nullptr);
    const QImage plain = d->grab().toImage();
    EXPECT_EQ(test::first_difference(ours, plain), QString());
}

TEST_F(LoginPaintTest, FirstPaintOfTheDialogStartsNoThread)
{
    const qsizetype before = test::thread_count();
    frmLogin* d = shown();
    (void)d->grab();
    EXPECT_LE(test::thread_count(), before);
}
