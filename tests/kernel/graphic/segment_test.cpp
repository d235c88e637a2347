/*
 * Checks how a Segment keeps an ordered chain of spans in step with its point limits, its cached
 * geometry and the Graphic it belongs to. Most tests build a small graphic with polyline, edit a
 * segment, then compare startPoints, the start point of each span in order. Spans refer to points
 * by number, so one edit may have to update span positions, point references and limits together.
 * Splitting and removal keep part of the chain in place and hand detached pieces back, either as
 * the return value or through a vector.
 */
#include "graphic_fixtures.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/segment.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace segment_test {

using namespace krel;
using krel::test::polyline;
using krel::test::startPoints;
using V = std::vector<unsigned>;

TEST(Segment, ConstructionAndLimits)
{
    Graphic g;
    g.addPoint(point_d(1, 2));
    // The third argument is a point number, and the origin is copied from that point. With no
    // spans the limits are lowest = NoIndex and highest = 0, an empty range, so even point 0 is
    // not found.
    Segment a(&g, 3, 0);
    EXPECT_EQ(a.origin, point_d(1, 2));
    EXPECT_EQ(a.index, 3u);
    EXPECT_EQ(a.lowestPoint, NoIndex);
    EXPECT_EQ(a.highestPoint, 0u);
    EXPECT_FALSE(a.find(0));
    // NoIndex in place of a point number leaves the origin at (0,0).
    Segment b(&g, 0, NoIndex);
    EXPECT_EQ(b.origin, point_d(0, 0));

    // The incoming indices 7 and 9 are discarded for positions 0 and 1. The limits come from both
    // ends of the spans: 4->2 and 2->6 give 2 to 6. The chain starts at 4 and ends at 6, so it is
    // not closed.
    std::vector<Span> spans {Span(7, 4, 2, point_d(), point_d()), Span(9, 2, 6, point_d(), point_d())};
    Segment c(spans, &g);
    EXPECT_EQ(c.lowestPoint, 2u);
    EXPECT_EQ(c.highestPoint, 6u);
    EXPECT_EQ(c.spans[1].index, 1u);
    EXPECT_EQ(c.spans[1].globalIndex, 1u);
    EXPECT_FALSE(c.closed());
}

TEST(Segment, AddingSpans)
{
    Segment s;
    // A created span begins and ends at the given point, and like addSpan it leaves the limits
    // alone: lowestPoint is still NoIndex after both calls.
    Span& created = s.createSpan(4, Span::Curve);
    EXPECT_EQ(created.index, 0u);
    EXPECT_EQ(created.startPoint, 4u);
    EXPECT_EQ(created.endPoint, 4u);
    Span x(9, 4, 5, point_d(), point_d());
    EXPECT_EQ(s.addSpan(x), 1u);
    EXPECT_EQ(s.lowestPoint, NoIndex); // addSpan does not widen
    Span y(0, 5, 6, point_d(), point_d());
    // appendSpan writes the assigned position back into its argument and widens the limits by that
    // span's points. The result is 5 to 6 although earlier spans use point 4, because those were
    // added without widening.
    s.appendSpan(y);
    EXPECT_EQ(y.index, 2u);
    EXPECT_EQ(s.lowestPoint, 5u);
    EXPECT_EQ(s.highestPoint, 6u);
    // A span's globalIndex is the start index plus its position, so after the prepend below
    // position 3 has 10 + 3 = 13.
    s.setStartIndex(10);
    Span z(0, 3, 4, point_d(), point_d());
    s.prependSpan(z);
    EXPECT_EQ(startPoints(s), (V {3, 4, 4, 5}));
    EXPECT_EQ(s.spans[3].globalIndex, 13u);
    EXPECT_EQ(s.lowestPoint, 3u);
    Span w(2, 8, 9, point_d(), point_d());
    // The span's own index field, here 2, chooses where it goes. Spans from that position on move
    // back by one and are renumbered.
    EXPECT_EQ(s.insertSpan(w), 2u);
    EXPECT_EQ(startPoints(s), (V {3, 4, 8, 4, 5}));
    EXPECT_EQ(s.spans[4].index, 4u);
    // The block goes in at the first span's index: 1 puts the spans starting at 20 and 21 at
    // positions 1 and 2, and the former position 1 moves to 3.
    std::vector<Span> list {Span(1, 20, 21, point_d(), point_d()), Span(2, 21, 22, point_d(), point_d())};
    s.insertSpans(list);
    EXPECT_EQ(startPoints(s), (V {3, 20, 21, 4, 8, 4, 5}));
    EXPECT_EQ(s.spans[6].index, 6u);
    EXPECT_EQ(s.highestPoint, 22u);
    // Each trim drops one span, here 5->6 from the rear and 3->4 from the front. Positions restart
    // at 0 while the start index stays 10.
    s.trimRear();
    s.trimFront();
    EXPECT_EQ(startPoints(s), (V {20, 21, 4, 8, 4}));
    EXPECT_EQ(s.spans[0].index, 0u);
    EXPECT_EQ(s.spans[0].globalIndex, 10u);
}

