#pragma once

#include <QFont>

// The fonts the windows share.
namespace sirol {

// The Korean UI face at the given size. Dotum and Gulim are not on Linux
// desktops; NanumGothic stands in, and Qt falls back to any font with Hangul
// glyphs when it is missing too.
QFont koreanFont(double points, bool bold = false);

}  // namespace sirol
