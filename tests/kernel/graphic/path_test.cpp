/*
 * Covers Path, an ordered list of segment references with direction and contour flags, plus an
 * orientation, a length and bounds. Queries and edits of the entries work on a path without a
 * graphic, while length, point lookup and adding segments by angle read the geometry of the
 * graphic it points to. Tests often set bounds and length by hand, since adding an entry doesn't
 * have to derive them. The last test writes and reads back the stored form.
 */
#include "graphic_fixtures.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/path.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace path_test {

using namespace krel;

TEST(Path, NewPathIsEmpty)
{
    Graphic g;
    Path p(&g);
    EXPECT_TRUE(p.segments.empty());
    EXPECT_FALSE(p.orientation);
    EXPECT_EQ(p.length, 0.0);
    EXPECT_EQ(p.index, 0);
    EXPECT_FALSE(p.bounds.isValid());
    EXPECT_EQ(p.graphic, &g);
    // This is the size with no entries; three entries bring it to 56 in the next test, so each one
    // adds 5.
    EXPECT_EQ(p.memoryUsage(), 41u);
}

TEST(Path, FirstEntryBeginsAContour)
{
    Path p;
    p.addIndex(3, false, false);
    p.addIndex(4, true, false);
    p.addIndex(5, false, true);
    ASSERT_EQ(p.segments.size(), 3u);
    // The first entry starts a contour although false was passed, because there is no earlier
    // contour it could continue.
    EXPECT_TRUE(p.segments[0].newContour);
    EXPECT_FALSE(p.segments[1].newContour);
    EXPECT_TRUE(p.segments[1].reversed);
    EXPECT_TRUE(p.segments[2].newContour);
    EXPECT_EQ(p.memoryUsage(), 56u);
}

TEST(Path, EntryQueries)
{
    Path p;
    p.addIndex(1);
    p.addIndex(2);
    p.addIndex(1, true);
    EXPECT_TRUE(p.contains(2));
    EXPECT_FALSE(p.contains(7));
    // Both entries naming segment 1 count, whatever their direction.
    EXPECT_EQ(p.segmentCount(1), 2u);
    Path q;
    EXPECT_FALSE(p.sharesSegmentWithPath(q));
    q.addIndex(2);
    EXPECT_TRUE(p.sharesSegmentWithPath(q));
    p.removeIndex(1); // only the first entry naming 1
    ASSERT_EQ(p.segments.size(), 2u);
    EXPECT_EQ(p.segments[0].segment, 2u);
    EXPECT_EQ(p.segments[1].segment, 1u);
    // Entries naming segment 2 move down to 1 while the entry already at 1 stays. This keeps
    // references in step when segment numbers close up.
    p.decrementSegment(2);
    EXPECT_EQ(p.segments[0].segment, 1u);
    EXPECT_EQ(p.segments[1].segment, 1u);
}

TEST(Path, ReverseFlipsDirectionsAndKeepsOrder)
{
    Path p;
    p.addIndex(0);
    p.addIndex(1, true);
    p.reverse();
    EXPECT_EQ(p.segments[0].segment, 0u);
    EXPECT_TRUE(p.segments[0].reversed);
    EXPECT_FALSE(p.segments[1].reversed);
}

TEST(Path, EqualityUsesBoundsCentresWithinATenth)
{
    Path a;
    a.addIndex(0);
    a.bounds = bounds_d(0, 0, 10, 10);
    Path b = a;
    // The centre moves from (5, 5) to (5.05, 5), which is within a tenth. With 0.2 below it is too
    // far.
    b.bounds = bounds_d(0.05, 0, 10.05, 10);
    EXPECT_TRUE(a == b);
    b.bounds = bounds_d(0.2, 0, 10.2, 10);
    EXPECT_FALSE(a == b);
    b.bounds = a.bounds;
    b.orientation = true;
    EXPECT_FALSE(a == b);
    // The orientation is put back so that the next comparison can fail only because of the
    // direction flag.
    b.orientation = false;
    b.segments[0].reversed = true;
    EXPECT_FALSE(a == b);
}

TEST(Path, RecalculateCountsRepeatedSegments)
{
    Graphic g = test::polyline(2);
    // A second segment runs straight from point 0 to point 2, so it is as long as the first one,
    // 20.
    g.createSegment(std::vector<Span> {Span(0, 0, 2, g.points[0], g.points[2])});
    g.recalculate();
    Path p(&g);
    p.addIndex(0);
    p.addIndex(0, true);
    p.addIndex(1);
    p.addIndex(9); // no such segment: ignored
    p.recalculate();
    // Segment 0 is counted once per entry: 20 forwards, 20 back and 20 for segment 1 make 60.
    EXPECT_DOUBLE_EQ(p.length, 60.0);
    EXPECT_EQ(p.bounds, bounds_d(0, 0, 20, 0));
}

