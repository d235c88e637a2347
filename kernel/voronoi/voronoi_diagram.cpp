/*
 * Builds a Voronoi diagram clipped to a polygon by taking the dual of a Delaunay triangulation:
 * sites come from the triangulation's input vertices, Voronoi vertices from triangle
 * circumcentres, and cell edges from pairs of neighbouring triangles. ClipPolygon cleans the
 * boundary and answers the inside tests. Each cell edge is cut where it crosses the polygon, and
 * the crossings that end a kept piece are remembered as nodes. Those nodes then cut the polygon
 * itself into a ring of stretches that close the cells. The order matters: cocircular triangles
 * are merged before a centre is computed, and the nodes are gathered before the ring is walked.
 */
#include "kernel/voronoi/voronoi_diagram.h"

#include "kernel/voronoi/delaunay_triangulation.h"
#include "kernel/voronoi/exact_predicates.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace krel {

namespace {

// Applied to boundary points and seeds alike, with different results: one unusable boundary point
// rejects the whole polygon, while an unusable seed is merely left out.
bool isUsable(const point_d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= DelaunayTriangulation::maxCoordinate()
        && std::fabs(p.y) <= DelaunayTriangulation::maxCoordinate();
}

// The boundary in cleaned form. The other methods rely on a successful set(), which guarantees at
// least three points, no equal neighbours (the last and first included) and a nonzero, finite
// signed area.
class ClipPolygon
{
public:
    // Drops repeated consecutive points (and a closing repeat of the first).
    bool set(const std::vector<point_d>& points)
    {
        m_points.clear();
        m_box.reset();
        for (const point_d& p : points) {
            if (!isUsable(p))
                return false;
            if (!m_points.empty() && m_points.back() == p)
                continue;
            m_points.push_back(p);
            m_box.include(p);
        }
        // Edges run from the last point back to the first by index, so an explicit closing point
        // would add an edge of zero length. The size check keeps one point when they are all
        // equal.
        while (m_points.size() > 1 && m_points.back() == m_points.front())
            m_points.pop_back();
        if (m_points.size() < 3)
            return false;
        // Sums the cross products of successive corners, which gives twice the signed area. The
        // unit square (0,0), (1,0), (1,1), (0,1) gives 0 + 1 + 1 + 0 = 2, positive because it runs
        // counter-clockwise.
        double area = 0.0;
        for (std::size_t i = 0; i < m_points.size(); ++i)
            area += cross(m_points[i], m_points[(i + 1) % m_points.size()]);
        // The negated comparison rejects NaN as well as zero. Zero covers collinear points and
        // also outlines that cross themselves with lobes that cancel out.
        if (!(std::fabs(area) > 0.0) || !std::isfinite(area))
            return false;
        m_counterClockwise = area > 0.0;
        // Scaled to the longer side of the box, so that snapping behaves alike for small and large
        // drawings: a box of 1000 by 200 gives 1e-7.
        m_tolerance = 1e-10 * std::max(m_box.width(), m_box.height());
        return true;
    }

    std::size_t size() const { return m_points.size(); }
    const point_d& operator[](std::size_t i) const { return m_points[i]; }
    const bounds_d& box() const { return m_box; }
    bool counterClockwise() const { return m_counterClockwise; }
    double tolerance() const { return m_tolerance; }

    bool onBoundary(const point_d& p) const
    {
        for (std::size_t i = 0; i < m_points.size(); ++i) {
            const point_d& a = m_points[i];
            const point_d& b = m_points[(i + 1) % m_points.size()];
            // The orientation test is zero along the whole infinite line through a and b, so the
            // point must first lie within the edge's own extent. Both checks are exact; no
            // tolerance is involved.
            if (p.x < std::min(a.x, b.x) || p.x > std::max(a.x, b.x) || p.y < std::min(a.y, b.y)
                || p.y > std::max(a.y, b.y))
                continue;
            if (exact::orientation(a, b, p) == 0.0)
                return true;
        }
        return false;
    }

