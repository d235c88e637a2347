/*
 * Checks the search for places where two curves meet, and the records it reports. Most tests go
 * through a helper that runs the search with a callback and copies each crossing into a plain
 * value, while a shared stretch comes back separately through an optional pointer. Later tests
 * call single steps directly: recognising overlaps, trimming collinear lines and clipping a curve
 * against the strip around another. The last ones build the records by hand and check their end
 * tests, merging and sub-curves made on demand.
 */
#include "kernel/geometry/fb_bezier_clipping.h"
#include "kernel/geometry/fb_bezier_curve.h"
#include "kernel/geometry/fb_bezier_intersection.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace fb_intersection_search_test {

using namespace krel;

// Plain values copied out of a reported intersection, which is freed when the callback returns. t1
// belongs to the first curve of the call and t2 to the second.
struct Found {
    double t1;
    double t2;
    point_d point;
};

// Runs the search, taking over every reported intersection.
std::vector<Found> intersect(FBBezierCurve& a, FBBezierCurve& b, FBBezierIntersectRange** range = nullptr)
{
    std::vector<Found> found;
    // The callback owns each intersection it is given, so it must free it. The stop flag is left
    // alone here, so the search runs to its end. A range written to the caller's pointer is the
    // caller's to free.
    a.intersectionsWithBezierCurve(&b, range, [&found](FBBezierIntersection* i, bool*) {
        std::unique_ptr<FBBezierIntersection> owned(i);
        owned->computeCurve1();
        found.push_back(Found {owned->parameter1, owned->parameter2, owned->point});
    });
    return found;
}

TEST(FBClipping, SegmentsCrossingAtMidpoints)
{
    FBBezierCurve a(point_d(0, 0), point_d(1, 1));
    FBBezierCurve b(point_d(0, 1), point_d(1, 0));
    // The lines y = x and y = 1 - x meet at (0.5, 0.5), halfway along both.
    const std::vector<Found> found = intersect(a, b);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].t1, 0.5, 1e-12);
    EXPECT_NEAR(found[0].t2, 0.5, 1e-12);
    EXPECT_NEAR(found[0].point.x, 0.5, 1e-12);
    EXPECT_NEAR(found[0].point.y, 0.5, 1e-12);
}

TEST(FBClipping, DisjointRectanglesGiveNothing)
{
    FBBezierCurve a(point_d(0, 0), point_d(1, 1));
    FBBezierCurve b(point_d(5, 5), point_d(6, 7));
    FBBezierIntersectRange* range = nullptr;
    // The boxes are apart, so there is nothing to report and the range pointer must stay as it
    // was.
    EXPECT_TRUE(intersect(a, b, &range).empty());
    EXPECT_EQ(range, nullptr);
    FBBezierCurve c(point_d(10, 0), point_d(11, 3), point_d(12, -3), point_d(13, 0));
    EXPECT_TRUE(intersect(a, c).empty());
}

TEST(FBClipping, SegmentsSharingAnEndPoint)
{
    FBBezierCurve a(point_d(0, 0), point_d(2, 0));
    FBBezierCurve b(point_d(2, 0), point_d(3, 3));
    const std::vector<Found> found = intersect(a, b);
    ASSERT_EQ(found.size(), 1u);
    // The shared point (2, 0) is the end of a and the start of b; touching at ends counts as an
    // intersection.
    EXPECT_NEAR(found[0].t1, 1.0, 1e-9);
    EXPECT_NEAR(found[0].t2, 0.0, 1e-9);
    EXPECT_TRUE(a.doesHaveIntersectionsWithBezierCurve(&b));
}