TEST(Segment, FindSkipsTheJoinWhenAsked)
{
    Graphic g = polyline(3, true); // spans 0->1, 1->2, 2->0
    Segment& s = g.segments[0];
    ASSERT_TRUE(s.closed());
    Segment::iterator it;
    // find looks for the span that starts at the point, findB for the one that ends there. Point 0
    // is the join, so they give 0->1 at position 0 and 2->0 at position 2.
    EXPECT_TRUE(s.find(0, it, false));
    EXPECT_EQ(it, s.beginSpans());
    // With the last argument true the join does not count as a match. This failed search moves the
    // iterator to the end, unlike the rejection by limits further down.
    EXPECT_FALSE(s.find(0, it, true));
    EXPECT_EQ(it, s.endSpans());
    EXPECT_TRUE(s.findB(0, it, false));
    EXPECT_EQ(it->index, 2u);
    EXPECT_FALSE(s.findB(0, it, true));
    EXPECT_TRUE(s.findB(2, it, true));
    EXPECT_EQ(it->index, 1u);
    // Outside the limits: rejected at once, iterator untouched.
    it = s.beginSpans() + 1;
    EXPECT_FALSE(s.find(50, it, false));
    EXPECT_EQ(it, s.beginSpans() + 1);
    // The span leaving the point is listed before the one arriving at it, so 1->2 precedes 0->1,
    // the reverse of their order in the segment.
    const auto with = static_cast<const Segment&>(s).spansWithPoint(1);
    ASSERT_EQ(with.size(), 2u);
    EXPECT_EQ(with[0].startPoint, 1u);
    EXPECT_EQ(with[1].endPoint, 1u);
}

TEST(Segment, RotationOnlyForClosedSegments)
{
    Graphic open = polyline(3);
    // Rotating an open chain would put 0->1 after 2->3 and break its continuity, so the call does
    // nothing.
    open.segments[0].rotateSpans(1);
    EXPECT_EQ(startPoints(open.segments[0]), (V {0, 1, 2}));
    Graphic closed = polyline(4, true);
    Segment& s = closed.segments[0];
    // The span at position 2 becomes the first and the ones before it wrap round to the back.
    // Rotating to the lowest point then finds the span starting at point 0, again at position 2,
    // and restores the order.
    s.rotateSpans(2);
    EXPECT_EQ(startPoints(s), (V {2, 3, 0, 1}));
    EXPECT_EQ(s.spans[0].index, 0u);
    s.rotateToLowestPoint();
    EXPECT_EQ(startPoints(s), (V {0, 1, 2, 3}));
}

TEST(Segment, ReverseKeepsLimits)
{
    Graphic g = polyline(3);
    Segment& s = g.segments[0];
    // Both the order and the direction of the spans flip: 0->1, 1->2, 2->3 become 3->2, 2->1,
    // 1->0. The same points remain in use, so the limits stay 0 to 3.
    s.reverse();
    EXPECT_EQ(startPoints(s), (V {3, 2, 1}));
    EXPECT_EQ(s.firstPointIndex(), 3u);
    EXPECT_EQ(s.lastPointIndex(), 0u);
    EXPECT_EQ(s.spans[2].index, 2u);
    EXPECT_EQ(s.lowestPoint, 0u);
    EXPECT_EQ(s.highestPoint, 3u);
}

