#include "kernel/fitting/bspline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace krel {

BSpline::BSpline(int degree, ControlPoints controlPoints, Knots knots)
    : m_degree(degree)
    , m_controlPoints(std::move(controlPoints))
    , m_knots(std::move(knots))
{
}

BSpline BSpline::clampedUniform(int degree, const ControlPoints& controlPoints)
{
    const Eigen::Index n = controlPoints.rows();
    if (degree < 1 || n < degree + 1)
        return BSpline(degree, controlPoints, Knots());
    Knots knots(n + degree + 1);
    for (Eigen::Index i = 0; i < knots.size(); ++i)
        knots[i] = double(std::clamp<Eigen::Index>(i - degree, 0, n - degree));
    return BSpline(degree, controlPoints, knots);
}

bool BSpline::isValid() const
{
    const Eigen::Index n = m_controlPoints.rows();
    if (m_degree < 1 || n < m_degree + 1 || m_knots.size() != n + m_degree + 1)
        return false;
    for (Eigen::Index i = 0; i < m_knots.size(); ++i) {
        if (!std::isfinite(m_knots[i]))
            return false;
        if (i > 0 && m_knots[i] < m_knots[i - 1])
            return false;
    }
    return m_knots[m_degree] < m_knots[n];
}

double BSpline::domainStart() const
{
    return m_knots.size() > m_degree ? m_knots[m_degree] : 0.0;
}

double BSpline::domainEnd() const
{
    const Eigen::Index n = m_controlPoints.rows();
    return m_knots.size() > n ? m_knots[n] : 0.0;
}

int BSpline::findSpan(double t) const
{
    const int n = int(m_controlPoints.rows());
    // Binary search for the last k in [p, n - 1] with knot k <= t.
    int lo = m_degree, hi = n - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (m_knots[mid] <= t)
            lo = mid;
        else
            hi = mid - 1;
    }
    // Skip back over empty intervals so that the chosen one has length.
    while (lo > m_degree && m_knots[lo] == m_knots[lo + 1])
        --lo;
    return lo;
}

int BSpline::multiplicity(double t) const
{
    int count = 0;
    for (Eigen::Index i = 0; i < m_knots.size(); ++i)
        if (m_knots[i] == t)
            ++count;
    return count;
}

BSpline::Point BSpline::evaluate(double t) const
{
    if (!isValid())
        return Point(0.0, 0.0);
    if (!(t >= domainStart()))
        t = domainStart();
    if (t > domainEnd())
        t = domainEnd();
    const int p = m_degree;
    const int k = findSpan(t);
    // de Boor: repeated affine combinations of the p + 1 points that act on
    // interval k.
    std::vector<Point> d(std::size_t(p) + 1);
    for (int j = 0; j <= p; ++j)
        d[std::size_t(j)] = m_controlPoints.row(k - p + j);
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const int i = k - p + j;
            const double den = m_knots[i + p - r + 1] - m_knots[i];
            const double alpha = den == 0.0 ? 0.0 : (t - m_knots[i]) / den;
            d[std::size_t(j)] = (1.0 - alpha) * d[std::size_t(j) - 1] + alpha * d[std::size_t(j)];
        }
    }
    return d[std::size_t(p)];
}

bool BSpline::insertKnot(double t)
{
    if (!isValid() || !(t >= domainStart() && t <= domainEnd()))
        return false;
    const int p = m_degree;
    const int n = int(m_controlPoints.rows());
    // The last knot k with knot k <= t, kept inside the domain's intervals.
    int k = p;
    while (k + 1 < n && m_knots[k + 1] <= t)
        ++k;

    ControlPoints q(n + 1, 2);
    for (int i = 0; i <= k - p; ++i)
        q.row(i) = m_controlPoints.row(i);
    for (int i = k - p + 1; i <= k; ++i) {
        const double den = m_knots[i + p] - m_knots[i];
        const double alpha = den == 0.0 ? 0.0 : (t - m_knots[i]) / den;
        q.row(i) = (1.0 - alpha) * m_controlPoints.row(i - 1) + alpha * m_controlPoints.row(i);
    }
    for (int i = k + 1; i <= n; ++i)
        q.row(i) = m_controlPoints.row(i - 1);

    Knots knots(m_knots.size() + 1);
    knots.head(k + 1) = m_knots.head(k + 1);
    knots[k + 1] = t;
    knots.tail(m_knots.size() - k - 1) = m_knots.tail(m_knots.size() - k - 1);

    m_controlPoints = std::move(q);
    m_knots = std::move(knots);
    return true;
}

std::vector<BSpline::ControlPoints> BSpline::toBezier() const
{
    std::vector<ControlPoints> pieces;
    if (!isValid())
        return pieces;
    const int p = m_degree;
    const int n = int(m_controlPoints.rows());
    // Each interval [knot j, knot j + 1) depends on control points j - p .. j
    // and knots j - p .. j + p + 1 only. That window is itself a spline with
    // one interval in its domain; raising both interval ends to multiplicity
    // p by knot insertion leaves the interval's Bezier control points in
    // place. Working per window keeps the whole conversion linear in n.
    for (int j = p; j < n; ++j) {
        const double a = m_knots[j], b = m_knots[j + 1];
        if (!(a < b))
            continue;
        BSpline local(p, m_controlPoints.middleRows(j - p, p + 1), m_knots.segment(j - p, 2 * p + 2));
        while (local.multiplicity(a) < p && local.insertKnot(a)) {
        }
        while (local.multiplicity(b) < p && local.insertKnot(b)) {
        }
        // The piece sits on the interval that starts at the last copy of a.
        int s = 0;
        for (Eigen::Index i = 0; i < local.m_knots.size(); ++i)
            if (local.m_knots[i] == a)
                s = int(i);
        pieces.push_back(local.m_controlPoints.middleRows(s - p, p + 1));
        // Neighbouring windows compute their shared joint separately; keep
        // one value so the chain joins exactly.
        if (pieces.size() > 1)
            pieces[pieces.size() - 2].row(p) = pieces.back().row(0);
    }
    return pieces;
}

} // namespace krel
