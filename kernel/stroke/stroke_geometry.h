#pragma once
// Small vector helpers shared by the strokers.

#include "kernel/geometry/primitives.h"

#include <cmath>

namespace krel::stroke {

inline double cross(const point_d& a, const point_d& b)
{
    return a.x * b.y - a.y * b.x;
}

inline double dot(const point_d& a, const point_d& b)
{
    return a.x * b.x + a.y * b.y;
}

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

} // namespace krel::stroke
