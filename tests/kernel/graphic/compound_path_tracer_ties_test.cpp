// Closed outlines meeting at their common start point, where two of their
// ends may leave along one coincident edge (an outline and its reflection
// welded along the mirror line): each outline is traced on its own and
// filled. A seeded corpus of random polygons and of pairs meeting at a point
// compares the region the traced paths fill with the region of the input
// outlines, sampled on a grid.

#include "kernel/graphic/compound_path_tracer.h"
#include "kernel/graphic/graphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace krel {
namespace compound_path_tracer_ties_test {

using Loop = std::vector<std::uint32_t>; // point indices, first not repeated

// Adds a closed segment of straight spans through `loop`.
void addLoop(Graphic& g, const Loop& loop)
{
    std::vector<Span> spans;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const std::uint32_t a = loop[i];
        const std::uint32_t b = loop[(i + 1) % loop.size()];
        spans.emplace_back(0, a, b, g.points[a], g.points[b]);
    }
    g.createSegment(spans);
}

Loop reversedLoop(const Loop& loop)
{
    Loop out(loop.rbegin(), loop.rend());
    std::rotate(out.begin(), out.end() - 1, out.end()); // keeps the start point first
    return out;
}

// Each traced path is one whole segment walked one way, and every segment is
// walked both ways.
void expectEachLoopOnItsOwn(const std::vector<Path>& paths, std::size_t segments)
{
    std::set<std::pair<std::uint32_t, bool>> walked;
    for (const Path& p : paths) {
        ASSERT_EQ(p.segments.size(), 1u) << "two outlines traced as one path";
        walked.insert({p.segments[0].segment, p.segments[0].reversed});
    }
    EXPECT_EQ(walked.size(), 2 * segments);
    EXPECT_EQ(paths.size(), 2 * segments);
}

// Two triangles on either side of x = 0, both starting at the origin; their
// first edge runs up the line to a welded point, so at the origin two of the
// four ends leave along one direction.
struct TieCase {
    const char* name;
    bool reverseFirst;  // the first triangle runs the other way round
    bool reverseSecond;
    bool secondFirst;   // the reflection's segment comes first
    double turn = 0.0;  // the whole turned by this angle: the edge measured
                        // from its two ends then differs in the last digits
};

class TiedEnds : public ::testing::TestWithParam<TieCase> {
};

TEST_P(TiedEnds, EachOutlineIsTracedOnItsOwnAndFilled)
{
    const TieCase c = GetParam();
    Graphic g;
    const double ca = std::cos(c.turn), sa = std::sin(c.turn);
    for (const point_d& p : {point_d(0, 0), point_d(0, 10), point_d(10, 10), point_d(-10, 10)})
        g.addPoint(point_d(ca * p.x - sa * p.y, sa * p.x + ca * p.y));
    Loop a {0, 1, 2};
    Loop b {0, 1, 3};
    if (c.reverseFirst)
        a = reversedLoop(a);
    if (c.reverseSecond)
        b = reversedLoop(b);
    if (c.secondFirst)
        std::swap(a, b);
    addLoop(g, a);
    addLoop(g, b);

    std::vector<Path> paths;
    CompoundPathTracer tracer(&g, paths);
    EXPECT_TRUE(tracer.compound);
    expectEachLoopOnItsOwn(paths, 2);

    g.recalculate();
    std::size_t filled = 0;
    for (const Path& p : g.paths)
        filled += p.orientation ? 1 : 0;
    EXPECT_EQ(filled, 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, TiedEnds,
                         ::testing::Values(TieCase {"BothLeaveAlongTheEdge", false, false, false},
                                           TieCase {"BothArriveAlongTheEdge", true, true, false},
                                           TieCase {"OneLeavesOneArrives", false, true, false},
                                           TieCase {"OneArrivesOneLeaves", true, false, false},
                                           TieCase {"ReflectionFirst", false, false, true},
                                           TieCase {"ReflectionFirstOneArrives", false, true, true},
                                           TieCase {"TurnedOneLeavesOneArrives", false, true, false, 0.7},
                                           TieCase {"TurnedOneArrivesOneLeaves", true, false, true, 2.9}),
                         [](const ::testing::TestParamInfo<TieCase>& info) { return std::string(info.param.name); });

// Two identical outlines (a loop drawn twice) tie at both of their ends:
// both are still traced, each on its own, the same way whatever their order.
TEST(TiedEnds, ADuplicatedOutlineIsTracedAsTwoOutlines)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(10, 0));
    g.addPoint(point_d(10, 10));
    addLoop(g, {0, 1, 2});
    addLoop(g, {0, 1, 2});
    std::vector<Path> paths;
    CompoundPathTracer tracer(&g, paths);
    expectEachLoopOnItsOwn(paths, 2);
}

