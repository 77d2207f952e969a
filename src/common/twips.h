#pragma once

#include <QRect>

namespace sirol {

// Layouts are worked out in twips (1440 to the inch) and placed in pixels
// through the screen's logical DPI; results round halves to even.
int twipsToPixels(double twips, double dpi);
int pixelsToTwips(double pixels, double dpi);

double logicalDpi();  // the primary screen's, 96 when there is none
int twipsToPixels(double twips);
int pixelsToTwips(double pixels);

// A rectangle given in twips, in pixels; a negative size counts as none.
QRect twipsRect(double left, double top, double width, double height);

}  // namespace sirol
