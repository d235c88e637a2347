/*
 * Checks the basic editing calls of Graphic for points, spans and segments, together with the
 * numbering they must leave behind. Points are referred to by index, so inserting or removing one
 * shifts the numbers stored in spans; spans are counted through all segments in order. Most tests
 * start from a polyline, make one or two edits and compare the start points of the remaining
 * spans. Where an edit promises complete renumbering, expectNumbered() checks indices, running
 * span counts and back pointers together.
 */
#include "graphic_fixtures.h"

#include "kernel/graphic/graphic.h"

#include <gtest/gtest.h>

#include <QtGlobal>

namespace graphic_editing_test {

using namespace krel;
using krel::test::polyline;
using krel::test::startPoints;
using V = std::vector<unsigned>;

// Target for collect(). Qt takes a plain function as message handler, which cannot capture a local
// list, so the list is reached through this pointer; while it is null, messages are dropped.
QStringList* g_messages = nullptr;

void collect(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    if (g_messages)
        g_messages->append(msg);
}

// Every segment's spans as start points, segment by segment.
std::vector<V> layout(const Graphic& g)
{
    // The end of a segment's last span does not show up here, so tests that care about it check
    // lastPointIndex() as well.
    std::vector<V> out;
    for (const Segment& s : g.segments)
        out.push_back(startPoints(s));
    return out;
}

// States the numbering rule: a segment's index is its place, its start index is the number of
// spans before it, and it points back to its graphic. Segments with 4 and 2 spans thus start at 0
// and 4, and spanCount is 6.
void expectNumbered(const Graphic& g)
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < g.segments.size(); ++i) {
        EXPECT_EQ(g.segments[i].index, i);
        EXPECT_EQ(g.segments[i].startIndex(), total);
        EXPECT_EQ(g.segments[i].graphic, &g);
        total += g.segments[i].spans.size();
    }
    EXPECT_EQ(g.spanCount, total);
}

TEST(GraphicPoints, InsertShiftsSpanIndices)
{
    Graphic g = polyline(2);
    g.insertPoint(point_d(-5, 0), 0);
    EXPECT_EQ(g.points.size(), 4u);
    EXPECT_EQ(startPoints(g.segments[0]), (V {1, 2}));
    EXPECT_EQ(g.segments[0].lastPointIndex(), 3u);
    EXPECT_EQ(g.segments[0].lowestPoint, 1u);
    // Numbers from 2 upwards move by two: the span starting at 1 keeps its number, while 2 becomes
    // 4 and the last point 3 becomes 5.
    g.insertPoints({point_d(1, 1), point_d(2, 2)}, 2);
    EXPECT_EQ(startPoints(g.segments[0]), (V {1, 4}));
    EXPECT_EQ(g.segments[0].lastPointIndex(), 5u);
    EXPECT_EQ(g.points[2], point_d(1, 1));
    g.addPoints({point_d(7, 7)});
    EXPECT_EQ(g.points.size(), 7u);
    EXPECT_EQ(g.addPoint(point_d(8, 8)), 7u);
}

TEST(GraphicPoints, RemoveDuplicatePointsReroutesToTheEarlierPoint)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(0.05, -0.05));
    g.addPoint(point_d(0.2, 0));
    g.addPoint(point_d(5, 5));
    g.createSegment(std::vector<Span> {Span(0, 3, 1, g.points[3], g.points[1]), Span(1, 1, 2, g.points[1], g.points[2])});
    // Point 1 is 0.05 away from point 0 on both axes and counts as a duplicate. Spans are led to
    // point 0, but the point itself stays in the list, so the count remains 4.
    g.removeDuplicatePoints();
    EXPECT_EQ(g.points.size(), 4u);
    ASSERT_EQ(g.segments[0].spans.size(), 2u);
    EXPECT_EQ(g.segments[0].spans[0].endPoint, 0u);
    EXPECT_EQ(g.segments[0].spans[1].startPoint, 0u);
    EXPECT_EQ(g.segments[0].spans[1].endPoint, 2u); // 0.2 apart: stays
}