TEST(Segment, PositionAtPercentWalksByLength)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(1, 0));
    g.addPoint(point_d(1, 3));
    g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], g.points[1]), Span(1, 1, 2, g.points[1], g.points[2])});
    g.recalculate();
    Segment& s = g.segments[0];
    ASSERT_DOUBLE_EQ(s.length, 4.0);
    // Half of the length is 2 units: 1 uses up the first span and the other is a third of the
    // second span's 3. The expected point is computed with that same fraction, 1/3.
    const point_d p = s.positionAtPercent(0.5);
    const point_d q = s.spans[1].pointAtPercent(1.0 / 3.0);
    EXPECT_DOUBLE_EQ(p.x, q.x);
    EXPECT_DOUBLE_EQ(p.y, q.y);
    // A fraction above 1 gives (0,0) instead of the far end (1,3), whereas Span::pointAtPercent
    // clamps to its end. A segment without spans gives (0,0) too.
    EXPECT_EQ(s.positionAtPercent(1.5), point_d(0, 0));
    EXPECT_EQ(Segment().positionAtPercent(0.5), point_d(0, 0));
}

TEST(Segment, ClosestPointAndHitTest)
{
    Graphic g = polyline(2); // (0,0)-(10,0)-(20,0)
    Segment& s = g.segments[0];
    const point_d c = s.closestPointOnSegment(point_d(15, 3));
    EXPECT_NEAR(c.x, 15, 0.01);
    EXPECT_EQ(c.y, 0);
    // The hit span is copied into the caller's variable, and the pointer may be omitted. Point
    // (15, 0.5) is 0.5 from span 1, inside the radius of 1; at 1.5 it is outside.
    Span hit;
    EXPECT_TRUE(s.hitTestPoint(point_d(15, 0.5), 1.0, &hit));
    EXPECT_EQ(hit.index, 1u);
    EXPECT_FALSE(s.hitTestPoint(point_d(15, 1.5), 1.0));
    // With no spans there is nothing to hit, however large the radius.
    EXPECT_FALSE(Segment().hitTestPoint(point_d(0, 0), 100.0));
    EXPECT_EQ(Segment().closestPointOnSegment(point_d(3, 3)), point_d(0, 0));
}

TEST(Segment, RecalculateRefreshesFromTheGraphic)
{
    Graphic g = polyline(2);
    // Writing to the graphic's points does not update the spans' cached positions. recalculate
    // reads them again, so span 1 now runs from (10,0) to (10,10) and the length is 10 + 10.
    g.points[2] = point_d(10, 10);
    Segment& s = g.segments[0];
    s.setStartIndex(5);
    s.recalculate();
    EXPECT_DOUBLE_EQ(s.length, 20.0);
    EXPECT_EQ(s.bounds, bounds_d(0, 0, 10, 10));
    EXPECT_EQ(s.spans[1].globalIndex, 6u);
    EXPECT_EQ(s.spans[1].endPosition, point_d(10, 10));
}

TEST(Segment, SplitSpanAndSubdivideInPlace)
{
    Graphic g = polyline(2);
    Segment& s = g.segments[0];
    std::uint32_t np = 0;
    // Span 1->2 joins consecutive points, so the new point (15,0) is inserted as number 2 and the
    // old 2 becomes 3. The segment stores the new second half itself and also returns it.
    Span second = s.splitSpanAtPercent(1, 0.5, &np);
    EXPECT_EQ(np, 2u); // between points 1 and 2
    ASSERT_EQ(s.spans.size(), 3u);
    EXPECT_EQ(startPoints(s), (V {0, 1, 2}));
    EXPECT_EQ(s.lastPointIndex(), 3u);
    EXPECT_EQ(second.startPosition, point_d(15, 0));
    EXPECT_EQ(s.spans[2].index, 2u);
    EXPECT_EQ(s.highestPoint, 3u);

    // The second argument counts the new interior points. One point on 0->1 lands at (5,0) as
    // number 1, and the later point numbers move up by one.
    s.subdivideSpan(0, 1);
    ASSERT_EQ(s.spans.size(), 4u);
    EXPECT_EQ(startPoints(s), (V {0, 1, 2, 3}));
    EXPECT_EQ(g.points[1], point_d(5, 0));

    // Span 3 is 3->4 by now, so its new point takes number 4 and the old end becomes 5.
    const std::uint32_t n = s.insertPoint(s.spans[3], 0.5);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(s.spans.size(), 5u);
}

