#include "boolean_fixtures.h"

#include "kernel/boolean/graphic_self_intersector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace graphic_self_intersector_test {

using namespace krel;
using namespace krel::test;

// The points at a position that some segment starts or ends at.
std::vector<std::uint32_t> usedPointsAt(const Graphic& g, const point_d& at)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < g.points.size(); ++i)
        if (near(g.points[i], at) && !g.segmentsWithEndPoint(i, true).empty())
            out.push_back(i);
    return out;
}

TEST(GraphicSelfIntersector, CrossingLinesShareOneVertex)
{
    Graphic g;
    addPolyline(g, {point_d(0, 0), point_d(10, 10)});
    addPolyline(g, {point_d(0, 10), point_d(10, 0)});
    g.recalculate();
    GraphicSelfIntersector op(&g);
    EXPECT_EQ(op.crossings.size(), 2u); // once on each span
    expectConsistent(g);
    ASSERT_EQ(g.segments.size(), 4u);
    const auto centre = usedPointsAt(g, point_d(5, 5));
    ASSERT_EQ(centre.size(), 1u);
    EXPECT_EQ(g.segmentsWithEndPoint(centre[0], true).size(), 4u);
}

TEST(GraphicSelfIntersector, BowTieGetsACentreVertex)
{
    Graphic g;
    addPolygon(g, {point_d(0, 0), point_d(10, 10), point_d(10, 0), point_d(0, 10)});
    g.recalculate();
    GraphicSelfIntersector op(&g);
    expectConsistent(g);
    // A lone closed outline is turned to start at the crossing rather than
    // cut; it passes its one centre vertex twice.
    const auto centre = usedPointsAt(g, point_d(5, 5));
    ASSERT_EQ(centre.size(), 1u);
    unsigned through = 0;
    for (const Segment& s : g.segments)
        for (const Span& sp : s.spans)
            through += sp.startPoint == centre[0] ? 1u : 0u;
    EXPECT_EQ(through, 2u);
    EXPECT_EQ(g.spanCount, 6u);
}

// Merging the points cut into both spans at each crossing keeps one point
// per crossing: the list holds the corners and the crossings, nothing left
// unused, and a point drawn on its own beside the outlines stays.
struct PointCountCase {
    const char* name;
    std::vector<std::vector<point_d>> polygons;
    std::vector<std::vector<point_d>> polylines;
    std::size_t points; // corners and crossings
};

class SelfIntersectionPoints : public ::testing::TestWithParam<PointCountCase> {};

TEST_P(SelfIntersectionPoints, AreTheCornersAndTheCrossings)
{
    const PointCountCase& c = GetParam();
    Graphic g;
    for (const auto& p : c.polygons)
        addPolygon(g, p);
    for (const auto& p : c.polylines)
        addPolyline(g, p);
    const std::uint32_t lone = g.addPoint(point_d(-50, -50));
    g.recalculate();
    GraphicSelfIntersector op(&g);
    expectConsistent(g);
    EXPECT_EQ(g.points.size(), c.points + 1);
    std::vector<bool> used(g.points.size(), false);
    for (const Segment& s : g.segments)
        for (const Span& sp : s.spans) {
            used[sp.startPoint] = true;
            used[sp.endPoint] = true;
        }
    std::size_t unused = 0;
    for (std::size_t i = 0; i < used.size(); ++i)
        if (!used[i]) {
            ++unused;
            EXPECT_TRUE(near(g.points[i], point_d(-50, -50)));
        }
    EXPECT_EQ(unused, 1u);
    EXPECT_LE(lone, g.points.size());
}

std::vector<point_d> pentagram()
{
    std::vector<point_d> corners;
    for (int i = 0; i < 5; ++i) {
        const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        corners.push_back(point_d(100 + 90 * std::cos(angle), 100 + 90 * std::sin(angle)));
    }
    return corners;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelfIntersectionPoints,
    ::testing::Values(
        PointCountCase {"CrossingLines", {}, {{point_d(0, 0), point_d(10, 10)}, {point_d(0, 10), point_d(10, 0)}}, 5},
        PointCountCase {"BowTie", {{point_d(0, 0), point_d(10, 10), point_d(10, 0), point_d(0, 10)}}, {}, 5},
        PointCountCase {"Pentagram", {pentagram()}, {}, 10},
        PointCountCase {"SquareAndLineThrough",
                        {{point_d(0, 0), point_d(10, 0), point_d(10, 10), point_d(0, 10)}},
                        {{point_d(-5, 5), point_d(15, 5)}},
                        8}),
    [](const ::testing::TestParamInfo<PointCountCase>& info) { return std::string(info.param.name); });

