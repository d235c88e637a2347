#pragma once
// Small graphics shared by the graphic tests.

#include "kernel/graphic/graphic.h"

#include <vector>

namespace krel::test {

// Points 0..n along the x axis, 10 apart, and one open segment of n straight
// spans through them (or closed back to point 0 when `closed`).
inline Graphic polyline(unsigned n, bool closed = false)
{
    Graphic g;
    const unsigned count = closed ? n : n + 1;
    for (unsigned i = 0; i < count; ++i)
        g.addPoint(point_d(10.0 * i, closed ? (i % 2) * 5.0 : 0.0));
    std::vector<Span> spans;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned a = i;
        const unsigned b = (closed && i + 1 == n) ? 0 : i + 1;
        spans.push_back(Span(i, a, b, g.points[a], g.points[b]));
    }
    g.createSegment(spans);
    g.recalculate();
    return g;
}

// Start points of the spans, in order: a short fingerprint of a segment.
inline std::vector<unsigned> startPoints(const Segment& s)
{
    std::vector<unsigned> out;
    for (const Span& sp : s.spans)
        out.push_back(sp.startPoint);
    return out;
}

} // namespace krel::test