    // Even-odd rule over the edges.
    bool evenOdd(const point_d& p) const
    {
        bool inside = false;
        for (std::size_t i = 0, j = m_points.size() - 1; i < m_points.size(); j = i++) {
            const point_d& a = m_points[i];
            const point_d& b = m_points[j];
            // An edge counts only when exactly one end is above p.y. A corner at that height is
            // therefore not counted twice by a line passing through it, and a horizontal edge
            // never reaches the division by b.y - a.y.
            if ((a.y > p.y) != (b.y > p.y)) {
                // The x at which the edge crosses the height of p. For the edge (0,0) to (4,4) and
                // p = (1,2) it is 2, and since 1 < 2 the edge lies to the right and flips the
                // result.
                const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (p.x < x)
                    inside = !inside;
            }
        }
        return inside;
    }

    // Seeds on the boundary belong to the diagram.
    bool holdsSeed(const point_d& p) const { return m_box.contains(p) && (evenOdd(p) || onBoundary(p)); }
    // Pieces of edges lying along the boundary are left to the boundary.
    bool holdsInterior(const point_d& p) const { return m_box.contains(p) && evenOdd(p) && !onBoundary(p); }

private:
    std::vector<point_d> m_points;
    bounds_d m_box;
    bool m_counterClockwise = true;
    double m_tolerance = 0.0;
};

// Disjoint groups of triangle indices. The root of a group is its lowest index, because unite()
// hangs the higher root under the lower: unite(5, 2) on fresh entries makes 2 the parent of 5.
class UnionFind
{
public:
    explicit UnionFind(std::size_t n) : m_parent(n) { std::iota(m_parent.begin(), m_parent.end(), 0); }
    int find(int i)
    {
        while (m_parent[std::size_t(i)] != i) {
            // Points i at its grandparent while climbing, which shortens the path for later calls.
            // This is why find() is not const.
            m_parent[std::size_t(i)] = m_parent[std::size_t(m_parent[std::size_t(i)])];
            i = m_parent[std::size_t(i)];
        }
        return i;
    }
    void unite(int a, int b)
    {
        a = find(a);
        b = find(b);
        if (a != b)
            m_parent[std::size_t(std::max(a, b))] = std::min(a, b);
    }

private:
    std::vector<int> m_parent;
};

// Works with offsets from a, so that large coordinates cost fewer digits. For (0,0), (2,0), (0,2):
// d = 8, bb = cc = 4, and the centre is (8/8, 8/8) = (1,1). A d of zero shows up as a non-finite
// result and falls through to the mean of the corners.
point_d circumcentre(const point_d& a, const point_d& b, const point_d& c)
{
    const point_d ba = b - a, ca = c - a;
    const double d = 2.0 * cross(ba, ca);
    const double bb = dot(ba, ba), cc = dot(ca, ca);
    const point_d centre(a.x + (ca.y * bb - ba.y * cc) / d, a.y + (ba.x * cc - ca.x * bb) / d);
    if (std::isfinite(centre.x) && std::isfinite(centre.y))
        return centre;
    // Only a sliver that rounds to zero area gets here.
    return point_d((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0);
}

// Where an edge's piece meets the boundary: on polygon edge `edge` at
// parameter t, or exactly at polygon corner `corner`.
struct Crossing {
    double s = 0.0; // parameter along the Voronoi edge
    point_d p;
    int edge = -1;
    double t = 0.0;
    int corner = -1;
};

// A place where the boundary ring is cut: a polygon corner, with t = 0, or a point at parameter t
// along one polygon edge. The candidates stay empty for a corner that no kept cell edge touches.
struct BoundaryNode {
    point_d p;
    double t = 0.0;
    std::vector<int> candidates; // sites whose cells meet here
};

} // namespace

void VoronoiDiagram::clear()
{
    m_sites.clear();
    m_edges.clear();
}

// Returns false, with no sites or edges left, when the boundary is unusable or the triangulation
// fails. Having no seed inside is not a failure: the result is true and the diagram is empty.
bool VoronoiDiagram::generate(const std::vector<point_d>& seeds, const std::vector<point_d>& boundary)
{
    clear();
    ClipPolygon polygon;
    if (!polygon.set(boundary))
        return false;
    const std::size_t m = polygon.size();

    std::vector<point_d> inside;
    // Maps a position in `inside` back to the caller's seed number. VoronoiSite::index carries
    // that number, and VoronoiBuilder uses it to write the relaxed position into the right seed.
    std::vector<int> seedOf;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        if (isUsable(seeds[i]) && polygon.holdsSeed(seeds[i])) {
            inside.push_back(seeds[i]);
            seedOf.push_back(int(i));
        }
    }
    if (inside.empty())
        return true;