TEST(Segment, PostMergeOffsetsIndices)
{
    Graphic g = polyline(2);
    Segment s = g.segments[0];
    Graphic other;
    // The segment index 4 is taken as given, while 10 is added to each point number: limits 0 to 2
    // become 10 to 12. The cached bounds go through the transform, so y moves from 0 to 1.
    s.postMerge(&other, 4, 10, trans_affine::translation(0, 1));
    EXPECT_EQ(s.graphic, &other);
    EXPECT_EQ(s.index, 4u);
    EXPECT_EQ(s.lowestPoint, 10u);
    EXPECT_EQ(s.highestPoint, 12u);
    EXPECT_EQ(s.spans[1].startPoint, 11u);
    EXPECT_EQ(s.bounds, bounds_d(0, 1, 20, 1));
}

TEST(Segment, RecordRoundTripAppendsSpans)
{
    Graphic g = polyline(3);
    Segment s = g.segments[0];
    s.origin = point_d(4, 5);
    s.index = 7;
    s.setStartIndex(2);
    const QByteArray bytes = test::toBytes(s);
    // The terms add up to 456 bytes: a 16-bit and a 32-bit integer lead the record, each of the
    // three spans takes 126 bytes, and the rest is fixed-size. A change to Span's record alters
    // this total too.
    EXPECT_EQ(bytes.size(), 2 + 4 + 3 * 126 + 12 + 32 + 8 + 4 + 16);
    Segment r;
    // Reading appends to the spans already present, so a caller wanting an exact copy must start
    // from an empty segment. The span at point 99 stays first.
    r.createSpan(99, Span::Line);
    ASSERT_EQ(test::fromBytes(bytes, r), QDataStream::Ok);
    ASSERT_EQ(r.spans.size(), 4u);
    EXPECT_EQ(r.spans[0].startPoint, 99u);
    EXPECT_EQ(r.spans[1].startPoint, 0u);
    EXPECT_EQ(r.spans[3].endPoint, 3u);
    EXPECT_EQ(r.startIndex(), 2u);
    EXPECT_EQ(r.index, 7u);
    EXPECT_EQ(r.origin, point_d(4, 5));
    EXPECT_EQ(r.bounds, s.bounds);
    // The graphic pointer is not restored from the record, so the owner has to be attached after
    // loading.
    EXPECT_EQ(r.graphic, nullptr);
}

TEST(Segment, ReaderSurvivesHostileCounts)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // At 126 bytes a span this count would need about 270 GB, so it must not decide an
        // allocation before data has arrived. The read has to end in an error status with no spans
        // added.
        out << qint16(1) << qint32(0x7FFFFFFF); // a huge count and no data
    }
    Segment r;
    EXPECT_NE(test::fromBytes(bytes, r), QDataStream::Ok);
    EXPECT_TRUE(r.spans.empty());
    bytes.clear();
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // A negative count must be refused as well; converted to an unsigned size it would become
        // enormous.
        out << qint16(1) << qint32(-5);
    }
    EXPECT_NE(test::fromBytes(bytes, r), QDataStream::Ok);
    EXPECT_TRUE(r.spans.empty());
}

// ---------------------------------------------------------------------------
// Removal and splitting

TEST(SegmentRemoval, SplitAtZeroCopies)
{
    Graphic g = polyline(4);
    Segment& s = g.segments[0];
    // Splitting at 0 returns a full copy and leaves the segment as it was. Any caller that expects
    // the spans to move out must treat 0 separately.
    Segment copy = s.split(0);
    EXPECT_EQ(startPoints(copy), (V {0, 1, 2, 3}));
    EXPECT_EQ(s.spans.size(), 4u);
    // A split at 3 does move spans: 3->4 leaves the segment, and the limits of both parts are
    // worked out again, 3 to 4 and up to 3.
    Segment tail = s.split(3);
    EXPECT_EQ(startPoints(tail), (V {3}));
    EXPECT_EQ(startPoints(s), (V {0, 1, 2}));
    EXPECT_EQ(tail.lowestPoint, 3u);
    EXPECT_EQ(tail.highestPoint, 4u);
    EXPECT_EQ(s.highestPoint, 3u);
    EXPECT_EQ(tail.origin, point_d(0, 0));
}

