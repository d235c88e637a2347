/*
 * Flattens quadratic and cubic curves by two routes. The incremental classes compute forward
 * differences in init, and adv_curve_inc_steps then produces one vertex per call; the subdividing
 * classes collect all points in init, and vertex merely reads them back. In the incremental init,
 * start must run first because the differences depend on its step count, and start_differences
 * last because it saves them. Either way the curve's end is returned exactly as given.
 */
#include "kernel/render/adv_curves.h"

#include "kernel/render/curve_flattening.h"

#include <agg_basics.h>

#include <cmath>

namespace krel {

namespace {

// Levels 0 to 32 are worked on; a piece at level 33 is dropped without adding a point.
constexpr unsigned RecursionLimit = 32;
constexpr double CollinearityEpsilon = 1e-30;
// An angle tolerance below this counts as switched off, and flatness alone decides.
constexpr double AngleToleranceEpsilon = 0.01;
// Beyond this magnitude squared distances overflow and the subdivision's
// tests stop deciding anything.
constexpr double MaxSubdividedCoordinate = 1e150;

// One step per four units of scaled length, rounded: length 100 at scale 1 gives 25.5 and so 25
// steps.
int stepCount(double len, double scale)
{
    const double v = len * 0.25 * scale + 0.5;
    // Written as a negation so that NaN also ends up at 4; like the cap below, this keeps values
    // that int cannot hold away from the cast.
    if (!(v >= 4.0))
        return 4;
    if (v > double(adv_curve_inc_steps::MaxSteps))
        return adv_curve_inc_steps::MaxSteps;
    return int(v);
}

bool subdividable(std::initializer_list<double> values)
{
    for (double v : values)
        if (!(std::fabs(v) <= MaxSubdividedCoordinate))
            return false;
    return true;
}

double sqDistance(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return dx * dx + dy * dy;
}

// Two atan2 results can differ by up to 2 pi, but the turn between the directions is the shorter
// way round, so 1.5 pi becomes 0.5 pi.
double folded(double a)
{
    return a >= agg::pi ? 2.0 * agg::pi - a : a;
}

} // namespace

// ---- incremental -------------------------------------------------------------

int adv_curve_inc_steps::start(double x1, double y1, double xEnd, double yEnd, double len)
{
    m_startX = x1;
    m_startY = y1;
    m_endX = xEnd;
    m_endY = yEnd;
    m_numSteps = stepCount(len, m_scale);
    return m_numSteps;
}

void adv_curve_inc_steps::start_differences()
{
    m_savedFx = m_fx;
    m_savedFy = m_fy;
    m_savedDfx = m_dfx;
    m_savedDfy = m_dfy;
    m_savedDdfx = m_ddfx;
    m_savedDdfy = m_ddfy;
    m_step = m_numSteps;
    m_stepFraction = 1.0f / float(m_numSteps);
    m_t = 0.0f;
}

void adv_curve_inc_steps::rewind(unsigned)
{
    // Without a curve both counters would be 0, which vertex would take for a pending first
    // vertex; -1 makes it report stop.
    if (m_numSteps == 0) {
        m_step = -1;
        return;
    }
    m_step = m_numSteps;
    m_fx = m_savedFx;
    m_fy = m_savedFy;
    m_dfx = m_savedDfx;
    m_dfy = m_savedDfy;
    m_ddfx = m_savedDdfx;
    m_ddfy = m_savedDdfy;
    m_t = 0.0f;
}

// m_step counts down from m_numSteps, which stands for the start, to 0, which stands for the end;
// -1 means finished. Four steps therefore give five vertices, with t at 0, 0.25, 0.5, 0.75 and 1.
unsigned adv_curve_inc_steps::vertex(double* x, double* y, float* t)
{
    if (m_step < 0)
        return agg::path_cmd_stop;
    if (m_step == m_numSteps) {
        *x = m_startX;
        *y = m_startY;
        *t = 0.0f;
        m_t = 0.0f;
        --m_step;
        return agg::path_cmd_move_to;
    }
    // The stored end is used instead of a last sum, so accumulated rounding cannot move it and t
    // is exactly 1.
    if (m_step == 0) {
        *x = m_endX;
        *y = m_endY;
        *t = 1.0f;
        --m_step;
        return agg::path_cmd_line_to;
    }
    // The order matters: each value must add the next difference as it stood before this step.
    m_fx += m_dfx;
    m_fy += m_dfy;
    m_dfx += m_ddfx;
    m_dfy += m_ddfy;
    // A quadratic's second difference is constant; only a cubic steps it.
    if (m_cubic) {
        m_ddfx += m_dddfx;
        m_ddfy += m_dddfy;
    }
    m_t += m_stepFraction;
    *x = m_fx;
    *y = m_fy;
    *t = m_t;
    --m_step;
    return agg::path_cmd_line_to;
}

void adv_curve3_inc::init(double x1, double y1, double x2, double y2, double x3, double y3)
{
    const double len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)) +
                       std::sqrt((x3 - x2) * (x3 - x2) + (y3 - y2) * (y3 - y2));
    const double s = 1.0 / start(x1, y1, x3, y3, len);
    const double s2 = s * s;
    const double tmpx = (x1 - x2 * 2.0 + x3) * s2;
    const double tmpy = (y1 - y2 * 2.0 + y3) * s2;
    m_cubic = false;
    m_fx = x1;
    m_fy = y1;
    // First difference at t = 0. With x at 0, 0, 16 and y all 0 there are 4 steps, the first
    // difference is 1 and the second 2, so x runs 0, 1, 4, 9 before the end at 16.
    m_dfx = tmpx + (x2 - x1) * (2.0 * s);
    m_dfy = tmpy + (y2 - y1) * (2.0 * s);
    m_ddfx = tmpx * 2.0;
    m_ddfy = tmpy * 2.0;
    start_differences();
}

