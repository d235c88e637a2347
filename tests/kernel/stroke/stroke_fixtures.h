#pragma once
// Small graphics and paths for the stroker tests, and a readable copy of a
// vertex path.

#include "kernel/geometry/vertex_path.h"
#include "kernel/graphic/graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace krel::test {

struct Vertex {
    double x;
    double y;
    unsigned cmd;
};

inline std::vector<Vertex> vertices(const VertexPath& path)
{
    std::vector<Vertex> out;
    for (unsigned i = 0; i < path.total_vertices(); ++i) {
        Vertex v {0, 0, 0};
        v.cmd = path.vertex(i, &v.x, &v.y);
        out.push_back(v);
    }
    return out;
}

constexpr unsigned kMoveTo = 1;
constexpr unsigned kLineTo = 2;
constexpr unsigned kControl = 4;
constexpr unsigned kClose = 0x6F;

inline void expectVertices(const VertexPath& path, const std::vector<Vertex>& expected, double tol = 1e-9)
{
    const std::vector<Vertex> got = vertices(path);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].cmd, expected[i].cmd) << "vertex " << i;
        if (expected[i].cmd == kClose)
            continue;
        EXPECT_NEAR(got[i].x, expected[i].x, tol) << "vertex " << i;
        EXPECT_NEAR(got[i].y, expected[i].y, tol) << "vertex " << i;
    }
}

// A piece of an outline to build: a line to `to`, or a cubic with absolute
// control points.
struct Piece {
    point_d to;
    bool curve = false;
    point_d c1 {0, 0};
    point_d c2 {0, 0};
};

// One segment from `start` through the pieces; `closed` ends it on its
// first point (the last piece's `to` is then ignored).
inline Graphic makeGraphic(const point_d& start, const std::vector<Piece>& pieces, bool closed = false)
{
    Graphic g;
    g.addPoint(start);
    std::vector<Span> spans;
    std::uint32_t previous = 0;
    point_d from = start;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        const point_d to = (closed && last) ? start : pieces[i].to;
        const std::uint32_t end = (closed && last) ? 0u : g.addPoint(to);
        if (pieces[i].curve) {
            spans.emplace_back(std::uint32_t(i), previous, end, from,
                               vector_d(pieces[i].c1.x - from.x, pieces[i].c1.y - from.y),
                               vector_d(pieces[i].c2.x - to.x, pieces[i].c2.y - to.y), to);
        } else {
            spans.emplace_back(std::uint32_t(i), previous, end, from, to);
        }
        previous = end;
        from = to;
    }
    for (Span& s : spans)
        s.recalculate();
    g.createSegment(spans);
    g.segments.back().recalculate();
    return g;
}

// The walk of an open segment there and back, as the graphic traces it.
inline Path thereAndBack(Graphic& g, std::uint32_t segment = 0)
{
    Path p(&g);
    p.addIndex(segment, false, true);
    p.addIndex(segment, true, false);
    return p;
}

// A closed segment walked once; `positive` marks the traced copy whose
// outline has positive area.
inline Path loop(Graphic& g, bool positive, std::uint32_t segment = 0, bool reversed = false)
{
    Path p(&g);
    p.orientation = positive;
    p.addIndex(segment, reversed, true);
    return p;
}

} // namespace krel::test
