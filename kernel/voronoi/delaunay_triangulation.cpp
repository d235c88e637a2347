/*
 * Turns a point list into a triangle mesh by adding the points one at a time to a single large
 * triangle. build checks the input, sets up that triangle and the scratch arrays, picks an
 * insertion order and runs insert on each index. insert asks locate for the triangle holding the
 * point, removes the triangles whose circumcircles contain it and fans the hole to the new vertex.
 * m_last carries the end of one insertion to the start of the next walk.
 */
#include "kernel/voronoi/delaunay_triangulation.h"

#include "kernel/voronoi/exact_predicates.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace krel {

namespace {

// Triangles whose circumcircle holds the new point, plus the edges around them.
struct BoundaryEdge {
    int a;
    int b;
    // Triangle beyond the edge, or -1 on the rim of the enclosing triangle. The edge a to b runs
    // counter-clockwise around the cavity, with the new point on its left.
    int outside;
};

} // namespace

void DelaunayTriangulation::clear()
{
    m_vertices.clear();
    m_triangles.clear();
    m_representative.clear();
    m_inputCount = 0;
    m_last = 0;
}

bool DelaunayTriangulation::build(const std::vector<point_d>& points, const bounds_d& enclose)
{
    clear();
    bounds_d box = enclose;
    for (const point_d& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > maxCoordinate()
            || std::fabs(p.y) > maxCoordinate())
            return false;
        box.include(p);
    }
    if (enclose.isValid()
        && (!std::isfinite(enclose.x1) || !std::isfinite(enclose.y1) || !std::isfinite(enclose.x2)
            || !std::isfinite(enclose.y2) || std::fabs(enclose.x1) > maxCoordinate()
            || std::fabs(enclose.y1) > maxCoordinate() || std::fabs(enclose.x2) > maxCoordinate()
            || std::fabs(enclose.y2) > maxCoordinate()))
        return false;
    if (points.size() > std::size_t(std::numeric_limits<int>::max() / 4))
        return false;

    m_inputCount = int(points.size());
    m_vertices = points;
    m_representative.resize(points.size());
    std::iota(m_representative.begin(), m_representative.end(), 0);

    // An equilateral triangle with inradius ten times the radius of the
    // input's box: every point in the box is at least nine radii from its
    // corners and at most two radii from any input point.
    point_d centre(0, 0);
    double radius = 1.0;
    if (box.isValid()) {
        centre = box.center();
        radius = std::max(0.5 * std::hypot(box.width(), box.height()), 1e-300);
        if (!std::isfinite(radius))
            return false;
    }
    const double r = 20.0 * radius;
    m_vertices.emplace_back(centre.x, centre.y + r);
    m_vertices.emplace_back(centre.x - r * 0.8660254037844386, centre.y - 0.5 * r);
    m_vertices.emplace_back(centre.x + r * 0.8660254037844386, centre.y - 0.5 * r);
    const int g0 = m_inputCount, g1 = m_inputCount + 1, g2 = m_inputCount + 2;
    if (exact::orientation(m_vertices[std::size_t(g0)], m_vertices[std::size_t(g1)], m_vertices[std::size_t(g2)])
        <= 0)
        return false; // radius too small to separate the corners
    // The corners run top, bottom left, bottom right, which is counter-clockwise, the winding that
    // locate relies on.
    m_triangles.push_back({{g0, g1, g2}, {-1, -1, -1}});
    m_last = 0;

    m_mark.assign(std::size_t(points.size()) * 2 + 8, 0u);
    m_stamp = 0;
    m_startAt.assign(m_vertices.size(), -1);
    m_endAt.assign(m_vertices.size(), -1);

    // Insert along a snake through a grid so consecutive points are close
    // and the point location walks stay short.
    std::vector<int> order(points.size());
    std::iota(order.begin(), order.end(), 0);
    if (!points.empty() && box.isValid()) {
        // Aims at about four points per cell: 36 points give sqrt(9) = 3 cells a side.
        const int cells = std::max(1, int(std::sqrt(double(points.size()) / 4.0)));
        const double w = std::max(box.width(), 1e-300), h = std::max(box.height(), 1e-300);
        auto cellOf = [&](int i, bool row) {
            const point_d& p = points[std::size_t(i)];
            const double f = row ? (p.y - box.y1) / h : (p.x - box.x1) / w;
            return std::clamp(int(f * cells), 0, cells - 1);
        };
        std::vector<long long> key(points.size());
        for (int i = 0; i < m_inputCount; ++i) {
            const int row = cellOf(i, true);
            const int col = cellOf(i, false);
            // Odd rows run backwards. With 3 cells, columns 0, 1, 2 get keys 0, 1, 2 in row 0 and
            // 7, 6, 5 in row 1, so the order steps from column 2 to column 2. The factor is cells
            // + 1 because cells - col can reach cells.
            key[std::size_t(i)] = (long long)row * (cells + 1) + ((row % 2) ? (cells - col) : col);
        }
        // Equal points share a key, so a stable sort keeps their input order and the lowest index
        // is inserted first. The rule that a duplicate is represented by the first earlier point
        // depends on this.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return key[std::size_t(a)] < key[std::size_t(b)]; });
    }
    for (int i : order)
        insert(i);
    return true;
}