TEST(GraphicPoints, RemoveDuplicatePointsDropsCollapsedSpans)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(10, 0));
    g.addPoint(point_d(10.01, 0.01));
    g.addPoint(point_d(20, 0));
    std::vector<Span> spans;
    for (unsigned i = 0; i < 3; ++i)
        spans.push_back(Span(i, i, i + 1, g.points[i], g.points[i + 1]));
    g.createSegment(spans);
    // Point 2 gives way to point 1. Span 1-2 would then run from 1 to 1 and is dropped, and 2-3
    // becomes 1-3, which still connects to 0-1.
    g.removeDuplicatePoints();
    ASSERT_EQ(g.segments.size(), 1u);
    // The collapsed middle span goes; the segment keeps its tail.
    EXPECT_EQ(startPoints(g.segments[0]), (V {0, 1}));
    EXPECT_EQ(g.segments[0].lastPointIndex(), 3u);
}

TEST(GraphicPoints, RemoveUnusedPoints)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(99, 99)); // unused
    g.addPoint(point_d(10, 0));
    g.addPoint(point_d(20, 0));
    g.createSegment(std::vector<Span> {Span(0, 0, 2, g.points[0], g.points[2]), Span(1, 2, 3, g.points[2], g.points[3])});
    g.createSegment(3); // no spans: protects nothing
    // Point 1 goes, so 2 and 3 become 1 and 2 and the spans have to follow.
    g.removeUnusedPoints();
    ASSERT_EQ(g.points.size(), 3u);
    EXPECT_EQ(g.points[1], point_d(10, 0));
    EXPECT_EQ(startPoints(g.segments[0]), (V {0, 1}));
    EXPECT_EQ(g.segments[0].lastPointIndex(), 2u);
}

TEST(GraphicPoints, RemovePoint)
{
    Graphic g = polyline(2);
    g.removePoint(1);
    EXPECT_EQ(g.points.size(), 2u);
    // The segment itself remains in the list without spans.
    EXPECT_TRUE(g.segments[0].spans.empty()); // both spans touched it
    EXPECT_EQ(g.spanCount, 0u);
    g.removePoint(17); // out of range: nothing happens
    EXPECT_EQ(g.points.size(), 2u);

    Graphic h = polyline(4);
    // Spans 1-2 and 2-3 go. With splitting on, the pieces 0-1 and 3-4 become two segments, and the
    // second starts at 2 once the point numbers have closed up.
    h.removePoint(2, true);
    EXPECT_EQ(layout(h), (std::vector<V> {{0}, {2}}));
    expectNumbered(h);

    Graphic k = polyline(4);
    k.removePoints({1, 3});
    EXPECT_EQ(k.points.size(), 3u);
    // Points 1 and 3 touch all four spans between them, which leaves one segment without spans.
    EXPECT_EQ(layout(k), (std::vector<V> {{}}));
}

TEST(GraphicPoints, ReplacePointReroutes)
{
    Graphic g = polyline(3);
    // Only the last span 2-3 refers to point 3; it becomes 2-0 and ends where the segment starts.
    g.replacePoint(3, 0); // now closed: 0-1-2-0
    EXPECT_TRUE(g.segments[0].closed());
}

TEST(GraphicSpans, Lookups)
{
    Graphic g = polyline(3);
    // Adds span number 3, which leads back from point 3 to point 0, so global span numbers have to
    // cross from one segment into the next.
    g.createSegment(std::vector<Span> {Span(0, 3, 0, g.points[3], g.points[0])});
    g.recalculate();
    EXPECT_EQ(g.spanCount, 4u);
    EXPECT_EQ(g.spanAtIndex(3).startPoint, 3u);
    EXPECT_EQ(g.segmentForSpanIndex(3).index, 1u);
    // A number past the last span gives the graphic's own placeholder; comparing addresses shows
    // that it is that very object and not a copy.
    EXPECT_EQ(&g.segmentForSpanIndex(9), &g.emptySegment);
    EXPECT_EQ(&g.spanAtIndex(4), &g.emptySpan);
    EXPECT_EQ(g.spanAtIndex(4).index, NoIndex);

    QStringList messages;
    g_messages = &messages;
    // Installed just for the one lookup. The former handler and the null pointer are restored
    // before the checks, so no later message can reach the local list after it is gone.
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    const Graphic& cg = g;
    // Asks for the number equal to the span count, the first invalid one. The const lookup must
    // return the placeholder and log a message.
    const Span& e = cg.spanAtIndex(std::uint32_t(cg.spanCount));
    qInstallMessageHandler(previous);
    g_messages = nullptr;
    EXPECT_EQ(&e, &g.emptySpan);
    EXPECT_TRUE(messages.contains("Empty span"));

    EXPECT_EQ(g.spans().size(), 4u);
    const auto with = cg.spansWithPoint(0);
    // Point 0 starts span 0 and ends span 3; spans are found by either end and come in numbering
    // order.
    ASSERT_EQ(with.size(), 2u);
    EXPECT_EQ(with[0].startPoint, 0u);
    EXPECT_EQ(with[1].endPoint, 0u);
    EXPECT_EQ(g.spansWithPoint(3).size(), 2u);
}

