// The self-intersector searches only the pairs of spans whose boxes meet.
// It must report exactly the crossings, in exactly the order, that
// searching every ordered pair reports: the order decides how crossings of
// equal sort keys are cut, and so the numbering of the result.

#include "boolean_fixtures.h"

#include "kernel/boolean/graphic_self_intersector.h"
#include "kernel/geometry/fb_bezier_intersection.h"
#include "kernel/graphic/graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace graphic_self_intersector_search_test {

using namespace krel;
using namespace krel::test;
using Crossing = GraphicSelfIntersector::SpanCrossing;

std::uint64_t bits(double v)
{
    std::uint64_t out = 0;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

// Every ordered pair of curves, the way the search went before.
std::vector<Crossing> searchEveryPair(std::vector<FBBezierCurve>& curves)
{
    std::vector<Crossing> out;
    const FBCurveIntersectionBlock record = [&out](FBBezierIntersection* found, bool* stop) {
        const std::unique_ptr<FBBezierIntersection> owned(found);
        out.push_back(Crossing {std::uint32_t(found->curve1 ? found->curve1->spanIndex() : 0), found->parameter1});
        *stop = false;
    };
    for (FBBezierCurve& q : curves) {
        for (FBBezierCurve& p : curves) {
            if (p.spanIndex() == q.spanIndex())
                continue;
            if (p.startPointIndex() == q.startPointIndex() || p.endPointIndex() == q.endPointIndex()
                || p.startPointIndex() == q.endPointIndex() || p.endPointIndex() == q.startPointIndex())
                continue;
            q.intersectionsWithBezierCurve(&p, nullptr, record);
        }
    }
    return out;
}

void expectSameSearch(const Graphic& start)
{
    Graphic g = start;
    GraphicSelfIntersector op(&g);
    // The curves stay as the graphic was before the cuts.
    op.crossings.clear();
    op.findIntersections();
    const std::vector<Crossing> expected = searchEveryPair(op.curves);
    ASSERT_EQ(op.crossings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(op.crossings[i].spanIndex, expected[i].spanIndex) << i;
        EXPECT_EQ(bits(op.crossings[i].parameter), bits(expected[i].parameter)) << i;
    }
}

Graphic star(int n, int k, double radius)
{
    Graphic g;
    std::vector<point_d> corners;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * double(i) * double(k) / double(n);
        corners.push_back(point_d(radius * std::cos(a), radius * std::sin(a)));
    }
    addPolygon(g, corners);
    g.recalculate();
    return g;
}

TEST(SelfIntersectorSearch, StarsMatchEveryPair)
{
    for (const auto& [n, k] : std::vector<std::pair<int, int>> {{5, 2}, {7, 3}, {17, 8}, {31, 15}, {47, 23}})
        expectSameSearch(star(n, k, 100.0));
}

// Random polylines and cubic curves, some lying on each other (axis lines
// at shared heights), boxes of every size and boxes sharing an edge.
TEST(SelfIntersectorSearch, RandomDrawingsMatchEveryPair)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-100.0, 100.0);
    for (int round = 0; round < 30; ++round) {
        Graphic g;
        const int lines = 2 + round % 6;
        for (int i = 0; i < lines; ++i) {
            std::vector<point_d> points;
            const int n = 2 + int(rng() % 6);
            for (int k = 0; k < n; ++k) {
                if (rng() % 3 == 0)
                    points.push_back(point_d(double(int(rng() % 5)) * 20.0, double(int(rng() % 5)) * 20.0));
                else
                    points.push_back(point_d(coord(rng), coord(rng)));
            }
            addPolyline(g, points);
        }
        // Some spans become curves.
        for (Segment& s : g.segments)
            for (Span& sp : s.spans)
                if (rng() % 3 == 0) {
                    sp.type = Span::Curve;
                    sp.controlOut = vector_d(coord(rng) * 0.5, coord(rng) * 0.5);
                    sp.controlIn = vector_d(coord(rng) * 0.5, coord(rng) * 0.5);
                }
        g.recalculate();
        SCOPED_TRACE(round);
        expectSameSearch(g);
    }
}

// A span reaching infinity or not-a-number: a box of no order is searched
// with nothing, as the box test refused it before.
TEST(SelfIntersectorSearch, SpansWithoutFiniteBoxesMatchEveryPair)
{
    Graphic g;
    addPolyline(g, {point_d(0, 0), point_d(10, 10), point_d(0, 10), point_d(10, 0)});
    addPolyline(g, {point_d(5, -5), point_d(std::numeric_limits<double>::quiet_NaN(), 5)});
    addPolyline(g, {point_d(-5, 5), point_d(std::numeric_limits<double>::infinity(), 5)});
    g.recalculate();
    expectSameSearch(g);
}

} // namespace graphic_self_intersector_search_test
