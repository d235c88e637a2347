#include "kernel/fitting/line_simplifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace krel {
namespace line_simplifier_test {
using Points = std::vector<point_d>;

Points indices(const Points& all, std::initializer_list<std::size_t> keep)
{
    Points out;
    for (std::size_t i : keep)
        out.push_back(all[i]);
    return out;
}

Points zigzag(std::size_t n, double amplitude)
{
    Points pts;
    for (std::size_t i = 0; i < n; ++i)
        pts.emplace_back(double(i), (i % 2) ? amplitude : -amplitude);
    return pts;
}

Points collinear(std::size_t n)
{
    Points pts;
    for (std::size_t i = 0; i < n; ++i)
        pts.emplace_back(double(i), 0.5 * double(i));
    return pts;
}

struct Algorithm {
    std::string name;
    // Runs the algorithm with the given tolerance and generous other knobs.
    std::function<Points(const Points&, double)> run;
};

std::vector<Algorithm> toleranceAlgorithms()
{
    const LineSimplifier s;
    return {
        {"reumannWitkam", [s](const Points& p, double t) { return s.reumannWitkam(p, t); }},
        {"radialDistance", [s](const Points& p, double t) { return s.radialDistance(p, t); }},
        {"perpendicularDistance", [s](const Points& p, double t) { return s.perpendicularDistance(p, t, 4); }},
        {"opheim", [s](const Points& p, double t) { return s.opheim(p, t, 100.0 * t); }},
        {"lang", [s](const Points& p, double t) { return s.lang(p, t, 5); }},
        {"douglasPeuker", [s](const Points& p, double t) { return s.douglasPeuker(p, t); }},
    };
}

class ToleranceAlgorithmTest : public ::testing::TestWithParam<std::size_t>
{
protected:
    Algorithm algorithm() const { return toleranceAlgorithms()[GetParam()]; }
};

TEST_P(ToleranceAlgorithmTest, TrivialInputComesBackUnchanged)
{
    const Algorithm a = algorithm();
    const Points two {{0, 0}, {5, 3}};
    EXPECT_EQ(a.run(two, 10.0), two) << a.name;
    EXPECT_EQ(a.run(Points {}, 10.0), Points {}) << a.name;
    EXPECT_EQ(a.run(Points(1, point_d(1, 1)), 10.0), Points(1, point_d(1, 1))) << a.name;
    const Points dense = collinear(20);
    EXPECT_EQ(a.run(dense, 0.0), dense) << a.name;
    // A tolerance whose square underflows to zero is as good as zero.
    EXPECT_EQ(a.run(dense, 1e-200), dense) << a.name;
}

TEST_P(ToleranceAlgorithmTest, KeepsEndsAndAnOrderedSubset)
{
    const Algorithm a = algorithm();
    Points pts;
    for (int i = 0; i < 200; ++i)
        pts.emplace_back(i * 0.5, std::sin(i * 0.1) * 10.0 + ((i * 7919) % 13) * 0.05);
    for (double tol : {0.01, 0.3, 2.0, 50.0}) {
        const Points out = a.run(pts, tol);
        ASSERT_GE(out.size(), 2u) << a.name;
        EXPECT_EQ(out.front(), pts.front()) << a.name;
        EXPECT_EQ(out.back(), pts.back()) << a.name;
        // Every kept point is an input point, in input order, none twice.
        std::size_t j = 0;
        for (const point_d& p : out) {
            while (j < pts.size() && pts[j] != p)
                ++j;
            ASSERT_LT(j, pts.size()) << a.name << " tolerance " << tol;
            ++j;
        }
    }
}

TEST_P(ToleranceAlgorithmTest, StraightRunShrinksAndWildZigzagSurvives)
{
    const Algorithm a = algorithm();
    const Points line = collinear(30);
    EXPECT_LT(a.run(line, 2.5).size(), line.size()) << a.name;
    const Points zz = zigzag(30, 100.0);
    EXPECT_EQ(a.run(zz, 1.0), zz) << a.name;
}

TEST_P(ToleranceAlgorithmTest, NonFiniteInputDoesNotCrash)
{
    const Algorithm a = algorithm();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Points pts {{0, 0}, {nan, 1}, {2, inf}, {3, 3}, {-inf, nan}, {5, 5}};
    const Points out = a.run(pts, 1.0);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.front(), pts.front());
    EXPECT_EQ(out.back(), pts.back());
    EXPECT_GE(a.run(collinear(10), nan).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(All, ToleranceAlgorithmTest, ::testing::Range<std::size_t>(0, 6),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return toleranceAlgorithms()[info.param].name;
                         });

TEST(LineSimplifierTest, NthPointKeepsMultiplesAndTheLastOnce)
{
    const LineSimplifier s;
    const Points seven = collinear(7);
    EXPECT_EQ(s.nthPoint(seven, 3), indices(seven, {0, 3, 6}));
    const Points eight = collinear(8);
    EXPECT_EQ(s.nthPoint(eight, 3), indices(eight, {0, 3, 6, 7}));
    EXPECT_EQ(s.nthPoint(eight, 1), eight);
    EXPECT_EQ(s.nthPoint(eight, 0), eight);
    EXPECT_EQ(s.nthPoint(eight, 100), indices(eight, {0, 7}));
    const Points two = collinear(2);
    EXPECT_EQ(s.nthPoint(two, 3), two);
}

TEST(LineSimplifierTest, RadialDistanceAlwaysKeepsTheLastPoint)
{
    const LineSimplifier s;
    const Points pts {{0, 0}, {0.5, 0}, {3, 0}, {3.2, 0}, {3.4, 0}};
    // (3.2, 0) is within 1 of the kept (3, 0); the last point is too but stays.
    EXPECT_EQ(s.radialDistance(pts, 1.0), indices(pts, {0, 2, 4}));
    // Exactly at the tolerance counts as far enough.
    const Points exact {{0, 0}, {1, 0}, {1.5, 0}, {2, 0}};
    EXPECT_EQ(s.radialDistance(exact, 1.0), indices(exact, {0, 1, 3}));
}

TEST(LineSimplifierTest, ReumannWitkamKeepsTheCornerBeforeTheBend)
{
    const LineSimplifier s;
    const Points pts {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}};
    EXPECT_EQ(s.reumannWitkam(pts, 0.5), indices(pts, {0, 3, 6}));
}

