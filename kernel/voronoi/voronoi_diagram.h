#pragma once
// Voronoi diagram of seed points clipped to a boundary polygon.
//
// Cells are the parts of the polygon nearer to one seed than to any other.
// Every cell is closed: where it meets the boundary, the boundary's own
// stretch between the cell's two exit points (and any polygon corners in
// between) is one or more edges of that cell. Vertices shared by several
// edges carry bit-identical coordinates in each of them, so callers may
// merge end points by exact comparison.
//
// Seeds that are not finite, lie outside the polygon, or repeat an earlier
// seed's position produce no site. The polygon may be given in either
// direction and need not be convex; it is closed implicitly.

#include "kernel/geometry/primitives.h"

#include <vector>

namespace krel {

struct VoronoiEdge {
    point_d pos[2];
    // The sites on the two sides; a boundary edge has only sites[0], and
    // sites[1] is -1.
    int sites[2] = {-1, -1};
};

// One edge as seen from a site, oriented counter-clockwise around the
// site's cell, so that the first end points of a site's half-edges are the
// corners of its cell, each once.
struct VoronoiHalfEdge {
    point_d pos[2];
    int edge = -1;      // index into VoronoiDiagram::edges()
    int neighbour = -1; // the site on the other side, -1 along the boundary
};

struct VoronoiSite {
    point_d p;
    int index = -1; // position of the seed in the generating array
    std::vector<VoronoiHalfEdge> edges;
};

class VoronoiDiagram
{
public:
    VoronoiDiagram() = default;

    // Computes the diagram; the previous one is discarded. Returns false,
    // with an empty diagram, when the boundary is unusable: fewer than three
    // distinct points, a non-finite or huge coordinate, or no area. Having
    // no seed inside is not an error: the diagram is then empty.
    bool generate(const std::vector<point_d>& seeds, const std::vector<point_d>& boundary);

    void clear();

    const std::vector<VoronoiSite>& sites() const { return m_sites; }
    const std::vector<VoronoiEdge>& edges() const { return m_edges; }

private:
    std::vector<VoronoiSite> m_sites;
    std::vector<VoronoiEdge> m_edges;
};

} // namespace krel
