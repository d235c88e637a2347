/*
 * Checks cubic curve objects and the free functions working on their data records, using lines and
 * arches whose lengths, bounds and nearest points can be worked out by hand. Objects fill some
 * derived values at construction, while records built with FBBezierCurveDataMake start with the
 * length unset, so the tests on caching use raw records and depend on the order of the queries.
 * Curves returned through pointers belong to the caller and go straight into a unique_ptr.
 */
#include "kernel/geometry/fb_bezier_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace fb_bezier_curve_test {

using namespace krel;

// Each coordinate is compared by itself, so the tolerance is a box around the expected point and
// not a distance.
void expectPoint(point_d actual, point_d expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(FBBezierCurve, FreshRecord)
{
    FBBezierCurve c;
    const FBBezierCurveData& d = c.data();
    EXPECT_EQ(d.endPoint1, point_d(0, 0));
    EXPECT_EQ(d.spanIndex, -1);
    EXPECT_FALSE(d.isStraightLine);
    // A real length cannot be negative, so -1 marks one that has not been computed yet.
    EXPECT_EQ(d.length, -1.0);
    EXPECT_FALSE(d.bounds.isValid());
    EXPECT_TRUE(d.mayBePoint);
    EXPECT_FALSE(d.boundingRect.isValid());
    EXPECT_EQ(d.startPointIndex, 0xFFFFFFFFu);
    EXPECT_EQ(d.endPointIndex, 0xFFFFFFFFu);
}

TEST(FBBezierCurve, StraightSegmentHasChordThirds)
{
    FBBezierCurve c(point_d(0, 0), point_d(3, 6));
    EXPECT_TRUE(c.isStraightLine());
    // The controls are put at one and two thirds of the chord: (3, 6) / 3 = (1, 2), and twice that
    // is (2, 4).
    expectPoint(c.controlPoint1(), point_d(1, 2));
    expectPoint(c.controlPoint2(), point_d(2, 4));
    EXPECT_DOUBLE_EQ(c.data().length, std::sqrt(45.0));
    EXPECT_EQ(c.data().boundingRect, bounds_d(0, 0, 3, 6));
    // The straight constructor fills the length and the bounding rectangle but leaves the tight
    // bounds unset.
    EXPECT_FALSE(c.data().bounds.isValid());
    EXPECT_DOUBLE_EQ(c.length(), std::sqrt(45.0));
}

TEST(FBBezierCurve, FourPointsStraightOnlyWhenControlsSitOnEnds)
{
    const point_d p(1, 1);
    const point_d q(4, 5);
    FBBezierCurve straight(p, p, q, q);
    EXPECT_TRUE(straight.isStraightLine());
    // Controls sitting on the ends are replaced by chord thirds: the chord is (3, 4), so the first
    // is (1 + 1, 1 + 4/3) = (2, 7/3).
    expectPoint(straight.controlPoint1(), point_d(2, 7.0 / 3.0));
    // An offset of 1e-9 already makes the curve count as curved, and its control point is kept
    // exactly as given.
    FBBezierCurve curved(p, point_d(1 + 1e-9, 1), q, q);
    EXPECT_FALSE(curved.isStraightLine());
    EXPECT_EQ(curved.controlPoint1(), point_d(1 + 1e-9, 1));
    // Length and tight bounds are computed at construction.
    EXPECT_GT(curved.data().length, 0.0);
    EXPECT_EQ(curved.data().bounds, curved.data().boundingRect);
}

TEST(FBBezierCurve, LengthOfArcAndPartialLengthDoesNotCache)
{
    // A quarter circle approximation of radius 10.
    const double k = 0.5522847498 * 10;
    FBBezierCurveData d =
        FBBezierCurveDataMake(point_d(10, 0), point_d(10, k), point_d(k, 10), point_d(0, 10), false);
    // The partial length has to be asked for first: the whole length is stored in the record, and
    // the next check must still find -1 there.
    const double half = FBBezierCurveDataGetLengthAtParameter(d, 0.5);
    EXPECT_EQ(d.length, -1.0);
    const double whole = FBBezierCurveDataGetLength(d);
    // The true arc is 10 * pi / 2, about 15.708; the cubic only approximates a circle, hence the
    // wide tolerance.
    EXPECT_NEAR(whole, 10 * 3.14159265358979 / 2, 1e-2);
    // The curve is symmetric about its middle, so parameter 0.5 also halves the length.
    EXPECT_NEAR(half, whole / 2, 1e-2);
    EXPECT_EQ(d.length, whole);
}

TEST(FBBezierCurve, TightBoundsOfArch)
{
    FBBezierCurve c(point_d(0, 0), point_d(0, 10), point_d(10, 10), point_d(10, 0));
    const bounds_d b = c.bounds();
    EXPECT_NEAR(b.x1, 0, 1e-12);
    EXPECT_NEAR(b.x2, 10, 1e-12);
    EXPECT_NEAR(b.y1, 0, 1e-12);
    // Here y(t) = 30t(1 - t), which peaks at t = 0.5 with 7.5, well below the control points at
    // 10.
    EXPECT_NEAR(b.y2, 7.5, 1e-12);
    FBBezierCurveData raw = FBBezierCurveDataMake(point_d(0, 0), point_d(0, 10), point_d(10, 10), point_d(10, 0), false);
    // The bounding rectangle encloses the control points instead, so it reaches up to y = 10.
    EXPECT_EQ(FBBezierCurveDataBoundingRect(raw), bounds_d(0, 0, 10, 10));
}

TEST(FBBezierCurve, PointTestIsCachedBothWays)
{
    // The points differ by up to 9e-6 and still count as one point, so the test has a tolerance
    // and does not ask for equality.
    FBBezierCurveData d = FBBezierCurveDataMake(point_d(1, 1), point_d(1 + 9e-6, 1), point_d(1, 1 - 9e-6),
                                                point_d(1 + 5e-6, 1), false);
    EXPECT_TRUE(FBBezierCurveDataIsPoint(d));
    EXPECT_TRUE(FBBezierCurveDataIsPoint(d));
    FBBezierCurveData e = FBBezierCurveDataMake(point_d(0, 0), point_d(1, 0), point_d(2, 0), point_d(3, 0), false);
    EXPECT_FALSE(FBBezierCurveDataIsPoint(e));
    // A negative answer clears the flag, and later calls go by the flag alone.
    EXPECT_FALSE(e.mayBePoint);
    // Once known not to be a point, the answer stays without testing.
    e.endPoint2 = e.controlPoint1 = e.controlPoint2 = e.endPoint1;
    EXPECT_FALSE(FBBezierCurveDataIsPoint(e));
}

TEST(FBBezierCurve, SplitAtRangeZeroOne)
{
    FBBezierCurve c(point_d(0, 0), point_d(0, 10), point_d(10, 10), point_d(10, 0));
    // Starts as a non-null value so that the check below proves the call wrote null. It is not
    // handed to a unique_ptr, which would delete it.
    FBBezierCurve* left = reinterpret_cast<FBBezierCurve*>(1);
    FBBezierCurve* middle = nullptr;
    FBBezierCurve* right = nullptr;
    // Nothing lies before parameter 0, so left becomes null. The far side is treated differently:
    // right is still a curve, collapsed onto the end point.
    c.splitSubcurvesWithRange(FBRangeMake(0, 1), &left, &middle, &right);
    std::unique_ptr<FBBezierCurve> m(middle);
    std::unique_ptr<FBBezierCurve> r(right);
    EXPECT_EQ(left, nullptr);
    ASSERT_TRUE(m && r);
    expectPoint(m->endPoint1(), c.endPoint1());
    expectPoint(m->controlPoint1(), c.controlPoint1());
    expectPoint(m->endPoint2(), c.endPoint2());
    expectPoint(r->endPoint1(), c.endPoint2());
    expectPoint(r->endPoint2(), c.endPoint2());
}

TEST(FBBezierCurve, SubcurveAndPortionsKeepOnlyTheStraightFlag)
{
    FBBezierCurve line(point_d(0, 0), point_d(10, 0));
    std::unique_ptr<FBBezierCurve> sub(line.subcurveWithRange(FBRangeMake(0.25, 0.75)));
    expectPoint(sub->endPoint1(), point_d(2.5, 0));
    expectPoint(sub->endPoint2(), point_d(7.5, 0));
    EXPECT_TRUE(sub->isStraightLine());
    // The line knows its length of 10, but the part neither inherits nor computes one; only the
    // straight flag is carried over.
    EXPECT_EQ(sub->data().length, -1.0);
    EXPECT_FALSE(sub->data().boundingRect.isValid());

    FBBezierCurve* before = nullptr;
    FBBezierCurve* after = nullptr;
    // Evaluating the point also splits the curve there, and the caller owns both halves.
    const point_d p = line.pointAtParameter(0.3, &before, &after);
    std::unique_ptr<FBBezierCurve> b(before);
    std::unique_ptr<FBBezierCurve> a(after);
    expectPoint(p, point_d(3, 0));
    expectPoint(b->endPoint2(), p);
    expectPoint(a->endPoint1(), p);
    EXPECT_EQ(a->spanIndex(), -1);

    // At a = 1 the sub-curve is the zero-length end, whatever b is.
    std::unique_ptr<FBBezierCurve> end(line.subcurveWithRange(FBRangeMake(1, 0.2)));
    expectPoint(end->endPoint1(), point_d(10, 0));
    expectPoint(end->endPoint2(), point_d(10, 0));
}

TEST(FBBezierCurve, ReversedCloneAndReplace)
{
    FBBezierCurve c(point_d(0, 0), point_d(1, 2), point_d(3, 2), point_d(4, 0));
    // A value other than the default -1 shows which copies keep it: the clone does, the reversed
    // curve does not.
    c.setSpanIndex(7);
    std::unique_ptr<FBBezierCurve> rev(c.reversedCurve());
    EXPECT_EQ(rev->endPoint1(), c.endPoint2());
    EXPECT_EQ(rev->controlPoint1(), c.controlPoint2());
    EXPECT_EQ(rev->spanIndex(), -1);
    EXPECT_EQ(rev->data().length, -1.0);
    std::unique_ptr<FBBezierCurve> copy(c.clone());
    EXPECT_EQ(copy->spanIndex(), 7);
    EXPECT_EQ(copy->data().length, c.data().length);
    FBBezierCurve other;
    other.replaceWith(c);
    EXPECT_EQ(other.data().bounds, c.data().bounds);
    std::unique_ptr<FBBezierCurve> made(FBBezierCurve::bezierCurveWithBezierCurveData(c.data()));
    EXPECT_EQ(made->controlPoint2(), c.controlPoint2());
}

TEST(FBBezierCurve, ClosestLocation)
{
    FBBezierCurve line(point_d(0, 0), point_d(10, 0));
    // The foot of the perpendicular lies past the end, so the parameter stops at 1 and the
    // distance is taken from (10, 0).
    const FBCurveLocation beyond = line.closestLocationToPoint(point_d(15, 3));
    EXPECT_EQ(beyond.parameter, 1.0);
    EXPECT_DOUBLE_EQ(beyond.distance, std::hypot(5.0, 3.0));
    const FBCurveLocation above = line.closestLocationToPoint(point_d(4, 2));
    EXPECT_NEAR(above.parameter, 0.4, 1e-9);
    EXPECT_NEAR(above.distance, 2.0, 1e-9);

    FBBezierCurve arch(point_d(0, 0), point_d(0, 10), point_d(10, 10), point_d(10, 0));
    // The top of the arch is (5, 7.5), so the distance is 20 - 7.5 = 12.5.
    const FBCurveLocation top = arch.closestLocationToPoint(point_d(5, 20));
    EXPECT_NEAR(top.parameter, 0.5, 1e-9);
    EXPECT_NEAR(top.distance, 12.5, 1e-9);
    // One Newton step from nearby improves on the start.
    const double refined = arch.refineParameter(0.45, point_d(5, 20));
    EXPECT_LT(std::fabs(refined - 0.5), 0.05);
}

TEST(FBBezierCurve, OffsetsAndTangentsFromEnds)
{
    FBBezierCurve line(point_d(0, 0), point_d(10, 0));
    // Offsets are lengths along the curve, not parameters, and one beyond the length, such as 30
    // on a line of 10, stops at the far end.
    expectPoint(line.pointFromLeftOffset(3), point_d(3, 0));
    expectPoint(line.pointFromRightOffset(3), point_d(7, 0));
    expectPoint(line.pointFromLeftOffset(30), point_d(10, 0));
    // Tangents are not normalised. A straight line gives its whole chord, a curve the vector from
    // the end to its nearest control point; from the right both point back into the curve.
    expectPoint(line.tangentFromLeftOffset(0), point_d(10, 0));
    expectPoint(line.tangentFromRightOffset(0), point_d(-10, 0));

    FBBezierCurve arch(point_d(0, 0), point_d(0, 10), point_d(10, 10), point_d(10, 0));
    expectPoint(arch.tangentFromLeftOffset(0), point_d(0, 10));
    expectPoint(arch.tangentFromRightOffset(0), point_d(0, 10));

    // A first control point on the start: the direction one unit along.
    FBBezierCurve flatStart(point_d(0, 0), point_d(0, 0), point_d(10, 10), point_d(10, 0));
    const point_d t = flatStart.tangentFromLeftOffset(0);
    EXPECT_GT(t.x, 0.0);
    EXPECT_GT(t.y, 0.0);
}

TEST(FBBezierCurve, ZeroLengthCurveOffsetsStayAtEnds)
{
    const point_d p(3, 4);
    // With zero length an offset cannot be turned into a fraction of the curve, so the expected
    // answers are the point itself and a zero tangent, not NaN.
    FBBezierCurve dot(p, p, p, p);
    expectPoint(dot.pointFromLeftOffset(1), p);
    expectPoint(dot.pointFromRightOffset(1), p);
    expectPoint(dot.tangentFromLeftOffset(0), point_d(0, 0));
    expectPoint(dot.tangentFromRightOffset(2), point_d(0, 0));
    FBBezierCurve straightDot(p, p);
    expectPoint(straightDot.tangentFromLeftOffset(0.5), point_d(0, 0));
    expectPoint(straightDot.pointFromRightOffset(0.5), p);
}

} // namespace fb_bezier_curve_test