TEST(SegmentRemoval, MiddleSpanOfOpenSegmentWithSplit)
{
    Graphic g = polyline(5);
    std::vector<Segment> out;
    // Taking out 2->3 leaves 0->1 and 1->2 in place. The spans behind the gap move to a new
    // segment in out, where their positions restart at 0.
    g.segments[0].removeSpans({2}, out, true, true);
    EXPECT_EQ(startPoints(g.segments[0]), (V {0, 1}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(startPoints(out[0]), (V {3, 4}));
    EXPECT_EQ(out[0].spans[0].index, 0u);
    EXPECT_EQ(out[0].spans[1].index, 1u);
}

TEST(SegmentRemoval, MiddleSpanWithoutSplitLeavesAGap)
{
    Graphic g = polyline(5);
    std::vector<Segment> out;
    std::vector<std::uint32_t> extra {1, 2, 4};
    // The optional list holds span positions that must follow the removal. Those at or above the
    // removed position 2 drop by one, so 1, 2, 4 become 1, 1, 3; an entry naming the removed span
    // ends up on its predecessor.
    g.segments[0].removeSpans({2}, out, false, false, &extra);
    EXPECT_EQ(startPoints(g.segments[0]), (V {0, 1, 3, 4}));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(extra, (std::vector<std::uint32_t> {1, 1, 3}));
}

TEST(SegmentRemoval, OpeningAClosedSegment)
{
    Graphic g = polyline(5, true);
    Segment& s = g.segments[0];
    std::vector<Segment> out;
    // Span 4 is still waiting when span 2 goes: it must keep naming the
    // former span 4, now at position 1.
    s.removeSpans({4, 2}, out, true, false);
    // 2 removed first (taken from the back), then the former 4.
    EXPECT_EQ(startPoints(s), (V {3, 0, 1}));
    // Removing the former span 4 leaves a break between 3->4 and 0->1, which stays inside the one
    // segment, so nothing is handed out.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(s.closed());

    Graphic h = polyline(5, true);
    // Opening a ring rotates it so that the span after the gap comes first. The rest reads
    // 3->4->0->1->2 without a break, and positions are renumbered to match.
    h.segments[0].removeSpans({2}, out, true, false);
    EXPECT_EQ(startPoints(h.segments[0]), (V {3, 4, 0, 1}));
    EXPECT_EQ(h.segments[0].spans[3].index, 3u);
}

TEST(SegmentRemoval, GraphicWideNumbersOutsideAreSkipped)
{
    Graphic g = polyline(3);
    Segment& s = g.segments[0];
    s.setStartIndex(10);
    std::vector<Segment> out;
    // The last argument makes the numbers graphic-wide. This segment covers 10 to 12, so 3 is
    // skipped and 12 means position 2.
    s.removeSpans({3, 12}, out, true, false, nullptr, true);
    EXPECT_EQ(startPoints(s), (V {0, 1}));
}

TEST(SegmentRemoval, OnlySpanLeavesItEmpty)
{
    Graphic g = polyline(1);
    std::vector<Segment> out;
    // The emptied segment stays in the graphic's list, so code walking the segments must cope with
    // one that has no spans.
    g.segments[0].removeSpan(0, out, true, true);
    EXPECT_TRUE(g.segments[0].spans.empty());
}

TEST(SegmentRemoval, RemovePointInsideOpenSegmentSplits)
{
    Graphic g = polyline(4);
    std::vector<Segment> out;
    // Both spans touching point 2 go, which leaves 0->1 and 3->4 apart. Point numbers above 2 then
    // drop by one, turning 3->4 into 2->3.
    g.segments[0].removePoint(2, out, true);
    EXPECT_EQ(startPoints(g.segments[0]), (V {0}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(startPoints(out[0]), (V {2})); // former 3->4, renumbered
    EXPECT_EQ(out[0].spans[0].endPoint, 3u);
}

TEST(SegmentRemoval, RemovePointAtTheJoinOpensTheSegment)
{
    Graphic g = polyline(4, true);
    std::vector<Segment> out;
    // The join is touched by the first and the last span. With both gone the remaining spans are
    // already in sequence, so no second segment is needed.
    g.segments[0].removePoint(0, out, true);
    ASSERT_EQ(g.segments[0].spans.size(), 2u);
    // Former spans 1->2 and 2->3, renumbered down by one.
    EXPECT_EQ(startPoints(g.segments[0]), (V {0, 1}));
    EXPECT_EQ(g.segments[0].lastPointIndex(), 2u);
    EXPECT_TRUE(out.empty());
}

TEST(SegmentRemoval, RemovePointWithADegenerateSpanKeepsUnrelatedSpans)
{
    // 0->1, 1->1, 1->2, 2->3: removing point 1 without splitting removes the
    // three spans at it and keeps 2->3.
    Graphic g;
    for (int i = 0; i < 4; ++i)
        g.addPoint(point_d(i, 0));
    g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], g.points[1]), Span(1, 1, 1, g.points[1], g.points[1]),
                                       Span(2, 1, 2, g.points[1], g.points[2]), Span(3, 2, 3, g.points[2], g.points[3])});
    std::vector<Segment> out;
    // The span 1->1 touches the point with both ends but must count as one removal; counting it
    // twice could take the unrelated 2->3 as well. The survivor is renumbered to 1->2.
    g.segments[0].removePoint(1, out, false);
    ASSERT_EQ(g.segments[0].spans.size(), 1u);
    EXPECT_EQ(g.segments[0].spans[0].startPoint, 1u);
    EXPECT_EQ(g.segments[0].spans[0].endPoint, 2u);
}