void adv_curve4_inc::init(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)
{
    const double len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)) +
                       std::sqrt((x3 - x2) * (x3 - x2) + (y3 - y2) * (y3 - y2)) +
                       std::sqrt((x4 - x3) * (x4 - x3) + (y4 - y3) * (y4 - y3));
    const double s = 1.0 / start(x1, y1, x4, y4, len);
    const double s2 = s * s;
    const double s3 = s2 * s;
    const double pre1 = 3.0 * s;
    const double pre2 = 3.0 * s2;
    const double pre4 = 6.0 * s2;
    const double pre5 = 6.0 * s3;
    const double tmp1x = x1 - x2 * 2.0 + x3;
    const double tmp1y = y1 - y2 * 2.0 + y3;
    const double tmp2x = (x2 - x3) * 3.0 - x1 + x4;
    const double tmp2y = (y2 - y3) * 3.0 - y1 + y4;
    m_cubic = true;
    m_fx = x1;
    m_fy = y1;
    // With x at 0, 0, 0, 16 and y all 0, s is 0.25 and the three differences start at 0.25, 1.5
    // and 1.5, so x runs 0, 0.25, 2, 6.75 before the end at 16.
    m_dfx = (x2 - x1) * pre1 + tmp1x * pre2 + tmp2x * s3;
    m_dfy = (y2 - y1) * pre1 + tmp1y * pre2 + tmp2y * s3;
    m_ddfx = tmp1x * pre4 + tmp2x * pre5;
    m_ddfy = tmp1y * pre4 + tmp2y * pre5;
    m_dddfx = tmp2x * pre5;
    m_dddfy = tmp2y * pre5;
    start_differences();
}

// ---- subdivision -------------------------------------------------------------

void adv_curve3_div::init(double x1, double y1, double x2, double y2, double x3, double y3)
{
    m_points.remove_all();
    // Half a unit divided by the scale, then squared to match the squared distances: scale 2 gives
    // 0.25 and then 0.0625.
    m_distanceToleranceSquare = 0.5 / m_scale;
    m_distanceToleranceSquare *= m_distanceToleranceSquare;
    m_points.add(agg::point_base<double>(x1, y1));
    if (subdividable({x1, y1, x2, y2, x3, y3}))
        recursive(x1, y1, x2, y2, x3, y3, 0);
    m_points.add(agg::point_base<double>(x3, y3));
    m_count = 0;
    // Both ends are always in the list, so the divisor is at least 1.
    m_positionStep = 1.0f / float(m_points.size() - 1);
}