TEST(Path, MergeReplaceAndPostMerge)
{
    Path a;
    a.addIndex(0);
    a.bounds = bounds_d(0, 0, 1, 1);
    a.length = 3;
    Path b;
    b.addIndex(1);
    b.orientation = true;
    b.bounds = bounds_d(5, 5, 6, 6);
    a.mergePath(b);
    EXPECT_EQ(a.segments.size(), 2u);
    EXPECT_EQ(a.bounds, bounds_d(0, 0, 6, 6));
    // Merging joins the entries and the bounds but leaves length and orientation alone, so a
    // caller that needs the new length must recalculate.
    EXPECT_EQ(a.length, 3.0);
    EXPECT_FALSE(a.orientation);
    Path c;
    c.mergePath(Path()); // empty bounds are not joined
    EXPECT_FALSE(c.bounds.isValid());
    a.replaceWith(b);
    EXPECT_EQ(a.segments.size(), 1u);
    EXPECT_TRUE(a.orientation);
    // Replacing takes over the entries and the orientation, but the bounds don't narrow to those
    // of b, which are 5..6.
    EXPECT_EQ(a.bounds, bounds_d(0, 0, 6, 6));
    Graphic g;
    // Segment numbers are raised by 4, the count of segments before the merged ones, so 1 becomes
    // 5. The bounds are moved by the same transform as the geometry.
    a.postMerge(&g, 4, trans_affine::translation(1, 0));
    EXPECT_EQ(a.graphic, &g);
    EXPECT_EQ(a.segments[0].segment, 5u);
    EXPECT_EQ(a.bounds, bounds_d(1, 0, 7, 6));
}

TEST(Path, ContainsPointAndClosestPoint)
{
    Graphic g = test::polyline(2);
    // This point belongs to the graphic but to no segment, so the path must not claim it.
    g.addPoint(point_d(100, 100));
    Path p(&g);
    // With no entries there is nothing to measure against, and the origin is returned.
    EXPECT_EQ(p.closestPointOnPath(point_d(3, 3)), point_d(0, 0));
    p.addIndex(0);
    EXPECT_TRUE(p.containsPoint(0));
    EXPECT_TRUE(p.containsPoint(2));
    EXPECT_FALSE(p.containsPoint(3));
    // An index beyond the graphic's points is answered with false.
    EXPECT_FALSE(p.containsPoint(50));
    const point_d c = p.closestPointOnPath(point_d(12, 4));
    EXPECT_NEAR(c.x, 12, 0.01);
}

TEST(Path, ThereAndBackVisit)
{
    // Segment 0 runs (0,0)->(10,0); segment 1 leaves its end upwards.
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(10, 0));
    g.addPoint(point_d(10, 10));
    g.addPoint(point_d(10, -10));
    g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], g.points[1])});
    g.createSegment(std::vector<Span> {Span(0, 1, 2, g.points[1], g.points[2])});
    g.createSegment(std::vector<Span> {Span(0, 3, 1, g.points[3], g.points[1])});
    g.recalculate();
    Path p(&g);
    // The path is still empty, so there is no arrival direction to compare with.
    EXPECT_FALSE(p.addSegment(g.segments[1]));
    p.addIndex(0);
    // Arrival a = (10, 0), departure v = (0, 10): a.y*v.x - a.x*v.y < 0: skipped.
    EXPECT_FALSE(p.addSegment(g.segments[1]));
    // Departure down along segment 2 from its last point: v = (0, -10).
    EXPECT_TRUE(p.addSegment(g.segments[2]));
    ASSERT_EQ(p.segments.size(), 3u);
    // Here a.y*v.x - a.x*v.y is 0*0 - 10*(-10) = 100, so the segment is accepted. It is stored
    // from point 3 to point 1, so leaving point 1 means walking it reversed, and the entry after
    // that returns forwards.
    EXPECT_EQ(p.segments[1], PathSegment(2, true, false));
    EXPECT_EQ(p.segments[2], PathSegment(2, false, false));

    Path q(&g);
    q.addIndex(0);
    std::vector<Path> unused;
    // Splitting at entry 0 puts segment 2 right behind it and leaves the path with three entries,
    // as the accepted call above did.
    q.splitSegment(0, 2, unused);
    ASSERT_EQ(q.segments.size(), 3u);
    EXPECT_EQ(q.segments[1].segment, 2u);
}

TEST(Path, RecordRoundTripAppends)
{
    Path p;
    p.orientation = true;
    p.length = 12.5;
    p.addIndex(3);
    p.addIndex(4, true);
    p.bounds = bounds_d(1, 2, 3, 4);
    p.index = 6;
    const QByteArray bytes = test::toBytes(p);
    // The sum is 64 bytes, and each entry takes 6 of them, so this number changes with the entry
    // count and must be updated if the stored form changes.
    EXPECT_EQ(bytes.size(), 2 + 1 + 8 + 4 + 2 * 6 + 32 + 1 + 4);
    Path r;
    // The entry already present shows that reading appends to the list, while the other fields are
    // overwritten.
    r.addIndex(9);
    ASSERT_EQ(test::fromBytes(bytes, r), QDataStream::Ok);
    ASSERT_EQ(r.segments.size(), 3u);
    EXPECT_EQ(r.segments[0].segment, 9u);
    // The first entry read keeps its contour flag although it now stands second in the list.
    EXPECT_EQ(r.segments[1], PathSegment(3, false, true));
    EXPECT_EQ(r.segments[2], PathSegment(4, true, false));
    EXPECT_TRUE(r.orientation);
    EXPECT_EQ(r.length, 12.5);
    EXPECT_EQ(r.bounds, p.bounds);
    EXPECT_EQ(r.index, 6);
    Path t;
    // Twenty bytes are too few for the 64-byte record. The stream reports an error, and no
    // half-read entry is left in the path.
    EXPECT_NE(test::fromBytes(bytes.left(20), t), QDataStream::Ok);
    EXPECT_TRUE(t.segments.empty());
}

} // namespace path_test
