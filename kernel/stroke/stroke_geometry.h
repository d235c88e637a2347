#pragma once
// Small vector helpers and outline-writing rules shared by the strokers.

#include "kernel/geometry/bezier.h"
#include "kernel/geometry/primitives.h"
#include "kernel/geometry/vertex_path.h"

#include <algorithm>
#include <cmath>

namespace krel::stroke {

// (v.y, -v.x) over the length of v; a zero vector has a zero normal.
inline point_d normalOf(const point_d& v)
{
    const double len = std::sqrt(v.x * v.x + v.y * v.y);
    if (len == 0.0)
        return point_d(0.0, 0.0);
    return point_d(v.y / len, -v.x / len);
}

// Where the line through p with direction u meets the line through q with
// direction w; false when they are parallel (|u x w| < 1e-30).
inline bool meet(const point_d& p, const point_d& u, const point_d& q, const point_d& w, point_d* out)
{
    const double det = cross(u, w);
    if (!(std::fabs(det) >= 1e-30))
        return false;
    const double t = cross(q - p, w) / det;
    *out = p + u * t;
    return true;
}

inline point_d midpoint(const point_d& a, const point_d& b)
{
    return point_d((a.x + b.x) * 0.5, (a.y + b.y) * 0.5);
}

// Cubic arcs for circular arcs: the control distance, as a fraction of the
// radius, for a piece sweeping `sweep` radians.
inline double arcControlFactor(double sweep)
{
    return 4.0 / 3.0 * std::tan(sweep / 4.0);
}

// Control distance of a quarter circle (4/3 tan(pi/8)).
constexpr double kQuarterCircle = 0.5522847498307935;

// The point at t on the cubic of four points; the halves before and after t
// go to `left` and `right` (four points each) when given.
inline point_d splitCubic(const point_d* cubic, double t, point_d* left, point_d* right)
{
    const arcwise::SplitResult parts = arcwise::Bezier({cubic[0], cubic[1], cubic[2], cubic[3]}).split(t);
    if (left)
        std::copy(parts.left.points.begin(), parts.left.points.end(), left);
    if (right)
        std::copy(parts.right.points.begin(), parts.right.points.end(), right);
    return parts.left.points[3];
}

// The outline's vertex rule: the first point of a contour moves there and
// is remembered as the contour's start; later points are line ends, or
// cubic control vertices when `control` is set.
inline void addOutlineVertex(VertexPath& path, bool& newContour, point_d& contourStart, const point_d& point,
                             bool control)
{
    if (newContour) {
        contourStart = point;
        path.vertices().add_vertex(point.x, point.y, agg::path_cmd_move_to);
        newContour = false;
        return;
    }
    path.vertices().add_vertex(point.x, point.y, control ? agg::path_cmd_curve4 : agg::path_cmd_line_to);
}

// A circular arc around `centre` from angle `start` turning by `sweep`
// radians, as cubic pieces of at most a quarter turn each: two control
// vertices and the end point per piece. The start point itself is the
// caller's; a zero or non-finite sweep or radius adds nothing.
template <class AddPoint>
void addArc(const point_d& centre, double radius, double start, double sweep, AddPoint&& addPoint)
{
    if (!(sweep != 0.0) || !std::isfinite(sweep) || !std::isfinite(radius))
        return;
    constexpr double quarter = 1.57079632679489661923;
    const int pieces = int(std::ceil(std::fabs(sweep) / quarter));
    const double step = sweep / pieces;
    const double k = arcControlFactor(step);
    for (int i = 0; i < pieces; ++i) {
        const double alpha = start + step * i, beta = alpha + step;
        const point_d ua(std::cos(alpha), std::sin(alpha)), ub(std::cos(beta), std::sin(beta));
        const point_d ta(-ua.y, ua.x), tb(-ub.y, ub.x);
        addPoint(centre + (ua + ta * k) * radius, true);
        addPoint(centre + (ub - tb * k) * radius, true);
        addPoint(centre + ub * radius, false);
    }
}

// The round cap's half circle around `centre`, from angle `theta` turning
// counter-clockwise, as two quarter pieces; the start point is the
// caller's.
template <class AddPoint>
void addHalfCircle(const point_d& centre, double radius, double theta, AddPoint&& addPoint)
{
    constexpr double quarterTurn = 1.57079632679489661923;
    const double k = kQuarterCircle * radius;
    for (int quarter = 0; quarter < 2; ++quarter) {
        const double from = theta + quarter * quarterTurn, to = from + quarterTurn;
        const point_d start(centre.x + radius * std::cos(from), centre.y + radius * std::sin(from));
        const point_d end(centre.x + radius * std::cos(to), centre.y + radius * std::sin(to));
        addPoint(start + point_d(-std::sin(from), std::cos(from)) * k, true);
        addPoint(end - point_d(-std::sin(to), std::cos(to)) * k, true);
        addPoint(end, false);
    }
}

} // namespace krel::stroke
