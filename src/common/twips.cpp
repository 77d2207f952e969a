#include "common/twips.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

#include "common/formats.h"

namespace sirol {

int twipsToPixels(double twips, double dpi) { return static_cast<int>(roundHalfEven(twips * dpi / 1440.0, 0)); }

int pixelsToTwips(double pixels, double dpi)
{
    return dpi > 0 ? static_cast<int>(roundHalfEven(pixels * 1440.0 / dpi, 0)) : 0;
}

double logicalDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

int twipsToPixels(double twips) { return twipsToPixels(twips, logicalDpi()); }
int pixelsToTwips(double pixels) { return pixelsToTwips(pixels, logicalDpi()); }

QRect twipsRect(double left, double top, double width, double height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), std::max(0, twipsToPixels(width)), std::max(0, twipsToPixels(height)));
}

}  // namespace sirol
