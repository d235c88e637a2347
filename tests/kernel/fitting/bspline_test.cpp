/*
 * Checks B-spline evaluation, knot insertion and conversion to Bezier pieces by comparing each
 * with a second way of computing the same curve. The parameterized tests run over clamped and
 * unclamped splines of degree 1 to 4: evaluation is held against a direct basis function sum, and
 * the other operations are then held against evaluation. A failure in the evaluation test
 * therefore makes the other results unreliable. The remaining tests cover joint smoothness and the
 * refusal of invalid input.
 */
#include "kernel/fitting/bspline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace krel {
namespace bspline_test {
// Cox-de Boor basis functions, written independently of the kit so the
// tests compare two different evaluations of the same curve.
double basis(const BSpline::Knots& t, int i, int p, double u, double domainEnd)
{
    // Intervals are half-open, so a parameter that equals a knot belongs to the interval starting
    // there and is not counted twice.
    if (p == 0) {
        if (t[i] <= u && u < t[i + 1])
            return 1.0;
        // A clamped domain's end belongs to the last non-empty interval.
        const bool clampedEnd = u == domainEnd && u == t[t.size() - 1];
        // Without this case every basis function would be zero at a clamped end. With knots
        // 0,0,0,0,1,1,1,1 and u = 1, only i = 3 qualifies, since its interval runs from 0 to 1.
        return (clampedEnd && t[i] < u && t[i + 1] == u) ? 1.0 : 0.0;
    }
    double value = 0.0;
    const double d1 = t[i + p] - t[i];
    const double d2 = t[i + p + 1] - t[i + 1];
    // Repeated knots can make this width zero; the term then counts as zero instead of dividing by
    // it.
    if (d1 > 0)
        value += (u - t[i]) / d1 * basis(t, i, p - 1, u, domainEnd);
    if (d2 > 0)
        value += (t[i + p + 1] - u) / d2 * basis(t, i + 1, p - 1, u, domainEnd);
    return value;
}

// Sums over all control points without looking up the knot interval, relying on the basis
// functions being zero where a point has no influence.
Eigen::RowVector2d coxDeBoor(const BSpline& s, double u)
{
    Eigen::RowVector2d sum(0, 0);
    for (Eigen::Index i = 0; i < s.controlPoints().rows(); ++i)
        sum += basis(s.knots(), int(i), s.degree(), u, s.domainEnd()) * s.controlPoints().row(i);
    return sum;
}

// De Casteljau's scheme: each round blends neighbouring rows and leaves one row fewer in use,
// until row 0 is the point. Going upwards in place works because row i + 1 is still unblended when
// row i reads it.
Eigen::RowVector2d bezierPoint(const BSpline::ControlPoints& piece, double t)
{
    BSpline::ControlPoints d = piece;
    for (Eigen::Index r = 1; r < d.rows(); ++r)
        for (Eigen::Index i = 0; i + r < d.rows(); ++i)
            d.row(i) = (1 - t) * d.row(i) + t * d.row(i + 1);
    return d.row(0);
}

// The sine and cosine terms make the polygon uneven but repeatable, so mixed-up control points
// would change the curve.
BSpline::ControlPoints wavyPolygon(int n)
{
    BSpline::ControlPoints c(n, 2);
    for (int i = 0; i < n; ++i) {
        c(i, 0) = i * 1.5 + std::sin(i * 0.7);
        c(i, 1) = std::cos(i * 1.3) * 4.0;
    }
    return c;
}

void expectNear(const Eigen::RowVector2d& a, const Eigen::RowVector2d& b, double tol = 1e-9)
{
    EXPECT_NEAR(a[0], b[0], tol);
    EXPECT_NEAR(a[1], b[1], tol);
}

// Explicit knots must number count + degree + 1, for example 7 + 3 + 1 = 11.
struct SplineCase {
    int degree;
    int count;
    std::vector<double> knots; // empty: clamped uniform
};

class BSplineCaseTest : public ::testing::TestWithParam<SplineCase>
{
protected:
    BSpline make() const
    {
        const SplineCase& c = GetParam();
        if (c.knots.empty())
            return BSpline::clampedUniform(c.degree, wavyPolygon(c.count));
        const BSpline::Knots k = Eigen::Map<const Eigen::VectorXd>(c.knots.data(), Eigen::Index(c.knots.size()));
        return BSpline(c.degree, wavyPolygon(c.count), k);
    }
};

TEST_P(BSplineCaseTest, EvaluationMatchesTheBasisFunctions)
{
    const BSpline s = make();
    ASSERT_TRUE(s.isValid());
    // The 41 samples include both domain ends, where choosing the knot interval is most delicate.
    for (int i = 0; i <= 40; ++i) {
        const double u = s.domainStart() + (s.domainEnd() - s.domainStart()) * i / 40.0;
        expectNear(s.evaluate(u), coxDeBoor(s, u));
    }
}

TEST_P(BSplineCaseTest, KnotInsertionKeepsTheCurve)
{
    BSpline s = make();
    // insertKnot changes the spline in place, so an untouched copy serves as the reference.
    const BSpline original = s;
    const double a = s.domainStart(), b = s.domainEnd();
    // The repeated 0.3 raises the multiplicity of an interior knot, and 0.0 and 1.0 insert at the
    // very ends of the domain.
    for (double f : {0.3, 0.3, 0.5, 0.77, 0.0, 1.0}) {
        const Eigen::Index before = s.controlPoints().rows();
        ASSERT_TRUE(s.insertKnot(a + (b - a) * f));
        EXPECT_EQ(s.controlPoints().rows(), before + 1);
        EXPECT_EQ(s.knots().size(), s.controlPoints().rows() + s.degree() + 1);
        ASSERT_TRUE(s.isValid());
    }
    for (int i = 0; i <= 50; ++i) {
        const double u = a + (b - a) * i / 50.0;
        expectNear(s.evaluate(u), original.evaluate(u));
    }
    EXPECT_FALSE(s.insertKnot(b + 1.0));
    EXPECT_FALSE(s.insertKnot(std::nan("")));
}

TEST_P(BSplineCaseTest, BezierPiecesReproduceTheCurve)
{
    const BSpline s = make();
    const std::vector<BSpline::ControlPoints> pieces = s.toBezier();
    // One piece per non-empty interval of the domain.
    std::vector<std::pair<double, double>> intervals;
    // The domain runs from knot[degree] to knot[rows]. For the uneven case that is 3 to 8, and the
    // empty interval between the two knots at 5 is skipped, leaving three pieces.
    for (Eigen::Index j = s.degree(); j < s.controlPoints().rows(); ++j)
        if (s.knots()[j] < s.knots()[j + 1])
            intervals.emplace_back(s.knots()[j], s.knots()[j + 1]);
    ASSERT_EQ(pieces.size(), intervals.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        ASSERT_EQ(pieces[k].rows(), s.degree() + 1);
        for (int i = 0; i <= 10; ++i) {
            const double t = i / 10.0;
            // Each piece has its own parameter from 0 to 1, which is mapped linearly onto its knot
            // interval.
            const double u = intervals[k].first + (intervals[k].second - intervals[k].first) * t;
            expectNear(bezierPoint(pieces[k], t), s.evaluate(u));
        }
        if (k > 0) { // pieces join end to end
            // Compared exactly, since neighbouring pieces must share the same joint values and not
            // merely close ones.
            EXPECT_EQ(pieces[k].row(0), pieces[k - 1].row(s.degree()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Splines, BSplineCaseTest,
                         ::testing::Values(SplineCase {3, 4, {}}, SplineCase {3, 9, {}}, SplineCase {2, 7, {}},
                                           SplineCase {1, 5, {}}, SplineCase {4, 8, {}},
                                           // unclamped, uneven, with a double interior knot
                                           SplineCase {3, 7, {0, 1, 2, 3, 3.5, 5, 5, 8, 9, 10, 11}},
                                           // a triple interior knot (already a Bezier joint)
                                           SplineCase {3, 7, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}}));

TEST(BSplineTest, ClampedCubicTouchesItsEndsAndHasSmoothJoints)
{
    const BSpline s = BSpline::clampedUniform(3, wavyPolygon(8));
    expectNear(s.evaluate(s.domainStart()), s.controlPoints().row(0), 1e-12);
    expectNear(s.evaluate(s.domainEnd()), s.controlPoints().row(7), 1e-12);
    const std::vector<BSpline::ControlPoints> pieces = s.toBezier();
    // Eight control points of degree 3 give 8 - 3 = 5 non-empty intervals.
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces.front().row(0), s.controlPoints().row(0));
    EXPECT_EQ(pieces.front().row(1), s.controlPoints().row(1));
    EXPECT_EQ(pieces.back().row(3), s.controlPoints().row(7));
    // Equal interval lengths: first and second derivatives agree at joints.
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        const auto& a = pieces[k - 1];
        const auto& b = pieces[k];
        // The derivatives at a joint are these differences times a factor depending only on degree
        // and interval length. Both are equal on the two sides, so the factor can be left out.
        expectNear(a.row(3) - a.row(2), b.row(1) - b.row(0));
        expectNear(a.row(1) - 2 * a.row(2) + a.row(3), b.row(0) - 2 * b.row(1) + b.row(2));
    }
}

TEST(BSplineTest, InvalidSplinesAreRefused)
{
    const BSpline::ControlPoints four = wavyPolygon(4);
    BSpline::Knots good(8);
    // Four control points of degree 3 need 4 + 3 + 1 = 8 knots.
    good << 0, 0, 0, 0, 1, 1, 1, 1;
    EXPECT_TRUE(BSpline(3, four, good).isValid());

    BSpline::Knots decreasing = good;
    decreasing[5] = 0.5;
    BSpline::Knots nonFinite = good;
    nonFinite[7] = std::numeric_limits<double>::infinity();
    BSpline::Knots emptyDomain(8);
    // Length and order are right here, but knot[3] and knot[4] are both 1, so the domain has no
    // extent.
    emptyDomain << 0, 0, 0, 1, 1, 2, 2, 2;
    BSpline::Knots tooShort(7);
    tooShort << 0, 0, 0, 0, 1, 1, 1;

    // The last four cases keep finite, ordered knots or have none of their own: degrees 0 and 5 do
    // not fit four points with eight knots, three points are too few for a cubic, and a default
    // spline is invalid.
    for (const BSpline& s : {BSpline(3, four, decreasing), BSpline(3, four, nonFinite), BSpline(3, four, emptyDomain),
                             BSpline(3, four, tooShort), BSpline(0, four, good), BSpline(5, four, good),
                             BSpline::clampedUniform(3, wavyPolygon(3)), BSpline()}) {
        EXPECT_FALSE(s.isValid());
        EXPECT_TRUE(s.toBezier().empty());
        BSpline copy = s;
        EXPECT_FALSE(copy.insertKnot(0.5));
        // An invalid spline evaluates to the origin.
        EXPECT_EQ(s.evaluate(0.5), Eigen::RowVector2d(0, 0));
    }
}

} // namespace bspline_test

} // namespace krel