// ---- Seeded corpus ----

// Whether `p` lies inside the closed chains of straight edges, even-odd.
bool insideEdges(const std::vector<std::pair<point_d, point_d>>& edges, const point_d& p)
{
    bool in = false;
    for (const auto& e : edges) {
        const point_d& a = e.first;
        const point_d& b = e.second;
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
            if (p.x < x)
                in = !in;
        }
    }
    return in;
}

std::vector<std::pair<point_d, point_d>> loopEdges(const Graphic& g, const Loop& loop)
{
    std::vector<std::pair<point_d, point_d>> edges;
    for (std::size_t i = 0; i < loop.size(); ++i)
        edges.emplace_back(g.points[loop[i]], g.points[loop[(i + 1) % loop.size()]]);
    return edges;
}

// The edges of each path the fill covers, holes merged into it included
// (a path merged into another as its hole is not filled).
std::vector<std::vector<std::pair<point_d, point_d>>> filledPathEdges(const Graphic& g)
{
    std::vector<std::vector<std::pair<point_d, point_d>>> out;
    for (const Path& p : g.paths) {
        if (!p.orientation || p.merged)
            continue;
        out.emplace_back();
        for (const PathSegment& e : p.segments)
            for (const Span& s : g.segments[e.segment].spans)
                out.back().emplace_back(s.p0(), s.p3());
    }
    return out;
}

// A polygon to the right of x = 0 starting at the origin, star-shaped about
// a centre to the right, its corners listed counter-clockwise (y up) from
// the origin: with `onLine` its last edge runs down the line from (0, h),
// otherwise it touches the line at the origin only.
std::vector<point_d> sidePolygon(std::mt19937& rng, bool onLine, point_d& centre)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double h = 4.0 + 8.0 * unit(rng);
    const double cx = 3.0 + 6.0 * unit(rng);
    centre = point_d(cx, onLine ? h * 0.5 : 0.0);
    // The corners lie at increasing angles about the centre, strictly
    // between those of the points on the line, and short of the line.
    const double start = std::atan2(-centre.y, -centre.x);
    const double end = onLine ? std::atan2(h - centre.y, -centre.x) : start + 2.0 * M_PI;
    const int n = (onLine ? 2 : 3) + int(unit(rng) * 6);
    std::vector<point_d> corners {point_d(0, 0)};
    for (int i = 1; i <= n; ++i) {
        const double t = start + (end - start) * (i + 0.8 * (unit(rng) - 0.5)) / (n + 1);
        double r = cx * (0.6 + 1.4 * unit(rng));
        if (std::cos(t) < 0.0)
            r = std::min(r, 0.9 * cx / -std::cos(t));
        corners.push_back(point_d(centre.x + r * std::cos(t), centre.y + r * std::sin(t)));
    }
    if (onLine)
        corners.push_back(point_d(0, h));
    return corners;
}

struct Placed {
    Graphic graphic;
    std::vector<Loop> loops;
};

