#pragma once
// Where a floating card or pop-over goes so that none of it lies outside
// the screen area it opens on: moved in from whichever edge it passes, the
// left and top edges winning where it is larger than the area.
//
// Threading: any thread; pure arithmetic.

#include <QPoint>
#include <QRect>

#include <algorithm>

namespace krel {

inline QPoint keptInside(const QRect& rect, const QRect& area)
{
    const int x = std::max(area.left(), std::min(rect.left(), area.right() + 1 - rect.width()));
    const int y = std::max(area.top(), std::min(rect.top(), area.bottom() + 1 - rect.height()));
    return QPoint(x, y);
}

} // namespace krel