TEST(FBClipping, SegmentsMeetingOnlyOnExtensions)
{
    // Extended, a would meet b at (2, 0), which is parameter 2 on a, and c at x = 6. Both lie
    // outside 0..1, so they are no crossings.
    FBBezierCurve a(point_d(0, 0), point_d(1, 0));
    FBBezierCurve b(point_d(2, -1), point_d(2, 1));
    // Rectangles are disjoint: widen one so the search really runs.
    FBBezierCurve c(point_d(0, -1), point_d(3, -0.5));
    EXPECT_TRUE(intersect(a, b).empty());
    EXPECT_TRUE(intersect(a, c).empty());
}

TEST(FBClipping, CollinearOverlapGivesRangeNotIntersection)
{
    FBBezierCurve a(point_d(0, 0), point_d(2, 0));
    FBBezierCurve b(point_d(1, 0), point_d(3, 0));
    FBBezierIntersectRange* range = nullptr;
    EXPECT_TRUE(intersect(a, b, &range).empty());
    ASSERT_NE(range, nullptr);
    std::unique_ptr<FBBezierIntersectRange> owned(range);
    // The shared stretch runs from x = 1 to x = 2. On a, which starts at 0 with length 2, that is
    // 0.5 to 1; on b, which starts at 1, it is 0 to 0.5.
    EXPECT_NEAR(owned->range1.minimum, 0.5, 1e-12);
    EXPECT_NEAR(owned->range1.maximum, 1.0, 1e-12);
    EXPECT_NEAR(owned->range2.minimum, 0.0, 1e-12);
    EXPECT_NEAR(owned->range2.maximum, 0.5, 1e-12);
    EXPECT_FALSE(owned->reversed);
    // Without a destination nothing at all is reported.
    EXPECT_TRUE(intersect(a, b).empty());
    // This query answers for crossings only, so an overlap does not make it true.
    EXPECT_FALSE(a.doesHaveIntersectionsWithBezierCurve(&b));
}

TEST(FBClipping, CollinearSegmentsTouchingEndToEndGiveNothing)
{
    FBBezierCurve a(point_d(0, 0), point_d(1, 0));
    FBBezierCurve b(point_d(1, 0), point_d(2, 0));
    // The lines share just the point (1, 0). As collinear lines they have an overlap of zero
    // length, which is reported neither as a range nor as a crossing.
    FBBezierIntersectRange* range = nullptr;
    EXPECT_TRUE(intersect(a, b, &range).empty());
    EXPECT_EQ(range, nullptr);
}

TEST(FBClipping, LineThroughCubicTwice)
{
    // The arch has y = 30t(1 - t), which equals 5 at t of about 0.211 and 0.789, so the line cuts
    // it on the way up and on the way down.
    FBBezierCurve cubic(point_d(0, 0), point_d(0, 10), point_d(10, 10), point_d(10, 0));
    FBBezierCurve line(point_d(-1, 5), point_d(11, 5));
    const std::vector<Found> found = intersect(cubic, line);
    ASSERT_EQ(found.size(), 2u);
    // The crossings are expected in rising order along the first curve.
    EXPECT_LT(found[0].t1, found[1].t1);
    for (const Found& f : found) {
        EXPECT_NEAR(f.point.y, 5.0, 1e-4);
        const point_d onLine = line.pointAtParameter(f.t2, nullptr, nullptr);
        EXPECT_NEAR(onLine.x, f.point.x, 1e-4);
    }
}

TEST(FBClipping, TwoCubicsCrossing)
{
    // Both curves have the same x(t), with y = 30t(1 - t) for a and 8 - 30t(1 - t) for b. They
    // meet at y = 4, where t is about 0.158 and 0.842.
    FBBezierCurve a(point_d(0, 0), point_d(3, 10), point_d(7, 10), point_d(10, 0));
    FBBezierCurve b(point_d(0, 8), point_d(3, -2), point_d(7, -2), point_d(10, 8));
    const std::vector<Found> found = intersect(a, b);
    ASSERT_EQ(found.size(), 2u);
    for (const Found& f : found) {
        // Evaluating each curve at its own parameter checks that t1 and t2 belong to the same
        // crossing, which the reported point alone would not show.
        const point_d p = a.pointAtParameter(f.t1, nullptr, nullptr);
        const point_d q = b.pointAtParameter(f.t2, nullptr, nullptr);
        EXPECT_NEAR(p.x, q.x, 1e-4);
        EXPECT_NEAR(p.y, q.y, 1e-4);
    }
}