TEST(LineSimplifierTest, ProjectionFractionIsSinglePrecision)
{
    const LineSimplifier s;
    // (1, 0) lies on the line through (0, 0) and (3, 0); with the fraction
    // 1/3 rounded to float it is about 3e-8 away, more than the 1e-8
    // tolerance, so the point before it is kept. Exact arithmetic would drop it.
    const Points pts {{0, 0}, {3, 0}, {1, 0}, {4, 0}};
    EXPECT_EQ(s.reumannWitkam(pts, 1e-8), indices(pts, {0, 1, 3}));
}

TEST(LineSimplifierTest, PerpendicularDistanceDropsEveryOtherPointPerPass)
{
    const LineSimplifier s;
    const Points line = collinear(9);
    // One pass: 1 is dropped (2 kept), 3 dropped (4 kept), ...
    EXPECT_EQ(s.perpendicularDistance(line, 0.1, 1), indices(line, {0, 2, 4, 6, 8}));
    EXPECT_EQ(s.perpendicularDistance(line, 0.1, 2), indices(line, {0, 4, 8}));
    EXPECT_EQ(s.perpendicularDistance(line, 0.1, 50), indices(line, {0, 8}));
    // Ten points: the loop ends on a candidate, which is kept.
    const Points ten = collinear(10);
    EXPECT_EQ(s.perpendicularDistance(ten, 0.1, 1), indices(ten, {0, 2, 4, 6, 8, 9}));
    EXPECT_EQ(s.perpendicularDistance(line, 0.1, 0), line);
    // A pass that removes nothing ends the repetitions.
    const Points zz = zigzag(9, 10.0);
    EXPECT_EQ(s.perpendicularDistance(zz, 1.0, 5), zz);
}

