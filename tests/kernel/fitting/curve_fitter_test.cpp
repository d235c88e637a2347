/*
 * Checks that fitting turns a list of points into a chain of cubic Bezier pieces in which
 * neighbours share their joint. The input acts as the control polygon of a clamped uniform cubic
 * B-spline, so the curve meets the first and last point but generally only passes near the others.
 * From four points on, n points give n - 3 pieces and 3 * (n - 3) + 1 output points; shorter lists
 * come back as they are.
 */
#include "kernel/fitting/curve_fitter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace krel {
namespace curve_fitter_test {
using Points = std::vector<point_d>;

// Weighs the control points with the cubic Bernstein polynomials, giving a at t = 0 and d at t =
// 1.
point_d cubicPoint(const point_d& a, const point_d& b, const point_d& c, const point_d& d, double t)
{
    const double s = 1 - t;
    return a * (s * s * s) + b * (3 * s * s * t) + c * (3 * s * t * t) + d * (t * t * t);
}

TEST(CurveFitterTest, FewerThanFourPointsComeBackUnchanged)
{
    const CurveFitter f;
    EXPECT_TRUE(f.fit({}).empty());
    for (const Points& pts : {Points {{1, 2}}, Points {{1, 2}, {3, 4}}, Points {{1, 2}, {3, 4}, {-5, 6}}})
        EXPECT_EQ(f.fit(pts), pts);
}

TEST(CurveFitterTest, FourPointsAreTheirOwnBezier)
{
    const Points pts {{0, 0}, {1, 3}, {4, 3}, {5, -1}};
    EXPECT_EQ(CurveFitter().fit(pts), pts);
}

TEST(CurveFitterTest, FivePointsGiveTwoPiecesJoinedAtTheKnot)
{
    const Points pts {{0, 0}, {2, 4}, {5, 5}, {8, 1}, {10, 3}};
    const Points out = CurveFitter().fit(pts);
    // Two pieces of four points share one, hence 7, with the joint at index 3.
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out.front(), pts.front());
    EXPECT_EQ(out.back(), pts.back());
    // With knots 3,3,3,3,4,5,5,5,5 the curve at knot 4 weighs the middle
    // three control points 1/4, 1/2, 1/4.
    const point_d joint = pts[1] * 0.25 + pts[2] * 0.5 + pts[3] * 0.25;
    // The joint works out at (5, 3.75), below the input point (5, 5).
    EXPECT_NEAR(out[3].x, joint.x, 1e-12);
    EXPECT_NEAR(out[3].y, joint.y, 1e-12);
    // The end tangents follow the first and last legs of the polygon.
    EXPECT_NEAR((out[1] - out[0]).x * (pts[1] - pts[0]).y - (out[1] - out[0]).y * (pts[1] - pts[0]).x, 0, 1e-12);
    // A zero cross product means the two legs are parallel; their lengths are left open.
    EXPECT_NEAR((out[6] - out[5]).x * (pts[4] - pts[3]).y - (out[6] - out[5]).y * (pts[4] - pts[3]).x, 0, 1e-12);
}

TEST(CurveFitterTest, ManyPointsGiveSmoothChainedPieces)
{
    Points pts;
    for (int i = 0; i < 40; ++i)
        pts.emplace_back(i * 3.0 + std::sin(i), std::cos(i * 0.4) * 20.0);
    const Points out = CurveFitter().fit(pts);
    // Forty points give 37 pieces and 112 output points.
    ASSERT_EQ(out.size(), 3 * (pts.size() - 3) + 1);
    EXPECT_EQ(out.front(), pts.front());
    EXPECT_EQ(out.back(), pts.back());
    // Joints sit at every third index; the bound leaves out the curve's end, which has no
    // following piece.
    for (std::size_t j = 3; j + 3 < out.size(); j += 3) {
        // C1 and C2 at every joint (all intervals have length one).
        const point_d d1a = out[j] - out[j - 1], d1b = out[j + 1] - out[j];
        EXPECT_NEAR(d1a.x, d1b.x, 1e-9);
        EXPECT_NEAR(d1a.y, d1b.y, 1e-9);
        const point_d d2a = out[j - 2] - out[j - 1] * 2.0 + out[j];
        const point_d d2b = out[j] - out[j + 1] * 2.0 + out[j + 2];
        EXPECT_NEAR(d2a.x, d2b.x, 1e-9);
        EXPECT_NEAR(d2a.y, d2b.y, 1e-9);
        // Interior joints of a uniform cubic B-spline: (P[k-1] + 4 P[k] + P[k+1]) / 6.
        const std::size_t k = j / 3 + 1;
        const point_d expected = (pts[k - 1] + pts[k] * 4.0 + pts[k + 1]) / 6.0;
        // The first and last joints (k = 2 and k = 37) are left out because the clamped knots
        // change their weights, to 1/4, 7/12 and 1/6 at the first.
        if (k >= 3 && k + 3 < pts.size()) {
            EXPECT_NEAR(out[j].x, expected.x, 1e-9);
            EXPECT_NEAR(out[j].y, expected.y, 1e-9);
        }
    }
}

TEST(CurveFitterTest, CollinearEvenlySpacedPointsStayOnTheLine)
{
    Points pts;
    for (int i = 0; i < 12; ++i)
        pts.emplace_back(2.0 + i * 1.5, -1.0 + i * 0.75);
    const Points out = CurveFitter().fit(pts);
    ASSERT_EQ(out.size(), 28u);
    for (std::size_t j = 0; j + 3 < out.size(); j += 3)
        for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            const point_d p = cubicPoint(out[j], out[j + 1], out[j + 2], out[j + 3], t);
            // The input rises 0.75 for every 1.5 in x, hence the slope 0.5.
            EXPECT_NEAR(p.y, -1.0 + (p.x - 2.0) * 0.5, 1e-9);
        }
}

TEST(CurveFitterTest, NonFinitePointsDoNotCrash)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Points pts {{0, 0}, {nan, 1}, {2, std::numeric_limits<double>::infinity()}, {3, 3}, {4, 4}, {5, 5}};
    // Six points still give 3 * 3 + 1 = 10 values; only the count is checked, as the coordinates
    // may be non-finite.
    EXPECT_EQ(CurveFitter().fit(pts).size(), 10u);
}

} // namespace curve_fitter_test

} // namespace krel
