/*
 * Builds polylines and custom masks for the tests and reads masks back. Points must be in the
 * graphic before spans are made, because a span is built from its points' positions as well as
 * their indices. A mask from selection() is entered under one graphic's id, and blocksFor() looks
 * it up by that id.
 */
#pragma once
// Small graphics and selections shared by the algorithm tests.

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_mask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace krel::test {

inline Span lineSpan(const Graphic& g, unsigned a, unsigned b)
{
    return Span(0, a, b, g.points[a], g.points[b]);
}

// Appends the points and one segment of straight spans through them.
inline void addPolyline(Graphic& g, const std::vector<point_d>& pts, bool closed = false)
{
    const unsigned base = unsigned(g.points.size());
    for (const point_d& p : pts)
        g.addPoint(p);
    std::vector<Span> spans;
    const unsigned n = unsigned(pts.size());
    // Written as i + 1 < n, since n - 1 would wrap for an empty list.
    for (unsigned i = 0; i + 1 < n; ++i)
        spans.push_back(lineSpan(g, base + i, base + i + 1));
    if (closed && n > 2)
        spans.push_back(lineSpan(g, base + n - 1, base));
    for (unsigned i = 0; i < spans.size(); ++i)
        spans[i].index = i;
    g.createSegment(spans);
    g.recalculate();
}

inline Graphic polyline(const std::vector<point_d>& pts, bool closed = false)
{
    Graphic g;
    addPolyline(g, pts, closed);
    return g;
}

using Blocks = std::vector<ComponentMask::MaskBlock>;

inline GraphicMask selection(Component c, const Graphic& g, const Blocks& blocks)
{
    GraphicMask m(c);
    m.maskMode = GraphicMask::CustomMask;
    ComponentMask& e = m.maskForGraphic(g);
    for (const auto& b : blocks)
        e.setRange(b.first, b.last, true);
    return m;
}

inline Blocks blocksFor(const GraphicMask& m, const Graphic& g)
{
    ComponentMask e;
    // A graphic with no entry reads the same as one with no blocks selected.
    if (!m.hasMaskForGraphicId(g.graphicId(), &e))
        return {};
    return e.blocks;
}

inline void expectNear(const point_d& a, const point_d& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

} // namespace krel::test