// Halves the curve until a piece is flat enough, then adds at most one point for it. Only inner
// points are added, first half before second to keep curve order; init supplies the ends.
void adv_curve3_div::recursive(double x1, double y1, double x2, double y2, double x3, double y3, unsigned level)
{
    if (level > RecursionLimit)
        return;
    const double x12 = (x1 + x2) / 2;
    const double y12 = (y1 + y2) / 2;
    const double x23 = (x2 + x3) / 2;
    const double y23 = (y2 + y3) / 2;
    const double x123 = (x12 + x23) / 2;
    const double y123 = (y12 + y23) / 2;
    const double dx = x3 - x1;
    const double dy = y3 - y1;
    // d is the control point's distance from the chord times the chord's length, so the test below
    // needs neither root nor division. For a chord from (0, 0) to (10, 0) and a control point at
    // (5, 0.4), d is 4, and at scale 1 the test 16 <= 0.25 * 100 holds.
    double d = std::fabs((x2 - x3) * dy - (y2 - y3) * dx);
    if (d > CollinearityEpsilon) {
        if (d * d <= m_distanceToleranceSquare * (dx * dx + dy * dy)) {
            if (m_angleTolerance < AngleToleranceEpsilon) {
                m_points.add(agg::point_base<double>(x123, y123));
                return;
            }
            const double da = folded(std::fabs(std::atan2(y3 - y2, x3 - x2) - std::atan2(y2 - y1, x2 - x1)));
            if (da < m_angleTolerance) {
                m_points.add(agg::point_base<double>(x123, y123));
                return;
            }
        }
    } else {
        const double da = dx * dx + dy * dy;
        if (da == 0) {
            d = sqDistance(x1, y1, x2, y2);
        } else {
            // Position of the control point along the chord, 0 at its start and 1 at its end.
            // Strictly between them the piece is straight and needs no point; beyond them d
            // becomes the squared distance to the nearer end.
            d = ((x2 - x1) * dx + (y2 - y1) * dy) / da;
            if (d > 0 && d < 1)
                return;
            if (d <= 0)
                d = sqDistance(x2, y2, x1, y1);
            else if (d >= 1)
                d = sqDistance(x2, y2, x3, y3);
            else
                d = sqDistance(x2, y2, x1 + d * dx, y1 + d * dy);
        }
        if (d < m_distanceToleranceSquare) {
            m_points.add(agg::point_base<double>(x2, y2));
            return;
        }
    }
    recursive(x1, y1, x12, y12, x123, y123, level + 1);
    recursive(x123, y123, x23, y23, x3, y3, level + 1);
}

unsigned adv_curve3_div::vertex(double* x, double* y, float* t)
{
    if (m_count >= m_points.size())
        return agg::path_cmd_stop;
    const unsigned k = m_count++;
    const agg::point_base<double>& p = m_points[k];
    *x = p.x;
    *y = p.y;
    *t = float(k) * m_positionStep;
    return k == 0 ? unsigned(agg::path_cmd_move_to) : unsigned(agg::path_cmd_line_to);
}

void adv_curve4_div::cusp_limit(double v)
{
    // Stored as pi minus the argument so that recursive can compare it directly with a turning
    // angle; 0 stays 0 and means no limit.
    m_cuspLimit = v == 0.0 ? 0.0 : agg::pi - v;
}

double adv_curve4_div::cusp_limit() const
{
    return m_cuspLimit == 0.0 ? 0.0 : agg::pi - m_cuspLimit;
}

void adv_curve4_div::init(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)
{
    m_points.remove_all();
    m_distanceToleranceSquare = 0.5 / m_scale;
    m_distanceToleranceSquare *= m_distanceToleranceSquare;
    m_points.add(agg::point_base<double>(x1, y1));
    if (subdividable({x1, y1, x2, y2, x3, y3, x4, y4})) {
        // At the default settings (no angle tolerance, a distance
        // tolerance of exactly 0.25 squared) the subdivision is the one
        // the rasteriser flattens with, which splits a piece only once it
        // must and takes the second half in a loop: the same points for
        // less work, which on the short curves of small shapes is most of
        // their flattening.
        if (m_distanceToleranceSquare == curve_flattening_detail::DistanceToleranceSquare &&
            m_angleTolerance < AngleToleranceEpsilon) {
            const auto add = [this](double x, double y) { m_points.add(agg::point_base<double>(x, y)); };
            curve_flattening_detail::subdivideCubic(x1, y1, x2, y2, x3, y3, x4, y4, 0, add);
        } else {
            recursive(x1, y1, x2, y2, x3, y3, x4, y4, 0);
        }
    }
    m_points.add(agg::point_base<double>(x4, y4));
    m_count = 0;
    m_positionStep = 1.0f / float(m_points.size() - 1);
}

