#pragma once
// Cubic flattening without point storage: the points agg::curve4_div gives
// with its default settings (approximation scale 1, angle tolerance 0, cusp
// limit 0), handed to a callback as they are found. The rasteriser takes
// them one by one, so the curve object's point list, its reset and its
// per-vertex reads are overhead; the arithmetic below is the curve object's,
// operation for operation, so every point comes out as the same double.

#include <cmath>

namespace krel {

namespace curve_flattening_detail {

// agg::curve_collinearity_epsilon and agg::curve_recursion_limit.
constexpr double CollinearityEpsilon = 1e-30;
constexpr unsigned RecursionLimit = 32;
// The curve object computes (0.5 / scale) squared; for scale 1 that is
// exactly 0.25.
constexpr double DistanceToleranceSquare = 0.25;

inline double squaredDistance(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return dx * dx + dy * dy;
}

// The curve object's midpoint subdivision. With no angle tolerance every
// flat enough piece ends in the midpoint of its control points (or, when
// all four points are collinear, in the control point farther from the
// chord); a piece nested deeper than the limit adds nothing. The midpoints
// of the halves are only worked out once a piece is to be split, which
// most pieces are not, and the second half is taken by the loop rather
// than by a call; the operations on each value are the curve object's.
template <class AddPoint>
void subdivideCubic(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                    unsigned level, AddPoint& addPoint)
{
    for (;; ++level) {
        if (level > RecursionLimit)
            return;
        const double dx = x4 - x1;
        const double dy = y4 - y1;
        double d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
        double d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);

        switch ((int(d2 > CollinearityEpsilon) << 1) + int(d3 > CollinearityEpsilon)) {
        case 0: {
            // All collinear, or the ends coincide.
            double k = dx * dx + dy * dy;
            if (k == 0) {
                d2 = squaredDistance(x1, y1, x2, y2);
                d3 = squaredDistance(x4, y4, x3, y3);
            } else {
                k = 1 / k;
                d2 = k * ((x2 - x1) * dx + (y2 - y1) * dy);
                d3 = k * ((x3 - x1) * dx + (y3 - y1) * dy);
                if (d2 > 0 && d2 < 1 && d3 > 0 && d3 < 1)
                    return; // 1---2---3---4: the ends alone are enough
                if (d2 <= 0)
                    d2 = squaredDistance(x2, y2, x1, y1);
                else if (d2 >= 1)
                    d2 = squaredDistance(x2, y2, x4, y4);
                else
                    d2 = squaredDistance(x2, y2, x1 + d2 * dx, y1 + d2 * dy);
                if (d3 <= 0)
                    d3 = squaredDistance(x3, y3, x1, y1);
                else if (d3 >= 1)
                    d3 = squaredDistance(x3, y3, x4, y4);
                else
                    d3 = squaredDistance(x3, y3, x1 + d3 * dx, y1 + d3 * dy);
            }
            if (d2 > d3) {
                if (d2 < DistanceToleranceSquare) {
                    addPoint(x2, y2);
                    return;
                }
            } else if (d3 < DistanceToleranceSquare) {
                addPoint(x3, y3);
                return;
            }
            break;
        }
        case 1:
            // The third point is significant.
            if (d3 * d3 <= DistanceToleranceSquare * (dx * dx + dy * dy)) {
                addPoint((x2 + x3) / 2, (y2 + y3) / 2);
                return;
            }
            break;
        case 2:
            // The second point is significant.
            if (d2 * d2 <= DistanceToleranceSquare * (dx * dx + dy * dy)) {
                addPoint((x2 + x3) / 2, (y2 + y3) / 2);
                return;
            }
            break;
        case 3:
            if ((d2 + d3) * (d2 + d3) <= DistanceToleranceSquare * (dx * dx + dy * dy)) {
                addPoint((x2 + x3) / 2, (y2 + y3) / 2);
                return;
            }
            break;
        }

        const double x12 = (x1 + x2) / 2;
        const double y12 = (y1 + y2) / 2;
        const double x23 = (x2 + x3) / 2;
        const double y23 = (y2 + y3) / 2;
        const double x34 = (x3 + x4) / 2;
        const double y34 = (y3 + y4) / 2;
        const double x123 = (x12 + x23) / 2;
        const double y123 = (y12 + y23) / 2;
        const double x234 = (x23 + x34) / 2;
        const double y234 = (y23 + y34) / 2;
        const double x1234 = (x123 + x234) / 2;
        const double y1234 = (y123 + y234) / 2;
        subdivideCubic(x1, y1, x12, y12, x123, y123, x1234, y1234, level + 1, addPoint);
        x1 = x1234;
        y1 = y1234;
        x2 = x234;
        y2 = y234;
        x3 = x34;
        y3 = y34;
    }
}

} // namespace curve_flattening_detail

// Calls addPoint(x, y) for each point agg::curve4_div (default settings)
// gives for the cubic after its first one, the start: the subdivision's
// points in order, then the end point.
template <class AddPoint>
void flattenCubic(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                  AddPoint&& addPoint)
{
    curve_flattening_detail::subdivideCubic(x1, y1, x2, y2, x3, y3, x4, y4, 0, addPoint);
    addPoint(x4, y4);
}

} // namespace krel