TEST(SegmentRemoval, ReplacePointRemovesDegenerateSpansAndKeepsTheTail)
{
    Graphic g = polyline(4); // 0-1-2-3-4
    Segment& s = g.segments[0];
    // References to 2 become 1, which gives 0->1, 1->1, 1->3, 3->4, and the degenerate 1->1 is
    // dropped. Unlike removePoint this does not close the gap in numbering, so the last point is
    // still 4.
    s.replacePoint(2, 1); // span 1->2 becomes 1->1
    EXPECT_EQ(startPoints(s), (V {0, 1, 3}));
    EXPECT_EQ(s.spans[1].endPoint, 3u);
    EXPECT_EQ(s.lastPointIndex(), 4u);
    EXPECT_EQ(s.lowestPoint, 0u);
    EXPECT_EQ(s.highestPoint, 4u);
    // Unused point: nothing changes.
    s.replacePoint(9, 0);
    EXPECT_EQ(s.spans.size(), 3u);
}

TEST(SegmentRemoval, DissolvePoint)
{
    Graphic g = polyline(3); // 0-1-2-3
    std::vector<PathSegment> ends;
    std::vector<std::uint32_t> changed;
    std::vector<Segment> out;
    // Point 0 has one span, so there is nothing to join. The segment's end is reported in ends,
    // and the three spans stay.
    g.segments[0].dissolvePoint(0, ends, changed, out);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].segment, 0u);
    EXPECT_FALSE(ends[0].reversed);
    EXPECT_EQ(g.segments[0].spans.size(), 3u);

    // At an inner point the two spans merge into one: 0->1 and 1->2 become 0->2. The position of
    // the merged span goes into changed, and the graphic's span count falls from 3 to 2.
    g.segments[0].dissolvePoint(1, ends, changed, out);
    ASSERT_EQ(g.segments[0].spans.size(), 2u);
    EXPECT_EQ(g.segments[0].spans[0].startPoint, 0u);
    EXPECT_EQ(g.segments[0].spans[0].endPoint, 2u);
    EXPECT_EQ(changed, (std::vector<std::uint32_t> {0}));
    EXPECT_EQ(g.spanCount, 2u);

    Graphic c = polyline(3, true); // 0->1->2->0
    // The lists still hold entries from the calls above, and the exact contents expected below
    // need them empty.
    ends.clear();
    changed.clear();
    c.segments[0].dissolvePoint(0, ends, changed, out);
    EXPECT_EQ(ends.size(), 2u);
    ASSERT_EQ(c.segments[0].spans.size(), 2u);
    // The last span joined the first: 2->1, then 1->2.
    EXPECT_EQ(c.segments[0].spans[1].startPoint, 2u);
    EXPECT_EQ(c.segments[0].spans[1].endPoint, 1u);
    EXPECT_EQ(changed, (std::vector<std::uint32_t> {1}));
}

} // namespace segment_test