    DelaunayTriangulation dt;
    if (!dt.build(inside, polygon.box()))
        return false;

    std::vector<int> siteOfVertex(dt.vertices().size(), -1);
    m_sites.reserve(std::size_t(dt.inputCount()));
    for (int j = 0; j < dt.inputCount(); ++j) {
        // An input represented by another one gets no site of its own. Its entry in siteOfVertex
        // stays -1, as do the entries of vertices beyond the inputs.
        if (dt.representative()[std::size_t(j)] != j)
            continue;
        siteOfVertex[std::size_t(j)] = int(m_sites.size());
        VoronoiSite site;
        site.p = inside[std::size_t(j)];
        site.index = seedOf[std::size_t(j)];
        m_sites.push_back(std::move(site));
    }

    // Triangles on one circle share one Voronoi vertex: merge them so that
    // the vertex has a single set of coordinates.
    const std::vector<DelaunayTriangulation::Triangle>& tris = dt.triangles();
    const std::vector<point_d>& verts = dt.vertices();
    UnionFind groups(tris.size());
    for (std::size_t t = 0; t < tris.size(); ++t) {
        for (int i = 0; i < 3; ++i) {
            const int u = tris[t].n[i];
            // Visits each neighbouring pair once, from the lower-numbered triangle, and passes
            // over negative neighbour numbers too. The loops below use the same rule.
            if (u <= int(t))
                continue;
            const DelaunayTriangulation::Triangle& other = tris[std::size_t(u)];
            int opposite = -1;
            // n[k] is the neighbour across from corner v[k], so the corner of the other triangle
            // that faces t is the one the two triangles do not share.
            for (int k = 0; k < 3; ++k)
                if (other.n[k] == int(t))
                    opposite = other.v[k];
            if (opposite < 0)
                continue;
            // The test is exact, so only truly cocircular corners merge. The two triangles of a
            // square join into one group, and the diagonal between them later yields no cell edge.
            if (exact::inCircle(verts[std::size_t(tris[t].v[0])], verts[std::size_t(tris[t].v[1])],
                                verts[std::size_t(tris[t].v[2])], verts[std::size_t(opposite)])
                == 0.0)
                groups.unite(int(t), u);
        }
    }
    // Each cell gets one edge per Delaunay neighbour, and a few more where
    // the boundary cuts it: its list is made that large at once, since
    // growing a hundred thousand small lists an entry at a time leaves the
    // heap in pieces that later allocations have to search.
    std::vector<std::uint32_t> neighbours(m_sites.size(), 0);
    for (std::size_t t = 0; t < tris.size(); ++t) {
        for (int i = 0; i < 3; ++i) {
            if (tris[t].n[i] <= int(t))
                continue;
            const int siteA = siteOfVertex[std::size_t(tris[t].v[(i + 1) % 3])];
            const int siteB = siteOfVertex[std::size_t(tris[t].v[(i + 2) % 3])];
            if (siteA >= 0 && siteB >= 0) {
                ++neighbours[std::size_t(siteA)];
                ++neighbours[std::size_t(siteB)];
            }
        }
    }
    for (std::size_t k = 0; k < m_sites.size(); ++k)
        m_sites[k].edges.reserve(neighbours[k] + 2);

    std::vector<point_d> centres(tris.size());
    std::vector<bool> hasCentre(tris.size(), false);
    // Computes one centre per group, on first use, from the triangle at the group's root. Roots
    // must be final by now, since a later unite() could move a group to another root. The returned
    // reference stays valid because `centres` is never resized.
    auto centreOf = [&](int t) -> const point_d& {
        const int r = groups.find(t);
        if (!hasCentre[std::size_t(r)]) {
            const DelaunayTriangulation::Triangle& tri = tris[std::size_t(r)];
            centres[std::size_t(r)] =
                circumcentre(verts[std::size_t(tri.v[0])], verts[std::size_t(tri.v[1])], verts[std::size_t(tri.v[2])]);
            hasCentre[std::size_t(r)] = true;
        }
        return centres[std::size_t(r)];
    };