TEST(LineSimplifierTest, OpheimFollowsTheRayUpToTheMaximumDistance)
{
    const LineSimplifier s;
    const Points pts {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    EXPECT_EQ(s.opheim(pts, 0.5, 10.0), indices(pts, {0, 4}));
    EXPECT_EQ(s.opheim(pts, 0.5, 2.5), indices(pts, {0, 2, 4}));
    EXPECT_EQ(s.opheim(pts, 0.5, 0.0), pts);
    // Leaving the ray sideways keeps the point where it turned.
    const Points bend {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {2, 4}};
    EXPECT_EQ(s.opheim(bend, 0.5, 100.0), indices(bend, {0, 2, 4}));
}

TEST(LineSimplifierTest, LangStepsAtMostLookAheadPoints)
{
    const LineSimplifier s;
    const Points line = collinear(7);
    EXPECT_EQ(s.lang(line, 0.1, 2), indices(line, {0, 2, 4, 6}));
    EXPECT_EQ(s.lang(line, 0.1, 3), indices(line, {0, 3, 6}));
    EXPECT_EQ(s.lang(line, 0.1, 100), indices(line, {0, 6}));
    EXPECT_EQ(s.lang(line, 0.1, 1), line);
    // A bump backs the search end off until the chord fits.
    const Points bump {{0, 0}, {1, 0}, {2, 0}, {3, 5}, {4, 0}};
    EXPECT_EQ(s.lang(bump, 0.5, 4), indices(bump, {0, 2, 3, 4}));
}

TEST(LineSimplifierTest, DouglasPeukerSplitsOnlyBeyondTheTolerance)
{
    const LineSimplifier s;
    const Points line = collinear(12);
    EXPECT_EQ(s.douglasPeuker(line, 0.01), indices(line, {0, 11}));
    // The apex is exactly at the tolerance: no split. Slightly beyond: split.
    const Points atTolerance {{0, 0}, {5, 1}, {10, 0}};
    EXPECT_EQ(s.douglasPeuker(atTolerance, 1.0), indices(atTolerance, {0, 2}));
    const Points beyond {{0, 0}, {5, 1.001}, {10, 0}};
    EXPECT_EQ(s.douglasPeuker(beyond, 1.0), beyond);
    // An L shape keeps its corner; a small wiggle on the legs goes.
    const Points ell {{0, 0}, {2, 0.1}, {4, 0}, {6, -0.1}, {8, 0}, {8, 2}, {8.1, 4}, {8, 6}};
    EXPECT_EQ(s.douglasPeuker(ell, 0.5), indices(ell, {0, 4, 7}));
}

TEST(LineSimplifierTest, DouglasPeukerThinsRadiallyFirst)
{
    const LineSimplifier s;
    // The spike at index 2 is 3 from the chord but lies within the radial
    // tolerance of point 1, so the radial pass removes it before splitting.
    const Points pts {{0, 0}, {5, 1.5}, {5.5, 3}, {10, 0}};
    EXPECT_EQ(s.douglasPeuker(pts, 2.0), indices(pts, {0, 3}));
}

TEST(LineSimplifierTest, DouglasPeukerTiesGoToTheLaterPoint)
{
    const LineSimplifier s;
    // Points 1 and 2 are equally far from the chord; the later one is split
    // on first, then point 1 is still farther than the tolerance from 0-2.
    const Points pts {{0, 0}, {2, 3}, {8, 3}, {10, 0}};
    EXPECT_EQ(s.douglasPeuker(pts, 1.0), pts);
    const Points flat {{0, 0}, {2, 3}, {8, 3}, {10, 0}};
    // With a tolerance between the two distances only the later point stays.
    // Point 1 is about 2.1 from the chord 0-2.
    EXPECT_EQ(s.douglasPeuker(flat, 2.5), indices(flat, {0, 2, 3}));
}

} // namespace line_simplifier_test

} // namespace krel
