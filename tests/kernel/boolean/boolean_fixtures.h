#pragma once
// Graphics and checks shared by the boolean and self-intersection tests.

#include "kernel/graphic/graphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace krel::test {

// A closed polygon through the corners, as one segment of straight spans.
inline void addPolygon(Graphic& g, const std::vector<point_d>& corners)
{
    const unsigned base = unsigned(g.points.size());
    for (const point_d& p : corners)
        g.addPoint(p);
    std::vector<Span> spans;
    const unsigned n = unsigned(corners.size());
    for (unsigned i = 0; i < n; ++i) {
        const unsigned a = base + i;
        const unsigned b = base + (i + 1) % n;
        spans.push_back(Span(i, a, b, g.points[a], g.points[b]));
    }
    g.createSegment(spans);
}

inline Graphic rectangle(double x1, double y1, double x2, double y2)
{
    Graphic g;
    addPolygon(g, {point_d(x1, y1), point_d(x2, y1), point_d(x2, y2), point_d(x1, y2)});
    g.recalculate();
    return g;
}

// An open polyline through the points.
inline void addPolyline(Graphic& g, const std::vector<point_d>& points)
{
    const unsigned base = unsigned(g.points.size());
    for (const point_d& p : points)
        g.addPoint(p);
    std::vector<Span> spans;
    for (unsigned i = 0; i + 1 < points.size(); ++i)
        spans.push_back(Span(i, base + i, base + i + 1, g.points[base + i], g.points[base + i + 1]));
    g.createSegment(spans);
}

inline Graphic line(const point_d& a, const point_d& b)
{
    Graphic g;
    addPolyline(g, {a, b});
    g.recalculate();
    return g;
}

// Every index the graphic stores names something that exists.
inline void expectConsistent(const Graphic& g)
{
    std::uint64_t spanTotal = 0;
    for (std::size_t i = 0; i < g.segments.size(); ++i) {
        const Segment& s = g.segments[i];
        EXPECT_EQ(s.index, i);
        EXPECT_EQ(s.startIndex(), spanTotal);
        for (const Span& sp : s.spans) {
            EXPECT_LT(sp.startPoint, g.points.size());
            EXPECT_LT(sp.endPoint, g.points.size());
        }
        spanTotal += s.spans.size();
    }
    EXPECT_EQ(g.spanCount, spanTotal);
    for (const Path& p : g.paths)
        for (const PathSegment& e : p.segments)
            EXPECT_LT(e.segment, g.segments.size());
    for (const PathSegment& e : g.exteriorPath().segments)
        EXPECT_LT(e.segment, g.segments.size());
}

// The corners a closed segment passes through, in walking order.
inline std::vector<point_d> corners(const Segment& s)
{
    std::vector<point_d> out;
    for (const Span& sp : s.spans)
        out.push_back(sp.startPosition);
    return out;
}

inline bool near(const point_d& a, const point_d& b) { return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6; }

// Whether the closed walk equals the expected cycle, from any start and in
// either direction.
inline bool sameCycle(std::vector<point_d> walk, const std::vector<point_d>& expected)
{
    if (walk.size() != expected.size())
        return false;
    const std::size_t n = walk.size();
    for (int direction = 0; direction < 2; ++direction) {
        for (std::size_t start = 0; start < n; ++start) {
            bool all = true;
            for (std::size_t i = 0; i < n && all; ++i)
                all = near(walk[(start + i) % n], expected[i]);
            if (all)
                return true;
        }
        std::reverse(walk.begin(), walk.end());
    }
    return false;
}

// The graphic is one closed outline through exactly these corners.
inline void expectSingleOutline(const Graphic& g, const std::vector<point_d>& expected)
{
    ASSERT_EQ(g.segments.size(), 1u);
    const Segment& s = g.segments[0];
    EXPECT_TRUE(s.closed());
    EXPECT_TRUE(sameCycle(corners(s), expected)) << "outline has " << s.spans.size() << " spans";
    EXPECT_EQ(g.points.size(), expected.size());
}

} // namespace krel::test
