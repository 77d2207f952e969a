// Helpers for the tests of how the shell's styles paint: what a widget asks
// its style to draw, one control drawn into an image, images compared pixel
// by pixel, and this process's threads.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QPainter>
#include <QPoint>
#include <QProxyStyle>
#include <QString>
#include <QStyle>
#include <QStyleFactory>

namespace sirol::test {

// The application's style, keeping the options and widgets it is handed to
// draw Element with.
template <typename Option, QStyle::ControlElement Element>
class ControlRecorder : public QProxyStyle {
public:
    ControlRecorder() : QProxyStyle(QApplication::style()->name()) {}
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (const auto* opt = qstyleoption_cast<const Option*>(option); opt && element == Element)
            seen.push_back({*opt, widget});
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable std::vector<std::pair<Option, const QWidget*>> seen;
};

// The options seen, then each of them at every place of its row, then at the
// last place with dark for its palette.
template <typename Option, typename Member, typename Place>
std::vector<Option> at_every_place(const std::vector<Option>& seen, Member place, std::initializer_list<Place> places,
                                   const QPalette& dark)
{
    std::vector<Option> out = seen;
    for (Option opt : seen) {
        for (Place p : places) {
            opt.*place = p;
            out.push_back(opt);
        }
        opt.palette = dark;
        out.push_back(opt);
    }
    return out;
}

// How a control is painted: device pixel ratio, painter offset, smoothing.
struct PaintCase {
    const char* name;
    qreal ratio;
    QPoint offset;
    bool smooth;
};

inline constexpr PaintCase kPaintCases[] = {
    {"plain", 1.0, {0, 0}, false},
    {"offset", 1.0, {3, 5}, false},
    {"double ratio", 2.0, {0, 0}, false},
    {"smoothed", 1.0, {0, 0}, true},
};

// element drawn by style into an image two pixels wider than the option's
// rectangle on every side, over a colour no bevel has, so a stroke past the
// rectangle's ends shows.
template <typename Option>
QImage drawn(const QStyle& style, QStyle::ControlElement element, const Option& option, const QWidget* widget,
             const PaintCase& how)
{
    Option opt = option;
    opt.rect.moveTopLeft(QPoint(2, 2));
    const QSize size = option.rect.size() + QSize(4, 4) + QSize(how.offset.x(), how.offset.y());
    QImage image(size * how.ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(how.ratio);
    image.fill(QColor(20, 200, 60));
    QPainter p(&image);
    p.translate(how.offset);
    p.setRenderHint(QPainter::Antialiasing, how.smooth);
    style.drawControl(element, &opt, &p, widget);
    return image;
}

// Where two images first differ, empty when they are the same.
inline QString first_difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return QStringLiteral("sizes differ");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1,%2): %3 against %4")
                    .arg(x).arg(y).arg(a.pixel(x, y), 8, 16).arg(b.pixel(x, y), 8, 16);
    return {};
}

// Each option drawn as element in every paint case by Ours over the default
// style and over another, against that style's own drawing; a difference
// names the option by describe.
template <typename Ours, typename Option, typename Describe>
void expect_drawn_as_base(QStyle::ControlElement element, const std::vector<Option>& options, const QWidget* widget,
                          Describe describe)
{
    for (const char* key : {"Fusion", "Windows"}) {
        std::unique_ptr<QStyle> base(QStyleFactory::create(QString::fromLatin1(key)));
        ASSERT_NE(base, nullptr) << key;
        const Ours ours{QString::fromLatin1(key)};
        for (const Option& opt : options)
            for (const PaintCase& how : kPaintCases) {
                const QImage want = drawn(*base, element, opt, widget, how);
                const QImage got = drawn(ours, element, opt, widget, how);
                EXPECT_EQ(first_difference(got, want), QString()) << key << ", " << how.name << ", " << describe(opt);
            }
    }
}

// Threads of this process; a fresh process starts the painter's thread pool
// only when something paints on it.
inline qsizetype thread_count()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

}  // namespace sirol::test