// Walks from m_last towards p by crossing an edge that has p strictly on its outer side, until no
// edge does. An orientation of zero counts as inside, so a point on an edge or corner is found in
// a triangle touching it.
int DelaunayTriangulation::locate(const point_d& p) const
{
    int t = m_last;
    const std::size_t limit = 4 * m_triangles.size() + 64;
    for (std::size_t step = 0; step < limit; ++step) {
        const Triangle& tri = m_triangles[std::size_t(t)];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            // Rotating the first edge tested keeps the walk from circling.
            const int i = int((std::size_t(k) + step) % 3);
            const point_d& a = m_vertices[std::size_t(tri.v[(i + 1) % 3])];
            const point_d& b = m_vertices[std::size_t(tri.v[(i + 2) % 3])];
            if (exact::orientation(a, b, p) < 0) {
                if (tri.n[i] < 0)
                    return -1; // outside the enclosing triangle: cannot happen for valid input
                t = tri.n[i];
                inside = false;
                break;
            }
        }
        if (inside)
            return t;
    }
    // The walk should always end; scanning every triangle is the safe net.
    for (std::size_t i = 0; i < m_triangles.size(); ++i) {
        const Triangle& tri = m_triangles[i];
        bool inside = true;
        for (int e = 0; e < 3 && inside; ++e)
            inside = exact::orientation(m_vertices[std::size_t(tri.v[(e + 1) % 3])],
                                        m_vertices[std::size_t(tri.v[(e + 2) % 3])], p)
                  >= 0;
        if (inside)
            return int(i);
    }
    return -1;
}

void DelaunayTriangulation::insert(int vertex)
{
    const point_d p = m_vertices[std::size_t(vertex)];
    const int start = locate(p);
    if (start < 0)
        return;
    // A triangle containing the position of an existing vertex has that vertex as a corner, so
    // three comparisons find a duplicate. It gets no triangles of its own.
    for (int v : m_triangles[std::size_t(start)].v) {
        if (m_vertices[std::size_t(v)] == p) {
            m_representative[std::size_t(vertex)] = m_representative[std::size_t(v)];
            return;
        }
    }

    // Grow the cavity of triangles whose circumcircle strictly holds p.
    // Marks: stamp = in the cavity, stamp + 1 = tested and kept.
    if (m_mark.size() < m_triangles.size() + 2)
        m_mark.resize(m_triangles.size() * 2 + 8, 0u);
    if (m_stamp > 0xFFFFFFF0u) {
        std::fill(m_mark.begin(), m_mark.end(), 0u);
        m_stamp = 0;
    }
    // Marks left by earlier insertions are below the new stamp, so they read as untested without
    // clearing the array.
    m_stamp += 2;
    const unsigned inCavity = m_stamp, outside = m_stamp + 1;
    m_cavity.clear();
    m_stack.clear();
    m_stack.push_back(start);
    // No circle test is needed here: p lies in this triangle and is not a corner, so it is
    // strictly inside the circumcircle.
    m_mark[std::size_t(start)] = inCavity;
    std::vector<BoundaryEdge> boundary;
    while (!m_stack.empty()) {
        const int t = m_stack.back();
        m_stack.pop_back();
        m_cavity.push_back(t);
        const Triangle& tri = m_triangles[std::size_t(t)];
        for (int i = 0; i < 3; ++i) {
            const int nb = tri.n[i];
            if (nb < 0 || m_mark[std::size_t(nb)] == outside) {
                boundary.push_back({tri.v[(i + 1) % 3], tri.v[(i + 2) % 3], nb});
                continue;
            }
            if (m_mark[std::size_t(nb)] == inCavity)
                continue;
            const Triangle& other = m_triangles[std::size_t(nb)];
            if (exact::inCircle(m_vertices[std::size_t(other.v[0])], m_vertices[std::size_t(other.v[1])],
                                m_vertices[std::size_t(other.v[2])], p)
                > 0) {
                m_mark[std::size_t(nb)] = inCavity;
                m_stack.push_back(nb);
            } else {
                m_mark[std::size_t(nb)] = outside;
                boundary.push_back({tri.v[(i + 1) % 3], tri.v[(i + 2) % 3], nb});
            }
        }
    }

    // Fan the cavity's boundary to p, reusing the cavity's slots first.
    std::vector<int> created;
    created.reserve(boundary.size());
    // The hole's outline has two more edges than the cavity has triangles: a cavity of 1 has 3
    // edges, reuses 1 slot and appends 2. Appending ends before the next loop takes references
    // into m_triangles, which growth could invalidate.
    for (std::size_t k = 0; k < boundary.size(); ++k) {
        int slot;
        if (k < m_cavity.size()) {
            slot = m_cavity[k];
        } else {
            slot = int(m_triangles.size());
            m_triangles.push_back({});
        }
        created.push_back(slot);
    }
    for (std::size_t k = 0; k < boundary.size(); ++k) {
        const BoundaryEdge& e = boundary[k];
        const int slot = created[k];
        m_triangles[std::size_t(slot)] = {{e.a, e.b, vertex}, {-1, -1, e.outside}};
        m_startAt[std::size_t(e.a)] = slot;
        m_endAt[std::size_t(e.b)] = slot;
        // The outside triangle still points at a cavity slot. It holds the shared edge in the
        // opposite direction, hence the swapped comparison.
        if (e.outside >= 0) {
            Triangle& out = m_triangles[std::size_t(e.outside)];
            for (int i = 0; i < 3; ++i)
                if (out.v[(i + 1) % 3] == e.b && out.v[(i + 2) % 3] == e.a)
                    out.n[i] = slot;
        }
    }
    // Links within the fan need a second pass, once all edges are recorded. The outline passes
    // through each of its vertices once, so the neighbour across (b, p) is the triangle whose edge
    // starts at b, and the one across (p, a) is the triangle whose edge ends at a.
    for (std::size_t k = 0; k < boundary.size(); ++k) {
        Triangle& tri = m_triangles[std::size_t(created[k])];
        tri.n[0] = m_startAt[std::size_t(tri.v[1])]; // across (b, p)
        tri.n[1] = m_endAt[std::size_t(tri.v[0])];   // across (p, a)
    }
    m_last = created.empty() ? 0 : created.front();
}

} // namespace krel