TEST(GraphicSpans, RemoveSpanOpensAClosedSegment)
{
    Graphic g = polyline(5, true);
    // Taking 2-3 out of a ring leaves one connected piece, so nothing is split. The segment now
    // starts behind the gap at point 3 and runs 3-4-0-1-2.
    g.removeSpan(2, true, false);
    EXPECT_EQ(layout(g), (std::vector<V> {{3, 4, 0, 1}}));
    expectNumbered(g);
}

TEST(GraphicSpans, RemoveSpansSplittingInteriorSpans)
{
    Graphic g = polyline(5);
    // This order results from working from the highest number down: removing 3 leaves 0, 1, 2 and
    // appends 4, then removing 1 leaves 0 and appends 2.
    g.removeSpans({1, 3}, false, true);
    // Three segments holding the former spans 0, 4 and 2.
    EXPECT_EQ(layout(g), (std::vector<V> {{0}, {4}, {2}}));
    expectNumbered(g);
}

TEST(GraphicSpans, RemoveSpansKeepsWaitingNumbersOnTheirSpans)
{
    // Two segments: 0-1-2-3-4-5 (spans 0..4) and a closed square (spans 5..8).
    Graphic g = polyline(5);
    // The polyline has points 0 to 5, so the square uses 6 to 9.
    const unsigned base = unsigned(g.points.size());
    for (int i = 0; i < 4; ++i)
        g.addPoint(point_d(100 + (i % 2) * 10, (i / 2) * 10));
    std::vector<Span> sq;
    for (unsigned i = 0; i < 4; ++i)
        sq.push_back(Span(i, base + i, base + (i + 1) % 4, {}, {}));
    g.createSegment(sq);
    g.recalculate();
    // Removing 7 opens the square; 2 splits the line; 6 must still name the
    // square's second span and 8 its last.
    g.removeSpans({2, 6, 7, 8}, true, true);
    // Square after removing 7: spans 8, 5, 6 (start points base+3, base, base+1);
    // then 8 and 6 go from the ends: only 5 remains.
    ASSERT_EQ(g.segments.size(), 3u);
    EXPECT_EQ(startPoints(g.segments[1]), (V {base}));
    EXPECT_EQ(startPoints(g.segments[0]), (V {0, 1}));
    EXPECT_EQ(startPoints(g.segments[2]), (V {3, 4}));
    expectNumbered(g);
}

TEST(GraphicSpans, InteriorSpanWithoutSplitIsKept)
{
    Graphic g = polyline(5);
    // Removing span 2 would break the segment in two. As splitting is off, the request has no
    // effect.
    g.removeSpans({2}, false, false);
    EXPECT_EQ(layout(g), (std::vector<V> {{0, 1, 2, 3, 4}}));
    // Spans at the ends can go without splitting, and 99 names no span and is ignored.
    g.removeSpans({0, 4, 99}, false, false);
    EXPECT_EQ(layout(g), (std::vector<V> {{1, 2, 3}}));
    expectNumbered(g);
    Graphic one = polyline(1);
    one.removeSpan(0, false, false);
    // A segment that loses its last span here is erased, unlike with removePoint(), which leaves
    // it empty.
    EXPECT_TRUE(one.segments.empty());
    EXPECT_EQ(one.spanCount, 0u);
}