TEST(FBClipping, StopFlagEndsTheSearchAfterOne)
{
    FBBezierCurve cubic(point_d(0, 0), point_d(0, 10), point_d(10, 10), point_d(10, 0));
    FBBezierCurve line(point_d(-1, 5), point_d(11, 5));
    int calls = 0;
    // This pair has two crossings, as tested above, so a single call shows that setting the flag
    // took effect.
    cubic.intersectionsWithBezierCurve(&line, nullptr, [&calls](FBBezierIntersection* i, bool* stop) {
        ++calls;
        delete i;
        *stop = true;
    });
    EXPECT_EQ(calls, 1);
}

TEST(FBClipping, CoincidentPointCurveNeverIntersects)
{
    // The point (5, 5) lies on both other curves, at t = 0.5 of each, so the empty results come
    // from the curve being a point and not from a miss. Both argument orders are tried.
    const point_d p(5, 5);
    FBBezierCurve dot(p, p, p, p);
    FBBezierCurve through(point_d(0, 0), point_d(10, 10));
    FBBezierCurve curved(point_d(0, 5), point_d(3, 8), point_d(7, 2), point_d(10, 5));
    FBBezierIntersectRange* range = nullptr;
    EXPECT_TRUE(intersect(dot, through, &range).empty());
    EXPECT_TRUE(intersect(through, dot, &range).empty());
    EXPECT_TRUE(intersect(dot, curved, &range).empty());
    EXPECT_TRUE(intersect(curved, dot, &range).empty());
    EXPECT_TRUE(intersect(dot, dot, &range).empty());
    EXPECT_EQ(range, nullptr);
}

TEST(FBClipping, IdenticalCurvesGiveOneUnreversedRange)
{
    FBBezierCurve a(point_d(0, 0), point_d(3, 10), point_d(7, 10), point_d(10, 0));
    // Built from the same data, so the curves coincide from end to end and running the search for
    // crossings would find no single place to settle on.
    FBBezierCurve b(a.data());
    FBBezierIntersectRange* range = nullptr;
    EXPECT_TRUE(intersect(a, b, &range).empty());
    ASSERT_NE(range, nullptr);
    std::unique_ptr<FBBezierIntersectRange> owned(range);
    EXPECT_FALSE(owned->reversed);
    EXPECT_FALSE(a.doesHaveIntersectionsWithBezierCurve(&b));
}

TEST(FBClipping, ReversedCopyGivesReversedRange)
{
    FBBezierCurve a(point_d(0, 0), point_d(3, 10), point_d(7, 10), point_d(10, 0));
    // The same shape walked from the other end: the stretch still coincides, but the parameters
    // run in opposite directions.
    std::unique_ptr<FBBezierCurve> b(a.reversedCurve());
    FBBezierIntersectRange* range = nullptr;
    EXPECT_TRUE(intersect(a, *b, &range).empty());
    ASSERT_NE(range, nullptr);
    std::unique_ptr<FBBezierIntersectRange> owned(range);
    EXPECT_TRUE(owned->reversed);
}

TEST(FBClipping, EmptyCallbackSearchesNothing)
{
    FBBezierCurve a(point_d(0, 0), point_d(1, 1));
    FBBezierCurve b(point_d(0, 1), point_d(1, 0));
    FBBezierIntersectRange* range = nullptr;
    // These segments do cross, yet an empty callback means no work at all. The null curve below is
    // likewise accepted and ends at once.
    a.intersectionsWithBezierCurve(&b, &range, FBCurveIntersectionBlock());
    EXPECT_EQ(range, nullptr);
    a.intersectionsWithBezierCurve(nullptr, &range, [](FBBezierIntersection* i, bool*) { delete i; });
    EXPECT_EQ(range, nullptr);
}