    // A planar triangulation of n sites has fewer than 3n edges; the rest is room for boundary
    // stretches. It is only a reservation, so cuts that produce more pieces still fit.
    m_edges.reserve(3 * m_sites.size() + 2 * m);
    std::vector<std::vector<BoundaryNode>> edgeNodes(m);
    std::vector<std::vector<int>> cornerCandidates(m);
    const double tol = polygon.tolerance();
    std::vector<Crossing> crossings;

    for (std::size_t t = 0; t < tris.size(); ++t) {
        for (int i = 0; i < 3; ++i) {
            const int u = tris[t].n[i];
            if (u <= int(t))
                continue;
            // The corners other than v[i] are the ends of the side shared with n[i]. Their two
            // sites are the ones this Voronoi edge separates.
            const int va = tris[t].v[(i + 1) % 3], vb = tris[t].v[(i + 2) % 3];
            const int siteA = siteOfVertex[std::size_t(va)], siteB = siteOfVertex[std::size_t(vb)];
            if (siteA < 0 || siteB < 0)
                continue; // an edge with an enclosing vertex lies far outside
            if (groups.find(int(t)) == groups.find(u))
                continue; // both ends are one vertex
            // Running from u's vertex to t's keeps site A's cell on the left.
            const point_d s0 = centreOf(u), s1 = centreOf(int(t));
            const point_d a = verts[std::size_t(va)], b = verts[std::size_t(vb)];
            const point_d d = s1 - s0;
            const point_d ba = b - a;
            const point_d mid((a.x + b.x) * 0.5, (a.y + b.y) * 0.5);
            const bounds_d segBox(std::min(s0.x, s1.x), std::min(s0.y, s1.y), std::max(s0.x, s1.x),
                                  std::max(s0.y, s1.y));
            if (!segBox.intersects(polygon.box()))
                continue;

            crossings.clear();
            for (std::size_t j = 0; j < m; ++j) {
                const point_d& q0 = polygon[j];
                const point_d& q1 = polygon[(j + 1) % m];
                if (std::max(q0.x, q1.x) < segBox.x1 || std::min(q0.x, q1.x) > segBox.x2
                    || std::max(q0.y, q1.y) < segBox.y1 || std::min(q0.y, q1.y) > segBox.y2)
                    continue;
                const point_d e = q1 - q0;
                const double denom = cross(d, e);
                // A polygon edge parallel to the Voronoi edge has no single crossing point, even
                // when both lie on one line, so it adds no cut.
                if (denom == 0.0 || !std::isfinite(denom))
                    continue;
                const point_d w = q0 - s0;
                // Solves s0 + s * d = q0 + tt * e. With s0 = (0,0), d = (4,0), q0 = (1,-1), e =
                // (0,2): w = (1,-1), denom = 8, s = 2/8 = 0.25 and tt = 4/8 = 0.5, which is the
                // point (1,0) from either side.
                const double s = cross(w, e) / denom;
                const double tt = cross(w, d) / denom;
                // The slack on tt keeps a crossing at a corner from being missed by both adjoining
                // edges through rounding. Negating the ranges also drops NaN.
                if (!(s >= 0.0 && s <= 1.0) || !(tt >= -1e-9 && tt <= 1.0 + 1e-9))
                    continue;
                // The crossing itself comes from the two sites, not from the
                // (possibly far) Voronoi vertices: the bisector meets the edge
                // where (x - mid) . (b - a) = 0.
                const double den2 = dot(e, ba);
                // For sites (0,0) and (4,0), mid is (2,0) and ba is (4,0). On a polygon edge with
                // q0 = (0,-1) and e = (10,0), tp = 8/40 = 0.2, giving the crossing (2,-1).
                double tp = den2 != 0.0 ? dot(mid - q0, ba) / den2 : tt;
                if (!std::isfinite(tp))
                    tp = tt;
                Crossing c;
                c.s = s;
                // Takes the corner's own coordinates, so that cells meeting there compare equal
                // later. At the far end the index wraps: with four corners, the end of edge 3 is
                // corner 0.
                if (tp <= 1e-12) {
                    c.corner = int(j);
                    c.p = q0;
                } else if (tp >= 1.0 - 1e-12) {
                    c.corner = int((j + 1) % m);
                    c.p = q1;
                } else {
                    c.edge = int(j);
                    c.t = tp;
                    c.p = q0 + e * tp;
                    // A Voronoi vertex on the boundary: use its coordinates so
                    // every edge meeting there agrees.
                    if (distance(c.p, s0) <= tol)
                        c.p = s0;
                    else if (distance(c.p, s1) <= tol)
                        c.p = s1;
                }
                crossings.push_back(c);
            }
            // Sorting must come first, because std::unique compares only adjacent entries.
            // Crossings in the middle of an edge have corner -1 and are not merged here.
            std::sort(crossings.begin(), crossings.end(),
                      [](const Crossing& x, const Crossing& y) { return x.s < y.s; });
            // A corner is reported by both edges that meet there.
            crossings.erase(std::unique(crossings.begin(), crossings.end(),
                                        [](const Crossing& x, const Crossing& y) {
                                            return x.corner >= 0 && x.corner == y.corner;
                                        }),
                            crossings.end());

            // Walk s0 -> crossings -> s1 and keep the stretches inside.
            const std::size_t nodes = crossings.size() + 2;
            auto nodePoint = [&](std::size_t k) -> point_d {
                if (k == 0)
                    return s0;
                if (k + 1 == nodes)
                    return s1;
                return crossings[k - 1].p;
            };
            // Records both sites at a crossing, under its corner or its polygon edge. The two ends
            // of the Voronoi edge are skipped, as they are not cuts. A crossing between two kept
            // stretches is recorded twice, which does no harm because nearestOf() only looks for a
            // minimum.
            auto attach = [&](std::size_t k) {
                if (k == 0 || k + 1 == nodes)
                    return;
                const Crossing& c = crossings[k - 1];
                if (c.corner >= 0) {
                    cornerCandidates[std::size_t(c.corner)].push_back(siteA);
                    cornerCandidates[std::size_t(c.corner)].push_back(siteB);
                } else {
                    edgeNodes[std::size_t(c.edge)].push_back({c.p, c.t, {siteA, siteB}});
                }
            };
            for (std::size_t k = 0; k + 1 < nodes; ++k) {
                const point_d p = nodePoint(k), q = nodePoint(k + 1);
                if (p == q)
                    continue;
                // The crossings are where the edge changes sides, so the midpoint decides for the
                // whole stretch. With a concave boundary one Voronoi edge can leave several
                // separate pieces.
                if (!polygon.holdsInterior(point_d((p.x + q.x) * 0.5, (p.y + q.y) * 0.5)))
                    continue;
                attach(k);
                attach(k + 1);
                const int edgeIndex = int(m_edges.size());
                VoronoiEdge edge;
                edge.pos[0] = p;
                edge.pos[1] = q;
                edge.sites[0] = siteA;
                edge.sites[1] = siteB;
                m_edges.push_back(edge);
                // Site B gets the same piece reversed, so each cell's half-edges run
                // counter-clockwise around it. The relaxation in VoronoiBuilder adds up only
                // pos[0] and relies on this to count a shared corner once.
                m_sites[std::size_t(siteA)].edges.push_back({{p, q}, edgeIndex, siteB});
                m_sites[std::size_t(siteB)].edges.push_back({{q, p}, edgeIndex, siteA});
            }
        }
    }

