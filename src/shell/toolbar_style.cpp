#include "shell/toolbar_style.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyleOptionToolBar>

namespace sirol::shell {

namespace {

// The default style's shades over a bar, read off its own rendering.
const QColor kLightShade(255, 255, 255, 90);
const QColor kDarkShade(0, 0, 0, 60);

// The default style strokes its bevel as one-pixel lines, which the raster
// engine blends one pixel per span and, past about a hundred spans, on its
// thread pool: the first bar painted starts several threads. A one-pixel-high
// fill is one span per row, and a short line few spans; either lands on the
// same pixels as the long line, but only while the painter maps whole pixels
// onto whole pixels without smoothing.
bool whole_pixels(const QPainter* painter)
{
    const QTransform t = painter->deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy())
        && !painter->testRenderHint(QPainter::Antialiasing);
}

bool is_default_style(const QStyle* style)
{
    return style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

// The style named as appStyle, owned by owner; none when the name makes
// another style.
template <typename Style>
Style* remake(const QStyle* appStyle, QObject* owner)
{
    auto* style = new Style(appStyle->name());
    if (style->baseStyle()->name() != appStyle->name()) {
        delete style;
        return nullptr;
    }
    style->setParent(owner);
    return style;
}

// The widest piece of a header section drawn at once: its bevel lines stay
// below the span count the raster engine hands to its threads.
constexpr int kSectionPiece = 64;

// The default style's section is a vertical shading between lines along its
// top and bottom, closed on the right by two lines unless it ends the row: a
// wide one is the same pixels as narrow ones side by side, the last keeping
// the section's place and the others drawn as row ends. Cut from the right,
// the last piece holds both closing lines.
template <typename Option>
void draw_in_pieces(const QStyle* base, const Option& section, QPainter* painter, const QWidget* widget)
{
    const QRect& r = section.rect;
    Option piece = section;
    for (int right = r.right(); right >= r.left(); right -= kSectionPiece) {
        const int left = std::max(r.left(), right - kSectionPiece + 1);
        piece.rect = QRect(left, r.top(), right - left + 1, r.height());
        base->drawControl(QStyle::CE_HeaderSection, &piece, painter, widget);
        piece.position = QStyleOptionHeader::End;
    }
}

}  // namespace

ToolBarStyle::ToolBarStyle(const QString& baseKey) : QProxyStyle(baseKey)
{
    ownsBevel_ = is_default_style(baseStyle());
}

void ToolBarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionToolBar*>(option);
    // The default style bevels only the bars of a main window.
    const bool mainWindowBar = !widget || qobject_cast<const QMainWindow*>(widget->parentWidget());
    if (element != CE_ToolBar || !ownsBevel_ || !bar || !mainWindowBar || !(bar->state & State_Horizontal)
        || bar->toolBarArea != Qt::TopToolBarArea || !whole_pixels(painter)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }

    const QRect& r = bar->rect;
    const QColor window = bar->palette.window().color();
    QLinearGradient face(r.topLeft(), r.bottomLeft());
    face.setColorAt(0, window.lighter(104));
    face.setColorAt(1, window);
    painter->fillRect(r, face);

    const auto row = [&](int y, const QColor& shade) { painter->fillRect(QRect(r.left(), y, r.width(), 1), shade); };
    // The last row of bars ends on a dark line over a light one, to meet the
    // window's client area; the rows above it end on a dark line.
    if (bar->positionOfLine == QStyleOptionToolBar::End || bar->positionOfLine == QStyleOptionToolBar::OnlyOne) {
        row(r.bottom(), kLightShade);
        row(r.bottom() - 1, kDarkShade);
    } else {
        row(r.bottom(), kDarkShade);
    }
    row(r.top(), kLightShade);
}

ToolBarStyle* make_toolbar_style(const QStyle* appStyle, QObject* owner)
{
    return remake<ToolBarStyle>(appStyle, owner);
}

HeaderStyle::HeaderStyle(const QString& baseKey) : QProxyStyle(baseKey)
{
    ownsSections_ = is_default_style(baseStyle());
}

void HeaderStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    const auto* section = qstyleoption_cast<const QStyleOptionHeader*>(option);
    if (element != CE_HeaderSection || !ownsSections_ || !section || section->orientation != Qt::Horizontal
        || section->rect.width() <= kSectionPiece || !whole_pixels(painter)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    if (const auto* v2 = qstyleoption_cast<const QStyleOptionHeaderV2*>(option))
        draw_in_pieces(baseStyle(), *v2, painter, widget);
    else
        draw_in_pieces(baseStyle(), *section, painter, widget);
}

HeaderStyle* make_header_style(const QStyle* appStyle, QObject* owner)
{
    return remake<HeaderStyle>(appStyle, owner);
}

}  // namespace sirol::shell
