/*
 * Runs GraphicExtruder on small open polylines and compares the points, spans and masks it leaves
 * with values worked by hand. A test builds a graphic, picks spans or points with selection() and
 * extrudes them; the call grows the graphic in place and returns a mask of the extruded part. That
 * mask counts in the grown graphic, so blocksFor() has to read it after the call. The two flags of
 * the span calls keep the source and join neighbouring spans into one run.
 */
#include "kernel/editing/graphic_extruder.h"
#include "kernel/graphic/graphic.h"

#include "graphic_fixtures.h"

#include <gtest/gtest.h>

namespace graphic_extruder_test {

using namespace krel;
using namespace krel::test;

// The points lie on one line running in +x, so the normal is (0, -1) and a distance d puts a copy
// at y = -d.
Graphic threePoints()
{
    return polyline({point_d(0, 0), point_d(5, 0), point_d(10, 0)});
}

std::vector<std::pair<unsigned, unsigned>> spanPoints(const Segment& s)
{
    std::vector<std::pair<unsigned, unsigned>> out;
    for (const Span& sp : s.spans)
        out.emplace_back(sp.startPoint, sp.endPoint);
    return out;
}

TEST(GraphicExtruder, KeepSourceJoinsTheOffsetCopy)
{
    Graphic g = threePoints();
    GraphicMask m = selection(SpanComponent, g, {{0, 1}});
    GraphicExtruder e;
    const GraphicMask r = e.extrudeSpansAlongNormal(m, &g, 5.0, true, true);
    ASSERT_EQ(g.points.size(), 6u);
    expectNear(g.points[3], point_d(0, -5));
    expectNear(g.points[4], point_d(5, -5));
    expectNear(g.points[5], point_d(10, -5));
    ASSERT_EQ(g.segments.size(), 2u);
    // The new run leaves the source at point 0, follows the copies 3, 4 and 5 and returns to point
    // 2. The source holds global spans 0 and 1, so this run is 2 to 5 and its two offset spans are
    // 3 and 4.
    EXPECT_EQ(spanPoints(g.segments[1]), (std::vector<std::pair<unsigned, unsigned>> {{0, 3}, {3, 4}, {4, 5}, {5, 2}}));
    EXPECT_EQ(r.component, SpanComponent);
    EXPECT_EQ(blocksFor(r, g), (Blocks {{3, 4}}));
    EXPECT_TRUE(g.variableInfo().empty() || g.variableInfo().size() == 0u);
}

TEST(GraphicExtruder, OneChunkPerSpanWithoutJoining)
{
    Graphic g = threePoints();
    GraphicMask m = selection(SpanComponent, g, {{0, 1}});
    GraphicExtruder e;
    const GraphicMask r = e.extrudeSpansAlongNormal(m, &g, 5.0, true, false);
    // Each selected span gets two copied points of its own, so point 1 is copied twice: 3 + 2 * 2
    // = 7 points. Each also gets a three-span segment: 2 + 2 * 3 = 8 spans.
    EXPECT_EQ(g.points.size(), 7u);
    EXPECT_EQ(g.spanCount, 8u);
    // The middle span of each three-span segment; the first new segment
    // is counted before the tail split off the source at point 1.
    EXPECT_EQ(blocksFor(r, g), (Blocks {{2, 2}, {6, 6}}));
    for (unsigned i : {2u, 6u}) {
        EXPECT_GE(g.spanAtIndex(i).startPoint, 3u);
        EXPECT_GE(g.spanAtIndex(i).endPoint, 3u);
    }
}

TEST(GraphicExtruder, DetachedRunMovesAndKeepsItsSelection)
{
    Graphic g = polyline({point_d(0, 0), point_d(1, 0), point_d(2, 0), point_d(3, 0), point_d(4, 0)});
    GraphicMask m = selection(SpanComponent, g, {{1, 2}});
    GraphicExtruder e;
    // With the source not kept, points 1 and 3 are doubled and a wall opens at each: 5 + 2 points
    // and 4 + 2 spans. The first wall takes index 1 and pushes the selection from 1..2 to 2..3.
    const GraphicMask r = e.extrudeSpansAlongNormal(m, &g, 1.0, false, true);
    EXPECT_EQ(g.spanCount, 6u);
    EXPECT_EQ(g.points.size(), 7u);
    EXPECT_EQ(blocksFor(r, g), (Blocks {{2, 3}}));
    // The moved spans sit one unit below; the zero-length spans became walls.
    const Span& a = g.spanAtIndex(2);
    const Span& b = g.spanAtIndex(3);
    expectNear(a.startPosition, point_d(1, -1));
    expectNear(a.endPosition, point_d(2, -1));
    expectNear(b.endPosition, point_d(3, -1));
    expectNear(g.spanAtIndex(1).startPosition, point_d(1, 0));
    expectNear(g.spanAtIndex(4).endPosition, point_d(3, 0));
}

TEST(GraphicExtruder, SpansByOffset)
{
    Graphic g = threePoints();
    GraphicMask m = selection(SpanComponent, g, {{1, 1}});
    GraphicExtruder e;
    const GraphicMask r = e.extrudeSpansByOffset(m, &g, point_d(0, 3), true, true);
    ASSERT_EQ(g.points.size(), 5u);
    expectNear(g.points[3], point_d(5, 3));
    expectNear(g.points[4], point_d(10, 3));
    EXPECT_EQ(blocksFor(r, g).size(), 1u);
}

TEST(GraphicExtruder, ZeroDistanceReturnsAnEmptyMask)
{
    Graphic g = threePoints();
    GraphicMask m = selection(SpanComponent, g, {{0, 1}});
    GraphicExtruder e;
    // Both calls finish before the first check, and they share m. That m still selects spans
    // afterwards shows that the point call returns before it converts the mask.
    for (const GraphicMask& r :
         {e.extrudeSpansAlongNormal(m, &g, 0.0, true, true), e.extrudePointsAlongNormal(m, &g, 0.0)}) {
        EXPECT_EQ(r.component, PointComponent);
        EXPECT_EQ(r.maskMode, GraphicMask::NoneMask);
        EXPECT_TRUE(r.masks.empty());
    }
    EXPECT_EQ(g.points.size(), 3u);
    EXPECT_EQ(g.spanCount, 2u);
    EXPECT_EQ(m.component, SpanComponent);
}

TEST(GraphicExtruder, WrongKindMakesNothing)
{
    Graphic g = threePoints();
    GraphicMask pts = selection(PointComponent, g, {{0, 2}});
    GraphicExtruder e;
    const GraphicMask r = e.extrudeSpansAlongNormal(pts, &g, std::string("d"), true, true);
    // A mask of the wrong kind yields an empty mask of the kind the call works on, unlike the zero
    // distance, which gives points for the span call too.
    EXPECT_EQ(r.component, SpanComponent);
    EXPECT_TRUE(r.masks.empty());
    GraphicMask spans = selection(SpanComponent, g, {{0, 1}});
    const GraphicMask rp = e.extrudePointsByOffset(spans, &g, point_d(1, 1));
    EXPECT_EQ(rp.component, PointComponent);
    EXPECT_TRUE(rp.masks.empty());
    EXPECT_EQ(g.points.size(), 3u);
}

TEST(GraphicExtruder, PointsByOffset)
{
    Graphic g = threePoints();
    GraphicMask m = selection(PointComponent, g, {{0, 0}, {2, 2}});
    GraphicExtruder e;
    const GraphicMask r = e.extrudePointsByOffset(m, &g, point_d(10, 0));
    ASSERT_EQ(g.points.size(), 5u);
    // Point 3 lands on the place of point 2 and still stays a point of its own.
    expectNear(g.points[3], point_d(10, 0));
    expectNear(g.points[4], point_d(20, 0));
    EXPECT_EQ(blocksFor(r, g), (Blocks {{3, 4}}));
    // Each new point hangs on its own one-span segment from its source.
    int joins = 0;
    for (const Segment& s : g.segments)
        if (s.spans.size() == 1 && s.spans[0].endPoint >= 3) {
            ++joins;
            EXPECT_EQ(s.spans[0].endPoint - 3, s.spans[0].startPoint / 2);
        }
    EXPECT_EQ(joins, 2);
}

TEST(GraphicExtruder, PointsAlongNormalSkipZeroDistances)
{
    Graphic g = threePoints();
    auto* v = g.createVariable<double>("d", PointComponent, 0.0);
    v->items[0] = 2.0;
    // Point 1 is selected but keeps the default distance 0.0, so only point 0 gets a copy.
    GraphicMask m = selection(PointComponent, g, {{0, 1}});
    GraphicExtruder e;
    const GraphicMask r = e.extrudePointsAlongNormal(m, &g, std::string("d"));
    ASSERT_EQ(g.points.size(), 4u);
    // The end point's normal is its span's: (0, -1), summed once.
    expectNear(g.points[3], point_d(0, -2), 1e-6);
    EXPECT_EQ(blocksFor(r, g), (Blocks {{3, 3}}));
}

TEST(GraphicExtruder, SingleDistanceFormsLeaveNoTemporaryVariable)
{
    Graphic g = threePoints();
    GraphicExtruder e;
    GraphicMask spans = selection(SpanComponent, g, {{0, 1}});
    e.extrudeSpansAlongNormal(spans, &g, 1.0, true, true);
    GraphicMask pts = selection(SpanComponent, g, {{0, 0}});
    const GraphicMask r = e.extrudePointsAlongNormal(pts, &g, 1.0);
    // The given mask itself was converted to points.
    EXPECT_EQ(pts.component, PointComponent);
    EXPECT_FALSE(blocksFor(r, g).empty());
    for (const VariableInfo& info : g.variableInfo())
        EXPECT_EQ(info.name, QString("normal"));
}

TEST(GraphicExtruder, NullGraphicAndHugeSelections)
{
    GraphicExtruder e;
    GraphicMask m(SpanComponent);
    EXPECT_TRUE(e.extrudeSpansAlongNormal(m, nullptr, 1.0, true, true).masks.empty());
    Graphic g = threePoints();
    // The last index is the largest 32-bit value, which a 32-bit counter running up to and
    // including it could never pass. Finishing is the whole check.
    GraphicMask huge = selection(SpanComponent, g, {{0, 0xFFFFFFFFu}});
    e.extrudeSpansAlongNormal(huge, &g, 1.0, false, true);
    GraphicMask hugePts = selection(PointComponent, g, {{0, 0xFFFFFFFFu}});
    e.extrudePointsByOffset(hugePts, &g, point_d(1, 0));
    SUCCEED();
}

} // namespace graphic_extruder_test