TEST(FBClipping, NonFiniteCurvesEndWithoutResults)
{
    // Comparisons with NaN are false, which could keep a narrowing loop from reaching its end
    // condition. What the calls find is not checked; the test passes once they have all returned.
    const double nan = std::nan("");
    const double inf = INFINITY;
    FBBezierCurve normal(point_d(0, 0), point_d(3, 10), point_d(7, 10), point_d(10, 0));
    FBBezierCurve withNaN(point_d(nan, 0), point_d(3, nan), point_d(7, 10), point_d(10, 0));
    FBBezierCurve withInf(point_d(-inf, 0), point_d(3, 5), point_d(7, 10), point_d(inf, 5));
    // The coordinates are finite, but the squared length of this line overflows to infinity.
    FBBezierCurve hugeSpan(point_d(-1e300, 5), point_d(1e300, 5));
    FBBezierIntersectRange* range = nullptr;
    intersect(normal, withNaN, &range);
    intersect(withNaN, normal, &range);
    intersect(normal, withInf, &range);
    intersect(withInf, normal, &range);
    intersect(normal, hugeSpan, &range);
    delete range;
    SUCCEED();
}

// Overlap recognition on its own.
TEST(FBOverlap, LooseTestAcceptsControlDifferencesStrictDoesNot)
{
    FBBezierCurve a(point_d(0, 0), point_d(3, 10), point_d(7, 10), point_d(10, 0));
    FBBezierCurve b(point_d(0, 0), point_d(3.05, 10), point_d(7, 9.95), point_d(10, 0));
    const FBRange whole = FBRangeMake(0, 1);
    // The null first argument asks only for the answer, with no range made. The ends agree and the
    // controls differ by 0.05, which the loose test accepts.
    EXPECT_TRUE(FBBezierCurveDataRecordOverlap(nullptr, whole, whole, &a, &b, a.data(), b.data()));
    FBRange r1 = whole;
    FBRange r2 = whole;
    // The strict test inside the partial-overlap search rejects them; only
    // the first, loose step accepts.
    FBBezierCurveData shifted = b.data();
    // Ends are held to a tighter limit than controls: a shift of 0.001 at an end is refused
    // although 0.05 at a control was accepted.
    shifted.endPoint1 = point_d(0, 0.001);
    EXPECT_FALSE(FBBezierCurveDataRecordOverlap(nullptr, whole, whole, &a, &b, a.data(), shifted));
    EXPECT_FALSE(FBBezierCurveDataFindOverlap(nullptr, r1, r2, &a, &b, a.data(), shifted));
}

TEST(FBOverlap, CollinearTrimOfSinglePointStillOverlaps)
{
    FBBezierCurve a(point_d(0, 0), point_d(1, 0));
    FBBezierCurve b(point_d(1, 0), point_d(2, 0));
    // The trim changes these copies and the two ranges in place, while the untouched data of both
    // lines is passed along as well.
    FBBezierCurveData us = a.data();
    FBBezierCurveData them = b.data();
    FBRange r1 = FBRangeMake(0, 1);
    FBRange r2 = FBRangeMake(0, 1);
    // Meeting at (1, 0) counts as success even though both ranges shrink to a single parameter, 1
    // on a and 0 on b. Dropping such an empty overlap is left to the caller, as the end-to-end
    // test above requires.
    EXPECT_TRUE(FBBezierCurveDataTrimCollinearLines(r1, r2, a.data(), b.data(), us, them));
    EXPECT_DOUBLE_EQ(r1.minimum, 1.0);
    EXPECT_DOUBLE_EQ(r1.maximum, 1.0);
    EXPECT_DOUBLE_EQ(r2.minimum, 0.0);
    EXPECT_DOUBLE_EQ(r2.maximum, 0.0);
}