TEST(GraphicSegments, AppendingNumbersTheSegment)
{
    Graphic g = polyline(5);
    ASSERT_EQ(g.spanCount, 5u);
    Graphic other = polyline(3);
    const std::uint32_t i = g.addSegment(other.segments[0]);
    EXPECT_EQ(i, 1u);
    // Five spans come before it, so its numbering starts at 5. It was copied from another graphic
    // and must now point to this one.
    EXPECT_EQ(g.segments[1].startIndex(), 5u);
    EXPECT_EQ(g.spanCount, 8u);
    EXPECT_EQ(g.segments[1].graphic, &g);
    const auto idx = g.addSegments({other.segments[0], other.segments[0]});
    EXPECT_EQ(idx, (std::vector<unsigned> {2, 3}));
    EXPECT_EQ(g.spanCount, 14u);

    // Creates a segment without spans whose origin is the position of point 2. With NoIndex there
    // is no point to take it from, and the origin is (0, 0).
    Segment& empty = g.createSegment(2);
    EXPECT_EQ(empty.origin, point_d(20, 0));
    EXPECT_EQ(empty.index, 4u);
    EXPECT_EQ(g.createSegment(NoIndex).origin, point_d(0, 0));
}

TEST(GraphicSegments, InsertSegmentSplitsAtItsEnds)
{
    Graphic g = polyline(4); // 0..4 open
    g.addPoint(point_d(20, 20));
    Segment s(std::vector<Span> {Span(0, 2, 5, g.points[2], g.points[5])}, nullptr);
    // The line passes through point 2, where the new segment begins, and is cut there. The result
    // 2 is the index of the tail 2-3-4 added last; the inserted segment has index 1.
    const std::uint32_t last = g.insertSegment(s);
    EXPECT_EQ(last, 2u);
    EXPECT_EQ(layout(g), (std::vector<V> {{0, 1}, {2}, {2, 3}}));
    expectNumbered(g);
}

TEST(GraphicSegments, SplitSegmentsAtPoint)
{
    // A closed segment touching nothing is only rotated.
    Graphic g = polyline(4, true);
    // Nothing else uses the join at point 0, so it can move to point 2. The number of segments
    // does not change and no split is reported.
    EXPECT_TRUE(g.splitSegmentsAtPoint(2).empty());
    EXPECT_EQ(layout(g), (std::vector<V> {{2, 3, 0, 1}}));

    // Touching another segment at its join: split.
    Graphic h = polyline(4, true);
    h.addPoint(point_d(-10, -10));
    h.createSegment(std::vector<Span> {Span(0, 4, 0, h.points[4], h.points[0])});
    // The other segment ends at the old join, which therefore has to stay a segment end. The ring
    // becomes 0-1-2 and 2-3-0, the latter appended, and the returned list names the segment that
    // was cut.
    const auto split = h.splitSegmentsAtPoint(2);
    EXPECT_EQ(split, (std::vector<unsigned> {0}));
    EXPECT_EQ(layout(h), (std::vector<V> {{0, 1}, {4}, {2, 3}}));
    expectNumbered(h);

    Graphic open = polyline(3);
    EXPECT_TRUE(open.splitSegmentsAtPoint(0).empty()); // an end: nothing to split
    EXPECT_EQ(open.splitSegmentsAtPoint(1), (std::vector<unsigned> {0}));
    EXPECT_EQ(layout(open), (std::vector<V> {{0}, {1, 2}}));
}

TEST(GraphicSegments, CloneSegment)
{
    Graphic g = polyline(3);
    // The ends 0 and 3 are shared with the original, while the inner points 1 and 2 are copied to
    // 4 and 5. The copy runs 0-4-5-3.
    Segment& c = g.cloneSegment(g.segments[0]);
    EXPECT_EQ(g.points.size(), 6u);
    EXPECT_EQ(c.index, 1u);
    EXPECT_EQ(startPoints(c), (V {0, 4, 5}));
    EXPECT_EQ(c.lastPointIndex(), 3u);
    EXPECT_EQ(g.points[4], g.points[1]);
    EXPECT_EQ(g.spanCount, 6u);

    Graphic one = polyline(1);
    // A single span has no inner points, so with both flags set no point is added.
    Segment& d = one.cloneSegment(one.segments[0], true, true);
    EXPECT_EQ(one.points.size(), 2u);
    EXPECT_EQ(startPoints(d), (V {0}));
    EXPECT_EQ(d.lastPointIndex(), 1u);
}

