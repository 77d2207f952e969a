#include "shell/toolbar_style.h"

#include <cmath>

#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QStyleOptionToolBar>

namespace sirol::shell {

namespace {

// The default style's shades over a bar, read off its own rendering.
const QColor kLightShade(255, 255, 255, 90);
const QColor kDarkShade(0, 0, 0, 60);

// The default style strokes its bevel as one-pixel lines, which the raster
// engine blends one pixel per span and, past about a hundred spans, on its
// thread pool: the first bar painted starts several threads. A one-pixel-high
// fill is one span per row and lands on the same pixels, but only while the
// painter maps whole pixels onto whole pixels without smoothing.
bool whole_pixels(const QPainter* painter)
{
    const QTransform t = painter->deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy())
        && !painter->testRenderHint(QPainter::Antialiasing);
}

}  // namespace

ToolBarStyle::ToolBarStyle(const QString& baseKey) : QProxyStyle(baseKey)
{
    ownsBevel_ = baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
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
    auto* style = new ToolBarStyle(appStyle->name());
    if (style->baseStyle()->name() != appStyle->name()) {
        delete style;
        return nullptr;
    }
    style->setParent(owner);
    return style;
}

}  // namespace sirol::shell
