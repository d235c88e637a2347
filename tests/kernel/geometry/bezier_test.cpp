/*
 * Checks evaluation, derivatives, bounds, splitting, intersection and offsetting of Bezier curves,
 * mostly on one symmetrical cubic whose values can be worked out by hand. Splits and intersections
 * are verified through compute(), so its own test is the one to look at first when several fail.
 * Curves carry derived data besides their points: derivative lists exist from construction and
 * must be renewed by scale(), while the bounds start out invalid and are filled in by bbox(), even
 * on a const curve.
 */
#include "kernel/geometry/bezier.h"

#include <gtest/gtest.h>

#include <cmath>

namespace bezier_test {

using krel::bounds_d;
using krel::line_d;
using krel::point_d;
using krel::arcwise::Bezier;
using krel::arcwise::SplitResult;

void expectPoint(point_d actual, point_d expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Symmetrical about x = 5, with y(t) = 30 * t * (1 - t), so the top is at t = 0.5 and y = 7.5,
// well below the control points at 10.
Bezier arch() { return Bezier({point_d(0, 0), point_d(0, 10), point_d(10, 10), point_d(10, 0)}); }

TEST(Bezier, ConstructionAndDerivativeLists)
{
    const Bezier c = arch();
    EXPECT_EQ(c.order, 3u);
    ASSERT_EQ(c.dpoints.size(), 3u);
    EXPECT_EQ(c.dpoints[0].size(), 3u);
    EXPECT_EQ(c.dpoints[1].size(), 2u);
    EXPECT_EQ(c.dpoints[2].size(), 1u);
    // The first derivative's control points are the polygon's legs times the order: 3 * ((0, 10) -
    // (0, 0)) = (0, 30).
    expectPoint(c.dpoints[0][0], point_d(0, 30));
    EXPECT_FALSE(c.bounds.isValid());
    EXPECT_EQ(c.t1, 0.0);
    EXPECT_EQ(c.t2, 1.0);
    const Bezier line({point_d(0, 0), point_d(2, 0)});
    EXPECT_EQ(line.order, 1u);
    EXPECT_EQ(line.dpoints.size(), 1u);
}

TEST(Bezier, ComputeClampsOnlyBelow)
{
    const Bezier c = arch();
    // Parameters below 0 give exactly the start point.
    EXPECT_EQ(c.compute(-0.5), point_d(0, 0));
    expectPoint(c.compute(0.5), point_d(5, 7.5));
    // Beyond 1 the polynomial extrapolates.
    const double t = 1.5;
    const double mt = 1 - t;
    // With t = 1.5 and mt = -0.5 the expected point is (0, -22.5), far outside the curve.
    const double y = 3 * t * mt * mt * 10 + 3 * t * t * mt * 10;
    expectPoint(c.compute(t), point_d(3 * t * t * mt * 10 + t * t * t * 10, y));
    const Bezier quad({point_d(0, 0), point_d(1, 2), point_d(2, 0)});
    expectPoint(quad.compute(0.5), point_d(1, 1));
}

TEST(Bezier, NormalOffsetAndDerivative)
{
    const Bezier c = arch();
    expectPoint(c.derivative(0), point_d(0, 30));
    // The normal is the unit tangent turned a quarter left: (0, 30) becomes (-1, 0).
    expectPoint(c.normal(0), point_d(-1, 0));
    const krel::arcwise::OffsetPoint o = c.offset(0.5, 2);
    expectPoint(o.point, point_d(5, 7.5));
    expectPoint(o.normal, point_d(0, 1));
    // At the top the normal points straight up, so a distance of 2 takes 7.5 to 9.5.
    expectPoint(o.offset, point_d(5, 9.5));
}

TEST(Bezier, ExtremaAndTightBounds)
{
    const Bezier c = arch();
    const krel::arcwise::Extrema e = c.extrema();
    ASSERT_FALSE(e.y.empty());
    EXPECT_NEAR(e.y.front(), 0.5, 1e-12);
    // Strictly rising values mean the combined list is sorted and free of duplicates.
    for (size_t i = 1; i < e.values.size(); ++i)
        EXPECT_LT(e.values[i - 1], e.values[i]);
    const bounds_d b = c.bbox();
    // The box is tight around the curve itself, not around its control points, which reach y = 10.
    EXPECT_NEAR(b.y2, 7.5, 1e-12);
    EXPECT_EQ(c.bounds, b);
    const Bezier other({point_d(20, 0), point_d(20, 1), point_d(21, 1), point_d(21, 0)});
    EXPECT_FALSE(c.overlaps(other));
    // This curve begins at x = 10, where the arch's box ends; a shared edge already counts as
    // overlap.
    const Bezier touching({point_d(10, 0), point_d(11, 1), point_d(12, 1), point_d(13, 0)});
    EXPECT_TRUE(c.overlaps(touching));
}

TEST(Bezier, HullAndSplitAtOneParameter)
{
    const Bezier c = arch();
    // The hull lists the points of every blending round: 4 + 3 + 2 + 1 for a cubic and 3 + 2 + 1
    // for a quadratic.
    EXPECT_EQ(c.hull(0.3).size(), 10u);
    const Bezier quad({point_d(0, 0), point_d(1, 2), point_d(2, 0)});
    EXPECT_EQ(quad.hull(0.3).size(), 6u);

    // A second parameter of -1 asks for a cut at one place, which fills both halves and the hull
    // points.
    const SplitResult s = c.split(0.3, -1);
    ASSERT_EQ(s.left.points.size(), 4u);
    ASSERT_EQ(s.right.points.size(), 4u);
    EXPECT_EQ(s.span.size(), 10u);
    expectPoint(s.left.points[3], c.compute(0.3));
    expectPoint(s.right.points[0], c.compute(0.3));
    // The halves remember which range of the parent's parameter they cover.
    EXPECT_EQ(s.left.t1, 0.0);
    EXPECT_NEAR(s.left.t2, 0.3, 1e-15);
    EXPECT_NEAR(s.right.t1, 0.3, 1e-15);
    EXPECT_EQ(s.right.t2, 1.0);
}

TEST(Bezier, SplitWithTwoParametersReturnsOnlyLeft)
{
    const Bezier c = arch();
    // With two parameters the part between them comes back in left, and the other members stay
    // empty.
    const SplitResult a = c.split(0, 0.5);
    expectPoint(a.left.points[3], c.compute(0.5));
    EXPECT_TRUE(a.right.points.empty());
    EXPECT_TRUE(a.span.empty());
    const SplitResult b = c.split(0.5, 1);
    expectPoint(b.left.points[0], c.compute(0.5));
    expectPoint(b.left.points[3], c.points[3]);
    const SplitResult m = c.split(0.25, 0.75);
    expectPoint(m.left.points[0], c.compute(0.25), 1e-9);
    expectPoint(m.left.points[3], c.compute(0.75), 1e-9);
    EXPECT_TRUE(m.right.points.empty());
    const Bezier line({point_d(0, 0), point_d(1, 0)});
    // A curve of order 1 is not split at all, so even left has no points.
    EXPECT_TRUE(line.split(0.5).left.points.empty());
}

TEST(Bezier, LineIntersections)
{
    const Bezier c = arch();
    const auto hits = c.lineIntersects(line_d(point_d(-1, 5), point_d(11, 5)));
    // Solving 30 * t * (1 - t) = 5 puts the hits near t = 0.211 and t = 0.789.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_LT(hits[0].first, hits[1].first);
    for (const auto& h : hits) {
        EXPECT_NEAR(c.compute(h.first).y, 5.0, 1e-9);
        // The second value is the fraction along the line, which runs 12 units from x = -1.
        EXPECT_NEAR(-1 + 12 * h.second, c.compute(h.first).x, 1e-9);
    }
    // All control points on the line: no intersections.
    const Bezier flat({point_d(0, 0), point_d(1, 0), point_d(2, 0), point_d(3, 0)});
    EXPECT_TRUE(flat.lineIntersects(line_d(point_d(-1, 0), point_d(5, 0))).empty());
    const Bezier quad({point_d(0, 0), point_d(1, 2), point_d(2, 0)});
    EXPECT_TRUE(quad.lineIntersects(line_d(point_d(0, 0.5), point_d(2, 0.5))).empty());
    // A line that stops short of the curve.
    EXPECT_TRUE(c.lineIntersects(line_d(point_d(3, 5), point_d(4, 5))).empty());
}

TEST(Bezier, CurveIntersections)
{
    const Bezier a = arch();
    // The arch turned upside down and raised by 8. Both curves have the same x(t), so they cross
    // where 30 * t * (1 - t) = 4, near t = 0.158 and t = 0.842.
    const Bezier b({point_d(0, 8), point_d(0, -2), point_d(10, -2), point_d(10, 8)});
    const auto hits = a.intersects(b);
    // Only a lower bound is set, so further entries besides the two crossings are accepted.
    ASSERT_GE(hits.size(), 2u);
    for (const auto& h : hits) {
        // Floored to five decimals.
        EXPECT_EQ(std::floor(h.first * 100000) / 100000, h.first);
        // The first value of a hit belongs to the curve the method is called on, the second to its
        // argument.
        const point_d p = a.compute(h.first);
        const point_d q = b.compute(h.second);
        EXPECT_NEAR(p.x, q.x, 0.5);
        EXPECT_NEAR(p.y, q.y, 0.5);
    }
    // Straight against straight gives nothing; mixed pairs use the line.
    const Bezier l1({point_d(0, 0), point_d(1, 1)});
    const Bezier l2({point_d(0, 1), point_d(1, 0)});
    EXPECT_TRUE(l1.intersects(l2).empty());
    const Bezier across({point_d(-1, 5), point_d(11, 5)});
    EXPECT_EQ(across.intersects(a).size(), 2u);
    EXPECT_EQ(a.intersects(across).size(), 2u);
}

TEST(Bezier, CoincidentCurvesIntersectionIsBounded)
{
    const Bezier big({point_d(0, 0), point_d(0, 1e6), point_d(1e6, 1e6), point_d(1e6, 0)});
    // A curve meets itself everywhere, so the point here is that the search ends and still reports
    // something.
    const auto hits = big.intersects(big);
    EXPECT_FALSE(hits.empty());
    // For infinite and NaN coordinates the calls only have to return; what they report is not
    // checked.
    const Bezier inf({point_d(0, 0), point_d(0, INFINITY), point_d(10, 10), point_d(10, 0)});
    (void)inf.intersects(arch());
    const Bezier nan({point_d(NAN, NAN), point_d(NAN, 1), point_d(10, NAN), point_d(NAN, 0)});
    (void)nan.intersects(arch());
}

TEST(Bezier, ScaleOffsetsTheCurve)
{
    Bezier c = arch();
    c.scale(1.0);
    // End points move along their normals; the derivative lists follow.
    expectPoint(c.points[0], point_d(-1, 0));
    // The tangent at the end points down, so its left normal is (1, 0) and x goes from 10 to 11.
    expectPoint(c.points[3], point_d(11, 0));
    // Checked against the moved points, which shows that the lists were rebuilt after the move.
    expectPoint(c.dpoints[0][0], point_d(3 * (c.points[1].x - c.points[0].x), 3 * (c.points[1].y - c.points[0].y)));

    // Parallel end normals leave no scaling origin: a straight cubic moves
    // as the line it is, the inner controls with their ends.
    Bezier s({point_d(0, 0), point_d(1, 1), point_d(2, 1), point_d(3, 0)});
    Bezier parallel({point_d(0, 0), point_d(1, 0), point_d(2, 0), point_d(3, 0)});
    parallel.scale(1.0);
    // The line runs along +x, so each point moves by its normal (0, 1).
    expectPoint(parallel.points[0], point_d(0, 1));
    expectPoint(parallel.points[1], point_d(1, 1));
    expectPoint(parallel.points[2], point_d(2, 1));
    expectPoint(parallel.points[3], point_d(3, 1));
    s.scale(0.5);
    EXPECT_EQ(s.points.size(), 4u);
}

} // namespace bezier_test
