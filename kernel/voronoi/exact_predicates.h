#pragma once
// Orientation and in-circle tests whose sign is always right. A fast
// floating-point evaluation is used when its error bound proves the sign;
// otherwise the determinant is evaluated exactly in big-integer arithmetic.
// Inputs must be finite.

#include "kernel/geometry/primitives.h"

namespace krel::exact {

// > 0 when a, b, c turn counter-clockwise (y up), < 0 clockwise, 0 collinear.
// The magnitude is only meaningful on the fast path.
double orientation(const point_d& a, const point_d& b, const point_d& c);

// > 0 when d lies strictly inside the circle through the counter-clockwise
// triangle a, b, c; < 0 outside; 0 on the circle.
double inCircle(const point_d& a, const point_d& b, const point_d& c, const point_d& d);

} // namespace krel::exact
