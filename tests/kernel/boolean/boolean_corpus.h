/*
 * Draws the outlines of two test shapes from one random stream and turns them into graphics.
 * CorpusMaker::make picks a layout, calls the shape builders to get closed loops of line and cubic
 * pieces, then scales or shifts both shapes alike; corpusGraphic converts one finished shape at a
 * time. Everything before that conversion is plain coordinates, which is what lets make copy, swap
 * and move shapes freely. The draws share one generator, so their order is part of what a seed
 * means: a draw added or removed changes what later draws yield for existing seeds.
 */
#pragma once
// A seeded corpus of shape pairs for the boolean property tests: random
// polygons, circles and stars drawn with cubics, shared and collinear edges,
// touching, nested and identical shapes, at tiny, ordinary and huge
// coordinates. Pair i is made from seed i alone, so any failing pair can be
// rebuilt by its number.

#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace krel::test {

// p0 and p3 are the ends and p1 and p2 the cubic's control points, as absolute positions. In a
// loop each piece must end where the next begins, and the last where the first begins, because
// corpusGraphic stores only the p0 of each piece as a point.
struct CorpusPiece {
    point_d p0, p1, p2, p3;
    bool straight = true;
};
using CorpusLoop = std::vector<CorpusPiece>;

struct CorpusShape {
    std::vector<CorpusLoop> loops;
};

struct CorpusPair {
    CorpusShape a;
    CorpusShape b;
    std::string kind;
};

// Makes one segment per loop. Point indices start at `base`, so a second loop does not reuse the
// first one's points: with two circles of four pieces, the second uses points 4 to 7 and its last
// span runs from 7 back to 4.
inline Graphic corpusGraphic(const CorpusShape& shape)
{
    Graphic g;
    for (const CorpusLoop& loop : shape.loops) {
        const unsigned base = unsigned(g.points.size());
        const unsigned n = unsigned(loop.size());
        for (const CorpusPiece& c : loop)
            g.addPoint(c.p0);
        std::vector<Span> spans;
        for (unsigned i = 0; i < n; ++i) {
            const CorpusPiece& c = loop[i];
            const unsigned a = base + i;
            const unsigned b = base + (i + 1) % n;
            // A straight span takes only its ends, so p1 and p2 are ignored here. A curve takes
            // its handles as vectors from the nearer end, hence p1 - p0 and p2 - p3.
            if (c.straight)
                spans.push_back(Span(i, a, b, c.p0, c.p3));
            else
                spans.push_back(Span(i, a, b, c.p0, vector_d(c.p1.x - c.p0.x, c.p1.y - c.p0.y),
                                     vector_d(c.p2.x - c.p3.x, c.p2.y - c.p3.y), c.p3));
        }
        g.createSegment(spans);
    }
    g.recalculate();
    return g;
}

class CorpusMaker {
public:
    // The product wraps modulo 2^64, and since the multiplier is odd, different seeds stay
    // different. A pair belongs to a seed only as the first make() of a fresh maker; a second call
    // continues the stream and gives another pair.
    explicit CorpusMaker(std::uint64_t seed) : m_rng(seed * 0x9E3779B97F4A7C15ull + 12345u) {}

    // Keeps the top 53 bits and divides by 2^53, giving a fraction from 0 up to but not including
    // 1. A fraction of 0.25 between 60 and 140 gives 80.
    double uniform(double lo, double hi) { return lo + (hi - lo) * double(m_rng() >> 11) * (1.0 / 9007199254740992.0); }
    // Both ends are included, so integer(0, 3) has four outcomes. `hi` must not be below `lo`: at
    // lo - 1 the modulus would be zero.
    int integer(int lo, int hi) { return lo + int(m_rng() % std::uint64_t(hi - lo + 1)); }