    // Close the cells along the boundary: the polygon, cut at every place a
    // cell edge meets it, gives one edge per stretch. A stretch belongs to
    // the nearer of the sites meeting at its ends; a stretch with no meeting
    // at either end continues the cell of the stretch before it.
    std::vector<BoundaryNode> ring;
    // Corner j goes in ahead of the nodes of edge j, which are sorted by t, so the ring follows
    // the polygon's own direction. Nodes at the same place are joined and their candidates pooled;
    // otherwise a stretch of zero length would separate them.
    for (std::size_t j = 0; j < m; ++j) {
        ring.push_back({polygon[j], 0.0, cornerCandidates[j]});
        std::vector<BoundaryNode>& onEdge = edgeNodes[j];
        std::stable_sort(onEdge.begin(), onEdge.end(),
                         [](const BoundaryNode& x, const BoundaryNode& y) { return x.t < y.t; });
        for (BoundaryNode& node : onEdge) {
            if (ring.back().p == node.p) {
                ring.back().candidates.insert(ring.back().candidates.end(), node.candidates.begin(),
                                              node.candidates.end());
                continue;
            }
            ring.push_back(std::move(node));
        }
    }
    // Nodes at the end of the last polygon edge may coincide with the first corner, which the
    // check inside the loop above cannot see.
    while (ring.size() > 1 && ring.back().p == ring.front().p) {
        ring.front().candidates.insert(ring.front().candidates.end(), ring.back().candidates.begin(),
                                       ring.back().candidates.end());
        ring.pop_back();
    }
    const std::size_t pieces = ring.size();
    // Compares squared distances. On a tie the candidate listed first wins, and an empty list
    // gives -1.
    auto nearestOf = [&](const std::vector<int>& candidates, const point_d& at) {
        int best = -1;
        double bestDistance = 0.0;
        for (int s : candidates) {
            const point_d delta = m_sites[std::size_t(s)].p - at;
            const double dd = dot(delta, delta);
            if (best < 0 || dd < bestDistance) {
                best = s;
                bestDistance = dd;
            }
        }
        return best;
    };
    // The walk has to begin at a stretch with a candidate at one end, so that `current` is already
    // set when a stretch without any needs to inherit it.
    std::size_t first = pieces;
    for (std::size_t k = 0; k < pieces; ++k) {
        if (!ring[k].candidates.empty() || !ring[(k + 1) % pieces].candidates.empty()) {
            first = k;
            break;
        }
    }
    int current = -1;
    if (first == pieces) {
        // No cell edge reaches the boundary: it all lies in one cell.
        std::vector<int> all(m_sites.size());
        std::iota(all.begin(), all.end(), 0);
        first = 0;
        current = nearestOf(all, (ring[0].p + ring[1 % pieces].p) * 0.5);
    }
    for (std::size_t n = 0; n < pieces; ++n) {
        const std::size_t k = (first + n) % pieces;
        const BoundaryNode& from = ring[k];
        const BoundaryNode& to = ring[(k + 1) % pieces];
        const point_d midpoint = (from.p + to.p) * 0.5;
        // Take the square (0,0) to (4,4) with sites (1,2) and (3,2), cut at (2,0) and (2,4). The
        // stretch from (2,0) to (4,0) has midpoint (3,0) and goes to the second site; the right
        // side, with no candidates, keeps that site; the stretch from (2,4) to (0,4) switches back
        // to the first.
        if (!from.candidates.empty() || !to.candidates.empty()) {
            std::vector<int> candidates = from.candidates;
            candidates.insert(candidates.end(), to.candidates.begin(), to.candidates.end());
            current = nearestOf(candidates, midpoint);
        }
        if (current < 0 || from.p == to.p)
            continue;
        point_d p = from.p, q = to.p;
        // The ring follows the polygon's direction, so a clockwise boundary is reversed here to
        // keep the cell on the left of p to q, as for the inner edges.
        if (!polygon.counterClockwise())
            std::swap(p, q);
        const int edgeIndex = int(m_edges.size());
        VoronoiEdge edge;
        edge.pos[0] = p;
        edge.pos[1] = q;
        edge.sites[0] = current;
        // No site lies beyond the boundary; -1 marks that side.
        edge.sites[1] = -1;
        m_edges.push_back(edge);
        m_sites[std::size_t(current)].edges.push_back({{p, q}, edgeIndex, -1});
    }

    // List each cell's edges counter-clockwise, by the angle of their
    // middles around the site.
    std::vector<std::pair<double, VoronoiHalfEdge>> keyed;
    for (VoronoiSite& site : m_sites) {
        keyed.clear();
        for (const VoronoiHalfEdge& h : site.edges) {
            // Angles run from -pi to pi, so middles lying right, up, left and down of the site, at
            // 0, pi/2, pi and -pi/2, are listed as down, right, up, left.
            const point_d middle = (h.pos[0] + h.pos[1]) * 0.5 - site.p;
            keyed.emplace_back(std::atan2(middle.y, middle.x), h);
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        for (std::size_t k = 0; k < keyed.size(); ++k)
            site.edges[k] = keyed[k].second;
    }
    return true;
}

} // namespace krel
