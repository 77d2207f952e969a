// The fonts the windows share.
#include "common/fonts.h"

namespace sirol {

QFont koreanFont(double points, bool bold)
{
    QFont f(QStringLiteral("NanumGothic"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

}  // namespace sirol
