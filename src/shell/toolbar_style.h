// The styles of the main window's toolbars and of the login history's header:
// the application's style, with the default style's one-pixel bevel lines
// drawn so that painting them starts no painter threads.
#pragma once

#include <QProxyStyle>

namespace sirol::shell {

// Draws the bevel of a horizontal top bar itself when the base style is the
// default style and the painter works in whole device pixels; everything
// else, and every other look, is the base style's own.
class ToolBarStyle : public QProxyStyle {
public:
    // baseKey names the style to wrap, as QStyleFactory knows it.
    explicit ToolBarStyle(const QString& baseKey);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

private:
    bool ownsBevel_ = false;
};

// A ToolBarStyle over the application's style, owned by owner; none when that
// style cannot be made again by its name, so the bars keep it as it is.
ToolBarStyle* make_toolbar_style(const QStyle* appStyle, QObject* owner);

// Has the default style draw a wide section of a horizontal header in narrow
// pieces, so no bevel line of it is long enough to go to the painter's
// threads; the pieces meet in the same pixels. Every other look, and any
// painter that scales or smooths, gets the base style's own drawing.
class HeaderStyle : public QProxyStyle {
public:
    // baseKey names the style to wrap, as QStyleFactory knows it.
    explicit HeaderStyle(const QString& baseKey);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

private:
    bool ownsSections_ = false;
};

// A HeaderStyle over the application's style, owned by owner; none when that
// style cannot be made again by its name.
HeaderStyle* make_header_style(const QStyle* appStyle, QObject* owner);

}  // namespace sirol::shell