void adv_curve4_div::recursive(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                               double y4, unsigned level)
{
    if (level > RecursionLimit)
        return;
    const double x12 = (x1 + x2) / 2;
    const double y12 = (y1 + y2) / 2;
    const double x23 = (x2 + x3) / 2;
    const double y23 = (y2 + y3) / 2;
    const double x34 = (x3 + x4) / 2;
    const double y34 = (y3 + y4) / 2;
    const double x123 = (x12 + x23) / 2;
    const double y123 = (y12 + y23) / 2;
    const double x234 = (x23 + x34) / 2;
    const double y234 = (y23 + y34) / 2;
    const double x1234 = (x123 + x234) / 2;
    const double y1234 = (y123 + y234) / 2;

    const double dx = x4 - x1;
    const double dy = y4 - y1;
    double d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
    double d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
    double da1 = 0.0;
    double da2 = 0.0;
    double k = 0.0;

    // Bit 1 tells whether the second point is off the chord's line, bit 0 whether the third is: d2
    // = 4 and d3 = 0 select case 2.
    switch ((int(d2 > CollinearityEpsilon) << 1) + int(d3 > CollinearityEpsilon)) {
    case 0:
        // All collinear, or the ends coincide.
        k = dx * dx + dy * dy;
        if (k == 0) {
            d2 = sqDistance(x1, y1, x2, y2);
            d3 = sqDistance(x4, y4, x3, y3);
        } else {
            k = 1 / k;
            // d2 and d3 are positions along the chord here and are then reused for squared
            // distances from its nearest point.
            d2 = k * ((x2 - x1) * dx + (y2 - y1) * dy);
            d3 = k * ((x3 - x1) * dx + (y3 - y1) * dy);
            if (d2 > 0 && d2 < 1 && d3 > 0 && d3 < 1)
                return;
            if (d2 <= 0)
                d2 = sqDistance(x2, y2, x1, y1);
            else if (d2 >= 1)
                d2 = sqDistance(x2, y2, x4, y4);
            else
                d2 = sqDistance(x2, y2, x1 + d2 * dx, y1 + d2 * dy);
            if (d3 <= 0)
                d3 = sqDistance(x3, y3, x1, y1);
            else if (d3 >= 1)
                d3 = sqDistance(x3, y3, x4, y4);
            else
                d3 = sqDistance(x3, y3, x1 + d3 * dx, y1 + d3 * dy);
        }
        // The farther control point decides, so a point is added only when both lie within the
        // tolerance.
        if (d2 > d3) {
            if (d2 < m_distanceToleranceSquare) {
                m_points.add(agg::point_base<double>(x2, y2));
                return;
            }
        } else if (d3 < m_distanceToleranceSquare) {
            m_points.add(agg::point_base<double>(x3, y3));
            return;
        }
        break;
    case 1:
        // The third point is significant.
        if (d3 * d3 <= m_distanceToleranceSquare * (dx * dx + dy * dy)) {
            if (m_angleTolerance < AngleToleranceEpsilon) {
                m_points.add(agg::point_base<double>(x23, y23));
                return;
            }
            da1 = folded(std::fabs(std::atan2(y4 - y3, x4 - x3) - std::atan2(y3 - y2, x3 - x2)));
            if (da1 < m_angleTolerance) {
                m_points.add(agg::point_base<double>(x2, y2));
                m_points.add(agg::point_base<double>(x3, y3));
                return;
            }
            // A turn sharper than the limit is taken as a cusp: its corner point is kept and
            // splitting stops.
            if (m_cuspLimit != 0.0 && da1 > m_cuspLimit) {
                m_points.add(agg::point_base<double>(x3, y3));
                return;
            }
        }
        break;
    case 2:
        // The second point is significant.
        if (d2 * d2 <= m_distanceToleranceSquare * (dx * dx + dy * dy)) {
            if (m_angleTolerance < AngleToleranceEpsilon) {
                m_points.add(agg::point_base<double>(x23, y23));
                return;
            }
            da1 = folded(std::fabs(std::atan2(y3 - y2, x3 - x2) - std::atan2(y2 - y1, x2 - x1)));
            if (da1 < m_angleTolerance) {
                m_points.add(agg::point_base<double>(x2, y2));
                m_points.add(agg::point_base<double>(x3, y3));
                return;
            }
            if (m_cuspLimit != 0.0 && da1 > m_cuspLimit) {
                m_points.add(agg::point_base<double>(x2, y2));
                return;
            }
        }
        break;
    case 3:
        // The two distances are summed: on a chord of length 10 at scale 1, offsets of 0.2 each
        // pass with 16 <= 25, while 0.3 each give 36 and the piece is split.
        if ((d2 + d3) * (d2 + d3) <= m_distanceToleranceSquare * (dx * dx + dy * dy)) {
            if (m_angleTolerance < AngleToleranceEpsilon) {
                m_points.add(agg::point_base<double>(x23, y23));
                return;
            }
            k = std::atan2(y3 - y2, x3 - x2);
            da1 = folded(std::fabs(k - std::atan2(y2 - y1, x2 - x1)));
            da2 = folded(std::fabs(std::atan2(y4 - y3, x4 - x3) - k));
            if (da1 + da2 < m_angleTolerance) {
                m_points.add(agg::point_base<double>(x23, y23));
                return;
            }
            if (m_cuspLimit != 0.0) {
                if (da1 > m_cuspLimit) {
                    m_points.add(agg::point_base<double>(x2, y2));
                    return;
                }
                if (da2 > m_cuspLimit) {
                    m_points.add(agg::point_base<double>(x3, y3));
                    return;
                }
            }
        }
        break;
    }
    // Both halves share the point (x1234, y1234), which is not stored here; only pieces that stop
    // splitting add points.
    recursive(x1, y1, x12, y12, x123, y123, x1234, y1234, level + 1);
    recursive(x1234, y1234, x234, y234, x34, y34, x4, y4, level + 1);
}

} // namespace krel
