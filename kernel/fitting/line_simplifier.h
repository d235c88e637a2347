#pragma once
// Polyline simplification: seven ways of choosing which points of a polyline
// to keep. Every operation returns a subset of its input in input order; no
// point is moved or created, and the first and last points always survive.

#include "kernel/geometry/primitives.h"

#include <vector>

namespace krel {

class LineSimplifier
{
public:
    LineSimplifier() = default;

    // Keeps the point before each one that strays at least `tolerance` from
    // the line through the current key point and its successor.
    std::vector<point_d> reumannWitkam(const std::vector<point_d>& points, double tolerance) const;
    // Keeps every n-th point and the last one.
    std::vector<point_d> nthPoint(const std::vector<point_d>& points, unsigned n) const;
    // Drops points closer than `tolerance` to the last kept point.
    std::vector<point_d> radialDistance(const std::vector<point_d>& points, double tolerance) const;
    // Drops a point lying within `tolerance` of the segment joining its
    // neighbours; up to `repeat` passes, stopping once a pass drops nothing.
    std::vector<point_d> perpendicularDistance(const std::vector<point_d>& points, double tolerance,
                                               unsigned repeat) const;
    // Follows a ray from each key point while points stay within
    // `minTolerance` of it and within `maxTolerance` of the key.
    std::vector<point_d> opheim(const std::vector<point_d>& points, double minTolerance,
                                double maxTolerance) const;
    // Looks up to `lookAhead` points ahead and backs off until every point
    // in between lies within `tolerance` of the chord.
    std::vector<point_d> lang(const std::vector<point_d>& points, double tolerance, unsigned lookAhead) const;
    // Radial thinning followed by Douglas-Peucker splitting on the farthest
    // point (explicit stack, no recursion).
    std::vector<point_d> douglasPeuker(const std::vector<point_d>& points, double tolerance) const;
};

} // namespace krel
