#pragma once
// Small helpers shared by the boolean operation and the self-intersection.

#include "kernel/geometry/primitives.h"

#include <cmath>
#include <limits>

namespace krel {

class Graphic;

namespace boolean_support {

// A sort key for descending orders: NaN becomes the lowest value, so a
// comparison on it stays a strict weak order.
inline double descendingKey(double v) { return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v; }

// The boolean operation's inside test: false outside the graphic's bounds;
// for a graphic without closed paths, nearness (under 10 units) to one of
// its spans; otherwise the even-odd count of crossings of the exterior path
// at or left of the point on the horizontal line through it.
bool containsPointLegacy(const Graphic& graphic, const point_d& p);

} // namespace boolean_support
} // namespace krel
