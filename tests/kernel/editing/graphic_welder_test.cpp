/*
 * Checks welding pairs of points in a graphic. Each test builds one or two polylines, mostly
 * queues pairs by point index, calls weld() once, then reads the graphic and sometimes the
 * positions recorded per pair. Point numbers run on across polylines, so after a two-point
 * polyline the next one starts at point 2.
 */
#include "kernel/editing/graphic_welder.h"
#include "kernel/graphic/graphic.h"

#include "graphic_fixtures.h"

#include <gtest/gtest.h>

namespace graphic_welder_test {

using namespace krel;
using namespace krel::test;

TEST(GraphicWelder, PairedEndsMeetAtTheirMidpointAndJoin)
{
    Graphic g;
    addPolyline(g, {point_d(0, 0), point_d(1, 0)});
    addPolyline(g, {point_d(3, 0), point_d(5, 0)});
    GraphicWelder w(&g);
    w.addTargets(1, 2);
    w.weld();
    // Four points become three; a fatal check, since the next line indexes the list.
    ASSERT_EQ(g.points.size(), 3u);
    EXPECT_EQ(g.points[1], point_d(2, 0));
    ASSERT_EQ(g.segments.size(), 1u);
    EXPECT_EQ(g.segments[0].spans.size(), 2u);
    // The pair keeps both positions from before the weld, though the graphic now holds only the
    // midpoint.
    EXPECT_EQ(w.targets[0].firstPosition, point_d(1, 0));
    EXPECT_EQ(w.targets[0].secondPosition, point_d(3, 0));
    EXPECT_EQ(w.targets[0].weldedPosition, point_d(2, 0));
}

TEST(GraphicWelder, OutOfRangePairIsSkipped)
{
    Graphic g;
    addPolyline(g, {point_d(0, 0), point_d(1, 0)});
    addPolyline(g, {point_d(3, 0), point_d(5, 0)});
    GraphicWelder w(&g);
    w.addTargets(0, 99);
    w.addTargets(1, 2);
    // Four points are numbered 0 to 3, so 4 is just past the end.
    w.addTargets(4, 0);
    w.weld();
    EXPECT_EQ(g.points.size(), 3u);
    EXPECT_EQ(g.segments.size(), 1u);
    // A skipped pair still keeps its slot in targets, so the valid pair stays at index 1.
    EXPECT_EQ(w.targets[0].weldedPosition, point_d(0, 0));
    EXPECT_EQ(w.targets[1].weldedPosition, point_d(2, 0));
}

TEST(GraphicWelder, SamePositionKeepsTheFirst)
{
    Graphic g;
    addPolyline(g, {point_d(0, 0), point_d(1, 1)});
    addPolyline(g, {point_d(1, 1), point_d(2, 0)});
    GraphicWelder w(&g);
    w.addTargets(1, 2);
    w.weld();
    ASSERT_EQ(g.points.size(), 3u);
    EXPECT_EQ(g.points[1], point_d(1, 1));
    ASSERT_EQ(g.segments.size(), 1u);
    EXPECT_EQ(g.segments[0].spans[1].startPoint, 1u);
}

TEST(GraphicWelder, NoPairsTouchNothing)
{
    Graphic g = polyline({point_d(0, 0), point_d(1, 0)});
    // The real length is 1, so any recalculation would overwrite this marker.
    g.segments[0].length = 42.0;
    GraphicWelder w(&g);
    w.weld();
    EXPECT_EQ(g.segments[0].length, 42.0);
}

TEST(GraphicWelder, AdjacentPointsOfOneOpenSegmentLoseNoSpans)
{
    Graphic g = polyline({point_d(0, 0), point_d(1, 0), point_d(2, 0), point_d(3, 0)});
    GraphicWelder w(&g);
    w.addTargets(1, 2);
    w.weld();
    EXPECT_EQ(g.points.size(), 3u);
    EXPECT_EQ(g.points[1], point_d(1.5, 0));
    // Only the span between the welded points collapses; the segment keeps
    // running from the first point to the last.
    ASSERT_EQ(g.segments.size(), 1u);
    ASSERT_EQ(g.spanCount, 2u);
    EXPECT_EQ(g.segments[0].spans[0].startPoint, 0u);
    EXPECT_EQ(g.segments[0].spans[0].endPoint, 1u);
    EXPECT_EQ(g.segments[0].spans[1].startPoint, 1u);
    EXPECT_EQ(g.segments[0].spans[1].endPoint, 2u);
    // Old point 3 moves down to index 2.
    EXPECT_EQ(g.points[2], point_d(3, 0));
}

TEST(GraphicWelder, SelfAndRepeatedPairsLoseNoPoints)
{
    Graphic g;
    addPolyline(g, {point_d(0, 0), point_d(1, 0)});
    addPolyline(g, {point_d(3, 0), point_d(5, 0)});
    GraphicWelder w(&g);
    w.addTargets(0, 0);
    w.addTargets(1, 2);
    // Names point 2 again after the pair before has welded it; the total loss must stay at one
    // point.
    w.addTargets(3, 2);
    w.weld();
    EXPECT_EQ(g.points.size(), 3u);
}

} // namespace graphic_welder_test
