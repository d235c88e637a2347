#pragma once
// Turns a point sequence into a smooth piecewise cubic curve: the points are
// the control polygon of a clamped uniform cubic B-spline, and the result is
// that spline's chain of cubic Bezier pieces.

#include "kernel/geometry/primitives.h"

#include <vector>

namespace krel {

class CurveFitter
{
public:
    CurveFitter() = default;

    // Fewer than four points come back unchanged. Otherwise n points give
    // n - 3 cubic pieces as 3(n - 3) + 1 points: the start point, then per
    // piece its two control points and its end point. The curve starts at
    // the first point, ends at the last and follows the polygon's first and
    // last legs there.
    std::vector<point_d> fit(const std::vector<point_d>& points) const;
};

} // namespace krel