TEST(FBOverlap, ParallelLinesFailCollinearity)
{
    FBBezierCurve a(point_d(0, 0), point_d(1, 0));
    // A gap of 1e-6 is enough for the lines not to be collinear, and on failure the ranges must
    // keep their values.
    FBBezierCurve b(point_d(0, 1e-6), point_d(1, 1e-6));
    FBBezierCurveData us = a.data();
    FBBezierCurveData them = b.data();
    FBRange r1 = FBRangeMake(0, 1);
    FBRange r2 = FBRangeMake(0, 1);
    EXPECT_FALSE(FBBezierCurveDataTrimCollinearLines(r1, r2, a.data(), b.data(), us, them));
    EXPECT_EQ(r1.minimum, 0.0);
    EXPECT_EQ(r1.maximum, 1.0);
}

TEST(FBFatLine, SectionOnOneSideMisses)
{
    FBBezierCurve source(point_d(0, 0), point_d(10, 0));
    FBBezierCurve section(point_d(0, 5), point_d(3, 6), point_d(7, 6), point_d(10, 5));
    FBRange range = FBRangeMake(0, 1);
    // Starts as true so that the check below shows the call has set it.
    bool hit = true;
    // The section stays at least 5 above the line of the source, so no part of it can be kept. A
    // miss hands the section back and leaves the range alone.
    const FBBezierCurveData result =
        FBBezierCurveDataClipToFatLines(section.data(), source.data(), section.data(), range, &hit);
    EXPECT_FALSE(hit);
    EXPECT_EQ(range.minimum, 0.0);
    EXPECT_EQ(range.maximum, 1.0);
    EXPECT_EQ(result.endPoint1, section.data().endPoint1);
}

TEST(FBFatLine, FlatSectionOnStraightSourceMisses)
{
    FBBezierCurve source(point_d(0, 0), point_d(10, 0));
    // The section lies on the source's own line, at distance 0 throughout, so there is no
    // parameter to clip at. It counts as a miss here; shared stretches are found by the overlap
    // steps.
    FBBezierCurve section(point_d(2, 0), point_d(8, 0));
    FBRange range = FBRangeMake(0, 1);
    bool hit = true;
    FBBezierCurveDataClipToFatLines(section.data(), source.data(), section.data(), range, &hit);
    EXPECT_FALSE(hit);
}

TEST(FBFatLine, CrossingSectionIsClippedAroundTheCrossing)
{
    FBBezierCurve source(point_d(0, 5), point_d(10, 5));
    // The distances of the four points from y = 5 are -5, -2, 2 and 5, spaced evenly over the
    // parameter. Their convex hull passes zero between about 0.476 and 0.524, so the clipped range
    // must be narrow and still hold the crossing at 0.5.
    FBBezierCurve section(point_d(5, 0), point_d(5, 3), point_d(5, 7), point_d(5, 10));
    FBRange range = FBRangeMake(0, 1);
    bool hit = false;
    FBBezierCurveDataClipToFatLines(section.data(), source.data(), section.data(), range, &hit);
    EXPECT_TRUE(hit);
    EXPECT_LE(range.minimum, 0.5);
    EXPECT_GE(range.maximum, 0.5);
    EXPECT_LT(FBRangeGetSize(range), 0.5);
}

