#pragma once
// A small planar B-spline kit: non-rational B-spline curves of any degree
// over an explicit knot vector, evaluated with de Boor's recurrence, refined
// by Boehm knot insertion and converted into Bezier pieces.
//
// Control points are the rows of an n x 2 matrix (x in the first column,
// y in the second). A spline of degree p with n control points needs n + p + 1
// non-decreasing knots; its domain is [knot p, knot n].

#include <Eigen/Core>

#include <vector>

namespace krel {

class BSpline
{
public:
    using ControlPoints = Eigen::Matrix<double, Eigen::Dynamic, 2>;
    using Knots = Eigen::VectorXd;
    using Point = Eigen::RowVector2d;

    BSpline() = default;
    BSpline(int degree, ControlPoints controlPoints, Knots knots);

    // A curve whose ends are clamped and whose interior knots are equally
    // spaced: knots 0 (p + 1 times), 1, 2, ..., n - p (p + 1 times).
    static BSpline clampedUniform(int degree, const ControlPoints& controlPoints);

    // True when degree, control points and knots fit together: degree >= 1,
    // at least degree + 1 control points, n + degree + 1 finite,
    // non-decreasing knots and a domain of positive length.
    bool isValid() const;

    int degree() const { return m_degree; }
    const ControlPoints& controlPoints() const { return m_controlPoints; }
    const Knots& knots() const { return m_knots; }
    double domainStart() const;
    double domainEnd() const;

    // The point at parameter t, t clamped to the domain. An invalid spline
    // gives (0, 0).
    Point evaluate(double t) const;

    // Inserts the knot value t once (Boehm); the curve keeps its shape.
    // Refused (false) for an invalid spline or t outside the domain.
    bool insertKnot(double t);

    // How many knots equal t exactly.
    int multiplicity(double t) const;

    // The Bezier pieces of the curve, one per non-empty knot interval of the
    // domain, in parameter order; each is a (degree + 1) x 2 matrix of
    // control points. An invalid spline gives none.
    std::vector<ControlPoints> toBezier() const;

private:
    // Index k of the knot interval [knot k, knot k + 1) that holds t, limited
    // to the domain's intervals (the domain end belongs to the last one).
    int findSpan(double t) const;

    int m_degree = 0;
    ControlPoints m_controlPoints;
    Knots m_knots;
};

} // namespace krel
