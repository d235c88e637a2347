#pragma once
// Draws the Voronoi cells of seed points, clipped to a boundary polygon, as
// straight spans into a vector graphic. The seeds can first be relaxed:
// each pass moves every seed to the mean of its site and its cell's
// corners, which evens the cells out.

#include "kernel/geometry/primitives.h"

#include <vector>

namespace krel {

class Graphic;
class Path;

class VoronoiBuilder
{
public:
    VoronoiBuilder() = default;

    // Appends the path's points, in walking order, to the boundary.
    void addBoundingPath(const Path& path);
    // Replaces the seeds.
    void addPoints(const std::vector<point_d>& points);
    unsigned relax() const { return relaxCount; }
    // At most 10 passes.
    void setRelax(unsigned count);

    // Draws the cells into `graphic` and returns it; with a null graphic a
    // new one is created and returned, and the caller owns it. Points
    // already at an edge's end are reused, and an edge whose two points are
    // already joined by a span is not drawn again. With fewer than three
    // boundary points the graphic is returned unchanged, with a warning.
    Graphic* generate(Graphic* graphic);

    unsigned relaxCount = 0;
    std::vector<point_d> seeds;
    std::vector<point_d> boundary;
};

} // namespace krel
