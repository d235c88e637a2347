#pragma once
// The curved outlines the boolean benchmarks combine, as plain cubic pieces
// so that every library measured gets exactly the same shapes.

#include "kernel/geometry/primitives.h"
#include "kernel/graphic/graphic.h"

#include <cmath>
#include <vector>

namespace bench_shapes {

struct Cubic {
    krel::point_d p0, p1, p2, p3;
};
using Outline = std::vector<Cubic>;

// A closed outline of cubics through points at the given polar radii; each
// control point lies a third of the way to the neighbour along the circle's
// tangent, so the edges bulge smoothly.
inline Outline polarOutline(double cx, double cy, const std::vector<double>& radii)
{
    const std::size_t n = radii.size();
    const double step = 2.0 * M_PI / double(n);
    std::vector<krel::point_d> p(n), tangent(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = step * double(i);
        p[i] = krel::point_d(cx + radii[i] * std::cos(a), cy + radii[i] * std::sin(a));
        const double h = radii[i] * step / 3.0;
        tangent[i] = krel::point_d(-std::sin(a) * h, std::cos(a) * h);
    }
    Outline out;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        out.push_back(Cubic {p[i], krel::point_d(p[i].x + tangent[i].x, p[i].y + tangent[i].y),
                             krel::point_d(p[j].x - tangent[j].x, p[j].y - tangent[j].y), p[j]});
    }
    return out;
}

// A wavy circle: the radius ripples 25 times around. Two of them a quarter
// ripple out of phase cross 50 times.
inline Outline wavy(double cx, double cy, std::size_t n, double phase)
{
    std::vector<double> radii(n);
    for (std::size_t i = 0; i < n; ++i)
        radii[i] = 400.0 + 12.0 * std::sin(double(i) * 2.0 * M_PI * 25.0 / double(n) + phase);
    return polarOutline(cx, cy, radii);
}

// A star whose points and notches are joined by bulging cubics.
inline Outline star(double cx, double cy, std::size_t spans)
{
    std::vector<double> radii(spans);
    for (std::size_t i = 0; i < spans; ++i)
        radii[i] = i % 2 ? 260.0 : 400.0;
    return polarOutline(cx, cy, radii);
}

// Circles on a 10 x 10 grid, each overlapping its neighbours.
inline std::vector<Outline> circleGrid()
{
    std::vector<Outline> shapes;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            shapes.push_back(polarOutline(x * 30.0, y * 30.0 + (x % 2) * 7.0, std::vector<double>(8, 20.0)));
    return shapes;
}

// One closed segment of curved spans.
inline krel::Graphic toGraphic(const Outline& outline)
{
    krel::Graphic g;
    const unsigned n = unsigned(outline.size());
    for (const Cubic& c : outline)
        g.addPoint(c.p0);
    std::vector<krel::Span> spans;
    for (unsigned i = 0; i < n; ++i) {
        const Cubic& c = outline[i];
        const unsigned j = (i + 1) % n;
        spans.push_back(krel::Span(i, i, j, c.p0, krel::vector_d(c.p1.x - c.p0.x, c.p1.y - c.p0.y),
                                   krel::vector_d(c.p2.x - c.p3.x, c.p2.y - c.p3.y), c.p3));
    }
    g.createSegment(spans);
    g.recalculate();
    return g;
}

} // namespace bench_shapes