TEST(FBIntersectionRecord, EndTestsTangencyAndOwnership)
{
    FBBezierCurve a(point_d(0, 0), point_d(3, 10), point_d(7, 10), point_d(10, 0));
    FBBezierCurve b(point_d(0, 7.5), point_d(10, 7.5));
    // A parameter 5e-5 short of 1 still counts as the end. The arch falls steeply there while the
    // line is level, so they are not tangent.
    FBBezierIntersection end(&a, 0.99995, &b, 0.5);
    EXPECT_TRUE(end.isAtStopOfCurve1());
    EXPECT_TRUE(end.isAtEndPointOfCurve());
    EXPECT_FALSE(end.isTangent());

    // The line y = 7.5 touches the top of the symmetric arch at t = 0.5.
    FBBezierIntersection top(&a, 0.5, &b, 0.5);
    EXPECT_FALSE(top.isAtEndPointOfCurve());
    EXPECT_TRUE(top.isTangent());
    EXPECT_NEAR(top.point.x, 5.0, 1e-12);
    // Cleared pending flags mean the sub-curves on both sides have been worked out by the queries
    // above.
    EXPECT_FALSE(top.curve1Pending);
    EXPECT_FALSE(top.curve2Pending);

    // The record takes its parameters as given: at 0.2 the arch is at y = 4.8 and the line at 7.5,
    // and the constructor does not object.
    FBBezierIntersection crossing(&a, 0.2, &b, 0.3);
    EXPECT_FALSE(crossing.isTangent());
    EXPECT_EQ(crossing.pointIndex1, -1);
}

TEST(FBIntersectionRecord, PointCurveCountsAsEnd)
{
    const point_d p(1, 1);
    FBBezierCurve dot(p, p, p, p);
    FBBezierCurve line(point_d(0, 0), point_d(2, 2));
    // On a curve that is a single point each parameter is the same place, so 0.5 counts as both
    // its start and its stop, while the middle of the line is no end.
    FBBezierIntersection i(&line, 0.5, &dot, 0.5);
    EXPECT_FALSE(i.isAtEndPointOfCurve1());
    EXPECT_TRUE(i.isAtStartOfCurve2());
    EXPECT_TRUE(i.isAtStopOfCurve2());
}

TEST(FBIntersectRangeRecord, SplitsMergesAndMiddle)
{
    FBBezierCurve a(point_d(0, 0), point_d(10, 0));
    FBBezierCurve b(point_d(5, 0), point_d(15, 0));
    // Both ranges describe x from 5 to 8: 0.5 to 0.8 of a, and 0 to 0.3 of b, which starts at 5.
    FBBezierIntersectRange r(&a, FBRangeMake(0.5, 0.8), &b, FBRangeMake(0.0, 0.3), false);
    EXPECT_FALSE(r.isAtStartOfCurve1());
    EXPECT_TRUE(r.isAtStartOfCurve2());
    r.computeCurve1();
    ASSERT_NE(r.curve1Before, nullptr);
    ASSERT_NE(r.curve1Middle, nullptr);
    ASSERT_NE(r.curve1After, nullptr);
    EXPECT_NEAR(r.curve1Middle->endPoint1().x, 5.0, 1e-12);
    EXPECT_NEAR(r.curve1Middle->endPoint2().x, 8.0, 1e-12);

    FBBezierIntersectRange other(&a, FBRangeMake(0.7, 1.0), &b, FBRangeMake(0.2, 0.5), false);
    // Merging widens each range to cover both: 0.5..0.8 with 0.7..1 gives 0.5..1. The sub-curves
    // made before fit the old range, so they are dropped and marked pending again. The other
    // record stays with its owner.
    r.merge(&other);
    EXPECT_TRUE(r.curve1Pending);
    EXPECT_EQ(r.curve1Middle, nullptr);
    EXPECT_EQ(r.range1.minimum, 0.5);
    EXPECT_EQ(r.range1.maximum, 1.0);
    EXPECT_EQ(r.range2.minimum, 0.0);
    EXPECT_EQ(r.range2.maximum, 0.5);
    EXPECT_TRUE(r.isAtStopOfCurve1());

    // The caller owns the result. It takes the middle of each range, (0.5 + 1) / 2 = 0.75 and (0 +
    // 0.5) / 2 = 0.25, both at x = 7.5.
    std::unique_ptr<FBBezierIntersection> mid(r.middleIntersection());
    EXPECT_EQ(mid->parameter1, 0.75);
    EXPECT_EQ(mid->parameter2, 0.25);
    r.computeCurve2(); // released by the destructor
}

} // namespace fb_intersection_search_test