// One random polygon, a polygon and its reflection across the line x = 0
// welded at the origin (and, with an edge on the line, at the top of that
// edge), or a polygon and a smaller one inside it sharing its edge on the
// line, turned and moved as a whole; either outline may run either way and
// come first.
Placed randomCase(std::mt19937& rng, int kind)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const bool onLine = kind != 1;
    point_d centre;
    const std::vector<point_d> corners = sidePolygon(rng, onLine, centre);
    const double angle = unit(rng) < 0.3 ? 0.5 * M_PI * int(unit(rng) * 4) : 2.0 * M_PI * unit(rng);
    const double ca = std::cos(angle), sa = std::sin(angle);
    const point_d shift(20.0 * unit(rng) - 10.0, 20.0 * unit(rng) - 10.0);
    const auto place = [&](const point_d& p) {
        return point_d(shift.x + ca * p.x - sa * p.y, shift.y + sa * p.x + ca * p.y);
    };
    Placed c;
    Graphic& g = c.graphic;
    Loop a;
    for (const point_d& p : corners) {
        a.push_back(std::uint32_t(g.points.size()));
        g.addPoint(place(p));
    }
    if (kind == 2) {
        // A lone polygon, its corners starting anywhere.
        const std::size_t first = std::size_t(unit(rng) * double(a.size())) % a.size();
        std::rotate(a.begin(), a.begin() + std::ptrdiff_t(first), a.end());
        if (unit(rng) < 0.5)
            a = reversedLoop(a);
        c.loops.push_back(a);
        addLoop(g, a);
        return c;
    }
    Loop b {a[0]};
    // The inner polygon's corners are the outer's drawn towards the centre
    // it is star-shaped about, so that it lies inside.
    const double shrink = 0.2 + 0.6 * unit(rng);
    for (std::size_t i = 1; i < corners.size(); ++i) {
        if (onLine && i + 1 == corners.size()) {
            b.push_back(a[i]); // welded on the line
            continue;
        }
        b.push_back(std::uint32_t(g.points.size()));
        if (kind == 3)
            g.addPoint(place(point_d(centre.x + shrink * (corners[i].x - centre.x),
                                     centre.y + shrink * (corners[i].y - centre.y))));
        else
            g.addPoint(place(point_d(-corners[i].x, corners[i].y)));
    }
    // As listed the reflection runs clockwise (the inner polygon
    // counter-clockwise) and ends, like `a`, down the line edge; either may
    // run the other way round.
    if (unit(rng) < 0.5)
        a = reversedLoop(a);
    if (unit(rng) < 0.5)
        b = reversedLoop(b);
    if (unit(rng) < 0.5)
        std::swap(a, b);
    c.loops = {a, b};
    addLoop(g, a);
    addLoop(g, b);
    return c;
}

TEST(TiedEnds, SeededOutlinesFillTheRegionOfTheirLoops)
{
    std::mt19937 rng(20261220u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    constexpr int kCases = 400;
    constexpr int kGrid = 40;
    int mismatchedCases = 0;
    for (int k = 0; k < kCases; ++k) {
        // 0: reflection sharing the edge on the line, 1: reflection sharing
        // the point only, 2: lone polygon, 3: polygon inside sharing the edge
        const int kind = k % 4;
        Placed c = randomCase(rng, kind);
        Graphic& g = c.graphic;
        g.recalculate();
        std::vector<std::vector<std::pair<point_d, point_d>>> loops;
        std::vector<bounds_d> loopBox;
        bounds_d box;
        for (const Loop& l : c.loops) {
            loops.push_back(loopEdges(g, l));
            loopBox.emplace_back();
            for (std::uint32_t i : l) {
                box.include(g.points[i]);
                loopBox.back().include(g.points[i]);
            }
        }
        // An outline within the bounds of another is its hole, as the
        // graphic takes it (the reflection of a turned outline may lie
        // within its bounds without lying inside it).
        const auto boxWithin = [](const bounds_d& inner, const bounds_d& outer) {
            return inner.x1 >= outer.x1 && inner.x2 <= outer.x2 && inner.y1 >= outer.y1 && inner.y2 <= outer.y2;
        };
        int hole = -1;
        if (loops.size() == 2)
            hole = boxWithin(loopBox[1], loopBox[0]) ? 1 : boxWithin(loopBox[0], loopBox[1]) ? 0 : -1;
        const auto filled = filledPathEdges(g);
        int wrong = 0;
        for (int iy = 0; iy < kGrid; ++iy)
            for (int ix = 0; ix < kGrid; ++ix) {
                // Off any edge: a sampling grid at irrational fractions.
                const point_d p(box.x1 + (box.x2 - box.x1) * (ix + 0.5 + 0.1 * M_SQRT2) / kGrid,
                                box.y1 + (box.y2 - box.y1) * (iy + 0.5 + 0.1 * M_PI / 4.0) / kGrid);
                // The input outlines filled: their union, or the outer less
                // its hole.
                bool expected = false;
                for (std::size_t l = 0; l < loops.size(); ++l)
                    expected = expected || (int(l) != hole && insideEdges(loops[l], p));
                if (hole >= 0 && insideEdges(loops[std::size_t(hole)], p))
                    expected = false;
                bool got = false;
                for (const auto& f : filled)
                    got = got || insideEdges(f, p);
                wrong += expected != got ? 1 : 0;
            }
        if (wrong) {
            ++mismatchedCases;
            ADD_FAILURE() << "case " << k << " (kind " << kind << "): " << wrong << " of " << kGrid * kGrid
                          << " samples filled wrongly";
        }
    }
    EXPECT_EQ(mismatchedCases, 0);
}

} // namespace compound_path_tracer_ties_test
} // namespace krel