    // Joins the last corner back to the first, so callers must not repeat it. The control points
    // are set to the ends so that code moving all four points of a piece works on straight ones
    // too.
    static CorpusLoop polygon(const std::vector<point_d>& p)
    {
        CorpusLoop loop;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const point_d& a = p[i];
            const point_d& b = p[(i + 1) % p.size()];
            loop.push_back(CorpusPiece {a, a, b, b, true});
        }
        return loop;
    }

    static CorpusLoop rectangle(double x1, double y1, double x2, double y2)
    {
        return polygon({point_d(x1, y1), point_d(x2, y1), point_d(x2, y2), point_d(x1, y2)});
    }

    // Four quarter arcs, starting at angle `start`.
    static CorpusLoop circle(double cx, double cy, double r, double start = 0.0)
    {
        // Handle length as a fraction of the radius. For a unit arc from (1, 0) to (0, 1) the
        // control points are (1, k) and (k, 1), and the middle of the cubic has x = (4 + 3k) / 8 =
        // 0.7071, which lies on the circle.
        constexpr double k = 0.5522847498307936;
        CorpusLoop loop;
        for (int i = 0; i < 4; ++i) {
            const double a0 = start + i * M_PI / 2;
            const double a1 = a0 + M_PI / 2;
            const point_d p0(cx + r * std::cos(a0), cy + r * std::sin(a0));
            const point_d p3(cx + r * std::cos(a1), cy + r * std::sin(a1));
            const point_d p1(p0.x - k * r * std::sin(a0), p0.y + k * r * std::cos(a0));
            const point_d p2(p3.x + k * r * std::sin(a1), p3.y - k * r * std::cos(a1));
            loop.push_back(CorpusPiece {p0, p1, p2, p3, false});
        }
        return loop;
    }

    // Points at the given radii joined by cubics that follow the circle's
    // tangent a third of the way: bulging edges.
    static CorpusLoop polar(double cx, double cy, const std::vector<double>& radii, double start)
    {
        const std::size_t n = radii.size();
        const double step = 2.0 * M_PI / double(n);
        std::vector<point_d> p(n);
        std::vector<point_d> tangent(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double a = start + step * double(i);
            p[i] = point_d(cx + radii[i] * std::cos(a), cy + radii[i] * std::sin(a));
            // A third of the arc length that one step covers at this radius: radius 100 with 8
            // points gives about 26.2. The same tangent serves the pieces on both sides of a
            // point, so the outline has no corner there.
            const double h = radii[i] * step / 3.0;
            tangent[i] = point_d(-std::sin(a) * h, std::cos(a) * h);
        }
        CorpusLoop loop;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            loop.push_back(CorpusPiece {p[i], point_d(p[i].x + tangent[i].x, p[i].y + tangent[i].y),
                                        point_d(p[j].x - tangent[j].x, p[j].y - tangent[j].y), p[j], false});
        }
        return loop;
    }

    // A simple polygon: corners at sorted random angles and random radii.
    CorpusLoop randomPolygon(double cx, double cy, double r)
    {
        const int n = integer(3, 11);
        std::vector<double> angles;
        for (int i = 0; i < n; ++i)
            angles.push_back(uniform(0.0, 2.0 * M_PI));
        // Sorting puts the corners in order of angle around the centre; unsorted, the edges would
        // jump back and forth across the shape.
        std::sort(angles.begin(), angles.end());
        std::vector<point_d> p;
        for (double a : angles) {
            const double rr = r * uniform(0.35, 1.0);
            p.push_back(point_d(cx + rr * std::cos(a), cy + rr * std::sin(a)));
        }
        return polygon(p);
    }

    CorpusLoop randomStar(double cx, double cy, double r)
    {
        const int points = integer(4, 9);
        const double inner = uniform(0.45, 0.75);
        std::vector<double> radii;
        // Even entries are tips and odd ones notches. The count is even, so the alternation also
        // holds where the last point joins the first.
        for (int i = 0; i < 2 * points; ++i)
            radii.push_back(i % 2 ? r * inner : r);
        return polar(cx, cy, radii, uniform(0.0, 2.0 * M_PI));
    }

    CorpusLoop randomShape(double cx, double cy, double r)
    {
        switch (integer(0, 3)) {
        case 0:
            return randomPolygon(cx, cy, r);
        case 1:
            return circle(cx, cy, r, uniform(0.0, 2.0 * M_PI));
        case 2:
            return randomStar(cx, cy, r);
        default: {
            const double w = r * uniform(0.4, 1.0);
            const double h = r * uniform(0.4, 1.0);
            return rectangle(cx - w, cy - h, cx + w, cy + h);
        }
        }
    }

    // The kind is drawn first, then centre and size, then whatever the layout needs, and the scale
    // last. Three of the ten kind values give independent shapes and each other layout has one.
    // `kind` in the result is only a label.
    CorpusPair make()
    {
        CorpusPair pair;
        const int kind = integer(0, 9);
        const double cx = uniform(60.0, 140.0);
        const double cy = uniform(60.0, 140.0);
        const double r = uniform(30.0, 80.0);
        switch (kind) {
        case 0:
        case 1:
        case 2: {
            // Independent shapes that overlap more or less.
            pair.kind = "random";
            pair.a.loops.push_back(randomShape(cx, cy, r));
            pair.b.loops.push_back(randomShape(cx + uniform(-r, r), cy + uniform(-r, r), r * uniform(0.3, 1.2)));
            break;
        }
        case 3: {
            pair.kind = "identical";
            pair.a.loops.push_back(randomShape(cx, cy, r));
            // Copied rather than built again, because a second randomShape call would draw
            // different values.
            pair.b = pair.a;
            break;
        }
        case 4: {
            // Rectangles sharing all or part of an edge, on either side of
            // it, or lying along it.
            pair.kind = "shared-edge";
            // Whole coordinates, with the shared side taken from the same variable, make the
            // common edges agree exactly instead of nearly.
            const double x1 = std::round(cx - r);
            const double x2 = std::round(cx + r);
            const double y1 = std::round(cy - r);
            const double y2 = std::round(cy + r * uniform(0.2, 1.0));
            pair.a.loops.push_back(rectangle(x1, y1, x2, y2));
            const double by1 = std::round(uniform(y1 - r, y2));
            // The lower bound keeps B at least one unit high: if by1 is 150 and the second draw
            // rounds to 150 as well, by2 becomes 151.
            const double by2 = std::max(by1 + 1.0, std::round(uniform(by1, y2 + r)));
            switch (integer(0, 3)) {
            case 0: // beside, sharing x = x2
                pair.b.loops.push_back(rectangle(x2, by1, x2 + std::round(uniform(5, r)), by2));
                break;
            case 1: // overlapping, sharing x = x2 from inside
                pair.b.loops.push_back(rectangle(std::round(uniform(x1 + 1, x2 - 1)), by1, x2, by2));
                break;
            case 2: // collinear bottom edges, shifted
                pair.b.loops.push_back(rectangle(std::round(uniform(x1 - r, x2)), y1,
                                                 std::round(uniform(x2 - r, x2 + r)) + 1.0, std::round(uniform(y1 + 1, y2 + r))));
                break;
            default: // a triangle whose edge runs through A's corners
                // The edge from (x1, y1) to (x2, y2) is A's diagonal. This loop runs in the
                // opposite direction to the rectangle's.
                pair.b.loops.push_back(polygon({point_d(x1, y1), point_d(x2, y2), point_d(x2, y1 - r)}));
                break;
            }
            break;
        }
        case 5: {
            pair.kind = "touching";
            switch (integer(0, 3)) {
            case 0: // circle inscribed in a square
                pair.a.loops.push_back(rectangle(cx - r, cy - r, cx + r, cy + r));
                // With the default start angle the arcs join at the middles of the square's sides,
                // so the contact falls on piece ends, not inside a curve.
                pair.b.loops.push_back(circle(cx, cy, r));
                break;
            case 1: // diamond through the square's edge midpoints
                pair.a.loops.push_back(rectangle(cx - r, cy - r, cx + r, cy + r));
                pair.b.loops.push_back(
                    polygon({point_d(cx, cy - r), point_d(cx + r, cy), point_d(cx, cy + r), point_d(cx - r, cy)}));
                break;
            case 2: { // circles touching from outside
                const double r2 = r * uniform(0.3, 1.0);
                pair.a.loops.push_back(circle(cx, cy, r));
                // The centres are r + r2 apart, and starting at half a turn puts B's first point
                // at cx + r, where A's first point also lies.
                pair.b.loops.push_back(circle(cx + r + r2, cy, r2, M_PI));
                break;
            }
            default: // a corner of B on an edge of A
                pair.a.loops.push_back(rectangle(cx - r, cy - r, cx + r, cy + r));
                // The corner stays within half of r from the middle of the side, so it never
                // reaches a corner of the square.
                pair.b.loops.push_back(polygon({point_d(cx + r, cy + uniform(-r, r) * 0.5),
                                                point_d(cx + 2 * r, cy - r * 0.7), point_d(cx + 2 * r, cy + r * 0.9)}));
                break;
            }
            break;
        }
        case 6: {
            pair.kind = "nested";
            pair.a.loops.push_back(randomShape(cx, cy, r));
            const int how = integer(0, 2);
            if (how == 0) {
                pair.b.loops.push_back(circle(cx, cy, r * 0.2));
            } else if (how == 1) {
                // A rectangle inside a rectangle, sharing its bottom edge.
                pair.a.loops.back() = rectangle(cx - r, cy - r, cx + r, cy + r);
                pair.b.loops.push_back(rectangle(cx - r * 0.5, cy - r, cx + r * 0.3, cy + r * 0.2));
            } else {
                pair.b.loops.push_back(circle(cx, cy, r * 0.3));
                // The small circle becomes A, so the two subtractions trade roles compared with
                // the first variant.
                std::swap(pair.a, pair.b);
            }
            break;
        }
        case 7: {
            // Grid rectangles: many coinciding and collinear edges.
            pair.kind = "grid";
            // Both rectangles use the same origin and a step of 10, so equal grid numbers give
            // identical coordinates: one starting at column 2 with width 3 ends exactly where one
            // starting at column 5 begins.
            auto gridRect = [this, cx, cy](CorpusShape& s) {
                const int x1 = integer(0, 5);
                const int y1 = integer(0, 5);
                s.loops.push_back(rectangle(cx + 10 * x1, cy + 10 * y1, cx + 10 * (x1 + integer(1, 4)),
                                            cy + 10 * (y1 + integer(1, 4))));
            };
            gridRect(pair.a);
            gridRect(pair.b);
            break;
        }
        case 8: {
            // A shape and its copy moved by a hair.
            pair.kind = "near-copy";
            pair.a.loops.push_back(randomShape(cx, cy, r));
            pair.b = pair.a;
            // At most a thousandth of r on each axis, so 0.08 at the largest r of 80. One shift
            // moves every control point, leaving the copy's form unchanged apart from rounding.
            const double dx = r * uniform(-1e-3, 1e-3);
            const double dy = r * uniform(-1e-3, 1e-3);
            for (CorpusPiece& c : pair.b.loops.back())
                for (point_d* p : {&c.p0, &c.p1, &c.p2, &c.p3})
                    *p = point_d(p->x + dx, p->y + dy);
            break;
        }
        default: {
            // A shape with a hole (from two loops) against another shape.
            pair.kind = "holed";
            pair.a.loops.push_back(circle(cx, cy, r));
            // Both circles run the same way round, so the inner one is a hole under the even-odd
            // rule but would be filled under a nonzero winding rule. Its start of 0.3 keeps its
            // joins out of line with the outer ones.
            pair.a.loops.push_back(circle(cx, cy, r * 0.4, 0.3));
            pair.b.loops.push_back(randomShape(cx + uniform(-r, r), cy, r * 0.6));
            break;
        }
        }
        // Tiny, ordinary and huge coordinates.
        const int scaleKind = integer(0, 5);
        // Three of the six values leave the pair as drawn; the others shrink, enlarge or shift it,
        // never two at once. Both shapes go through the same formula, so coordinates that were
        // equal stay equal.
        const double scale = scaleKind == 0 ? 1e-3 : scaleKind == 1 ? 1e4 : 1.0;
        const double offset = scaleKind == 2 ? 1e6 : 0.0;
        if (scale != 1.0 || offset != 0.0)
            for (CorpusShape* s : {&pair.a, &pair.b})
                for (CorpusLoop& loop : s->loops)
                    for (CorpusPiece& c : loop)
                        for (point_d* p : {&c.p0, &c.p1, &c.p2, &c.p3})
                            *p = point_d(p->x * scale + offset, p->y * scale + offset);
        return pair;
    }

private:
    // The only state of the maker. The static builders do not touch it, so calling them costs no
    // draws.
    std::mt19937_64 m_rng;
};

} // namespace krel::test