TEST(GraphicSegments, ExtendableSegmentForPoint)
{
    Graphic g = polyline(2); // 0-1-2
    g.addPoint(point_d(50, 50));
    g.createSegment(std::vector<Span> {Span(0, 2, 3, g.points[2], g.points[3])});
    bool atStart = true;
    // Two segments end at point 2, which makes it ambiguous which one to extend, so none is
    // returned.
    EXPECT_EQ(g.extendableSegmentForPoint(2, &atStart), NoIndex); // shared end
    EXPECT_EQ(g.extendableSegmentForPoint(0, &atStart), 0u);
    EXPECT_TRUE(atStart);
    EXPECT_EQ(g.extendableSegmentForPoint(3, &atStart), 1u);
    // Point 3 is the end of segment 1, so the flag must be written as false although the previous
    // call left it true.
    EXPECT_FALSE(atStart);
    Graphic c = polyline(3, true);
    atStart = false;
    EXPECT_EQ(c.extendableSegmentForPoint(0, &atStart), NoIndex);
    EXPECT_FALSE(atStart);
}

TEST(GraphicSegments, SegmentsWithEndPoint)
{
    Graphic c = polyline(3, true);
    c.createSegment(0); // no spans: never listed
    // With true, the two ends are counted separately, so a closed segment appears twice at its
    // join; with false it is listed once.
    EXPECT_EQ(c.segmentsWithEndPoint(0, true), (std::vector<unsigned> {0, 0}));
    EXPECT_EQ(c.segmentsWithEndPoint(0, false), (std::vector<unsigned> {0}));
    EXPECT_TRUE(c.segmentsWithEndPoint(1, true).empty());
}

TEST(GraphicSegments, PathsWithSegment)
{
    Graphic g = polyline(2);
    Path a(&g);
    a.addIndex(0);
    Path b(&g);
    b.addIndex(1);
    // Filled by hand without recalculate(). The result gives places in this list, so the two equal
    // paths are reported as 1 and 2.
    g.compoundPaths = {b, a, a};
    EXPECT_EQ(g.pathsWithSegment(0), (std::vector<unsigned> {1, 2}));
}

TEST(GraphicSegments, RemoveSegments)
{
    Graphic g;
    // The origins act as labels that show which segments survive, since indices are renumbered.
    for (int i = 0; i < 5; ++i)
        g.createSegment(NoIndex).origin = point_d(i, 0);
    g.removeSegment(1);
    g.removeSegment(40);
    ASSERT_EQ(g.segments.size(), 4u);
    // The origins are now 0, 2, 3, 4, and places 0 and 2 hold 0 and 3. Removing place 0 first
    // without adjusting the other would take away 4 instead of 3.
    g.removeSegments({0, 2});
    ASSERT_EQ(g.segments.size(), 2u);
    EXPECT_EQ(g.segments[0].origin, point_d(2, 0));
    EXPECT_EQ(g.segments[1].origin, point_d(4, 0));
    EXPECT_EQ(g.segments[1].index, 1u);
}

TEST(GraphicRecalculate, NumbersBoundsAndActivePoint)
{
    Graphic g = polyline(3);
    // No span uses this point, yet it must widen the bounds to x = -5 and y = 40, because they
    // cover the points and not just the spans.
    g.addPoint(point_d(-5, 40));
    g.segments[0].index = 9;
    // Valid indices run from 0 to 4, so this is the first one out of range, and recalculate() must
    // reset it to NoIndex.
    g.m_activePointIndex = 5; // the point count: not a point
    g.recalculate();
    EXPECT_EQ(g.segments[0].index, 0u);
    EXPECT_EQ(g.selfBounds, bounds_d(-5, 0, 30, 40));
    EXPECT_EQ(g.bounds, g.selfBounds);
    EXPECT_EQ(g.activePointIndex(), NoIndex);
    g.segments.clear();
    g.recalculate();
    EXPECT_EQ(g.spanCount, 0u);
}

} // namespace graphic_editing_test
