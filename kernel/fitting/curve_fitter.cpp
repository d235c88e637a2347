/*
 * Treats the points as the control polygon of a cubic B-spline, has BSpline::toBezier cut the
 * curve into pieces, and flattens these into one chain where neighbours share their joint.
 */
#include "kernel/fitting/curve_fitter.h"

#include "kernel/fitting/bspline.h"

namespace krel {

std::vector<point_d> CurveFitter::fit(const std::vector<point_d>& points) const
{
    const std::size_t n = points.size();
    if (n < 4)
        return points;

    BSpline::ControlPoints control(Eigen::Index(n), 2);
    for (std::size_t i = 0; i < n; ++i) {
        control(Eigen::Index(i), 0) = points[i].x;
        control(Eigen::Index(i), 1) = points[i].y;
    }
    // Knots 3, 3, 3, 3, 4, 5, ..., n - 1, n, n, n, n: clamped at both ends,
    // one unit per interior interval.
    BSpline::Knots knots(Eigen::Index(n) + 4);
    for (Eigen::Index i = 0; i < knots.size(); ++i)
        knots[i] = double(std::clamp<Eigen::Index>(i, 3, Eigen::Index(n)));

    const BSpline spline(3, std::move(control), std::move(knots));
    const std::vector<BSpline::ControlPoints> pieces = spline.toBezier();

    std::vector<point_d> out;
    out.reserve(3 * pieces.size() + 1);
    // Row 3 of a piece equals row 0 of the next, so only three rows go out here; five points give
    // two pieces and 2 * 3 + 1 = 7 points.
    for (const BSpline::ControlPoints& piece : pieces)
        for (Eigen::Index r = 0; r < 3; ++r)
            out.emplace_back(piece(r, 0), piece(r, 1));
    if (!pieces.empty())
        out.emplace_back(pieces.back()(3, 0), pieces.back()(3, 1));
    return out;
}

} // namespace krel