TEST(GraphicSelfIntersector, SpansMeetingAtAVertexAreNotSearched)
{
    // Two spans folding back over each other share their middle point.
    Graphic g;
    addPolyline(g, {point_d(0, 0), point_d(10, 0), point_d(2, 1), point_d(2, -1)});
    g.recalculate();
    const std::size_t before = g.points.size();
    GraphicSelfIntersector op(&g);
    expectConsistent(g);
    // Only spans 0 and 2 meet without sharing a point.
    ASSERT_EQ(op.crossings.size(), 2u);
    // One point for the crossing: the one cut into the other span merged.
    EXPECT_EQ(g.points.size(), before + 1);
}

TEST(GraphicSelfIntersector, CrossingAtASpanEndInsertsNothingThere)
{
    // A T: the stem starts on the bar.
    Graphic g;
    addPolyline(g, {point_d(0, 0), point_d(10, 0)});
    addPolyline(g, {point_d(5, 0), point_d(5, 10)});
    g.recalculate();
    GraphicSelfIntersector op(&g);
    expectConsistent(g);
    // One point cut into the bar, none into the stem; the cut point merges
    // with the stem's start and goes.
    EXPECT_EQ(g.points.size(), 4u);
    const auto joint = usedPointsAt(g, point_d(5, 0));
    ASSERT_EQ(joint.size(), 1u);
    EXPECT_EQ(g.segmentsWithEndPoint(joint[0], true).size(), 3u);
}

TEST(GraphicSelfIntersector, TwoCrossingsOnOneSpanLandWhereTheyCross)
{
    Graphic g;
    addPolyline(g, {point_d(0, 0), point_d(10, 0)});
    addPolyline(g, {point_d(3, -5), point_d(3, 5)});
    addPolyline(g, {point_d(7, -5), point_d(7, 5)});
    g.recalculate();
    GraphicSelfIntersector op(&g);
    expectConsistent(g);
    for (const point_d at : {point_d(3, 0), point_d(7, 0)}) {
        const auto v = usedPointsAt(g, at);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(g.segmentsWithEndPoint(v[0], true).size(), 4u);
    }
    EXPECT_EQ(g.segments.size(), 7u);
}

TEST(GraphicSelfIntersector, ThreeSpansThroughOnePointGiveOneVertex)
{
    Graphic g;
    addPolyline(g, {point_d(0, 5), point_d(10, 5)});
    addPolyline(g, {point_d(5, 0), point_d(5, 10)});
    addPolyline(g, {point_d(0, 0), point_d(10, 10)});
    g.recalculate();
    GraphicSelfIntersector op(&g);
    expectConsistent(g);
    const auto centre = usedPointsAt(g, point_d(5, 5));
    ASSERT_EQ(centre.size(), 1u);
    EXPECT_EQ(g.segmentsWithEndPoint(centre[0], true).size(), 6u);
    // No stray vertex anywhere else.
    for (const Segment& s : g.segments)
        for (const Span& sp : s.spans)
            for (const point_d& p : {sp.startPosition, sp.endPosition})
                EXPECT_TRUE(near(p, point_d(5, 5)) || p.x == 0 || p.x == 10 || p.y == 0 || p.y == 10)
                    << p.x << ", " << p.y;
}

TEST(GraphicSelfIntersector, RemoveIntersectingChangesNothing)
{
    Graphic g;
    addPolygon(g, {point_d(0, 0), point_d(10, 10), point_d(10, 0), point_d(0, 10)});
    g.recalculate();
    GraphicSelfIntersector op(&g);
    const Graphic after = g;
    op.doRemoveIntersecting();
    EXPECT_EQ(g.points, after.points);
    EXPECT_EQ(g.segments.size(), after.segments.size());
}

TEST(GraphicSelfIntersector, DegenerateGraphicsFinish)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Graphic> cases;
    cases.emplace_back();
    {
        Graphic g;
        addPolygon(g, {point_d(0, 0), point_d(nan, 0), point_d(10, 10), point_d(0, nan)});
        cases.push_back(g);
    }
    {
        Graphic g; // zero-length spans
        addPolygon(g, {point_d(0, 0), point_d(0, 0), point_d(10, 10), point_d(10, 0), point_d(10, 0), point_d(0, 10)});
        cases.push_back(g);
    }
    {
        Graphic g; // the same line twice, and a loop over itself
        addPolyline(g, {point_d(0, 0), point_d(10, 10)});
        addPolyline(g, {point_d(0, 0), point_d(10, 10)});
        addPolyline(g, {point_d(0, 10), point_d(10, 0)});
        addPolyline(g, {point_d(0, 10), point_d(10, 0)});
        cases.push_back(g);
    }
    for (Graphic& g : cases) {
        g.recalculate();
        GraphicSelfIntersector op(&g);
        expectConsistent(g);
    }
    GraphicSelfIntersector none(nullptr);
    EXPECT_TRUE(none.crossings.empty());
}

} // namespace graphic_self_intersector_test
