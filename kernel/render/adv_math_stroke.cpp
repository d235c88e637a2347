/*
 * Computes the outline points at an open end or corner of a line, set off from the vertex along
 * the edge normals by the vertex's own half-width w. The offset of an edge is (dx, -dy), scaled by
 * w, so an edge along +x with w = 1 gives (0, -1). calc_cap() and calc_join() start a fresh list,
 * while calc_miter() and calc_arc() only append, so that calc_join() can use them for part of a
 * join. calc_join() first tells from the turn direction whether the offset side is the inside or
 * the outside of the corner.
 */
#include "kernel/render/adv_math_stroke.h"

#include <algorithm>
#include <agg_basics.h>

#include <cmath>

namespace krel {

namespace {


double widthOf(const adv_vertex_dist& v)
{
    const double w = double(v.width);
    return std::isfinite(w) ? w : 0.0;
}

void put(AdvPointList& out, double x, double y)
{
    out.add(agg::point_base<double>(x, y));
}

// Cross product that tells on which side of the line through p and q the point r lies, 0 when on
// it. For p = (0, 0), q = (1, 0) and r = (1, 1) it is -1.
double turn(double px, double py, double qx, double qy, double rx, double ry)
{
    return (rx - qx) * (qy - py) - (ry - qy) * (qx - px);
}

// Where the lines AB and CD meet; false when they are parallel.
bool intersection(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy, double* x,
                  double* y)
{
    const double den = (bx - ax) * (dy - cy) - (by - ay) * (dx - cx);
    if (std::fabs(den) < agg::intersection_epsilon)
        return false;
    // r is the position along AB, 0 at A and 1 at B. It may fall outside that range, so the lines
    // can meet beyond the segments, as an outer corner needs.
    const double r = ((ay - cy) * (dx - cx) - (ax - cx) * (dy - cy)) / den;
    *x = ax + r * (bx - ax);
    *y = ay + r * (by - ay);
    return true;
}

// How many points fit between the ends of an arc of `range` radians at the
// angular step da, bounded.
int pointsBetween(double range, double da)
{
    if (!(range > 0.0) || !(da >= 0.0))
        return 0;
    const double q = range / da;
    if (!(q >= 0.0))
        return 0;
    // A step of 0 makes q infinite, so the bound must come before the cast: an infinite double has
    // no int value.
    return int(std::min(q, double(adv_math_stroke::MaxArcPoints)));
}

} // namespace

// The step is chosen so that a chord strays from its arc by less than 0.125 / m_approxScale.
// Radius 1 and scale 1 give 2 * acos(1 / 1.125), about 0.95 radians, so a half circle gets 3
// points between its ends.
bool adv_math_stroke::arcStep(double r, double* da) const
{
    const double wa = m_widthSign * r;
    if (!(wa > 0.0) || !std::isfinite(wa))
        return false;
    *da = 2.0 * std::acos(wa / (wa + 0.125 / m_approxScale));
    return std::isfinite(*da);
}

void adv_math_stroke::calc_cap(AdvPointList& out, const adv_vertex_dist& p0, const adv_vertex_dist& p1,
                               double len) const
{
    out.remove_all();
    const double w = widthOf(p0);
    double dx = 0.0;
    double dy = 0.0;
    // For a zero length dx and dy stay 0, which avoids the division and puts both ends of a butt
    // cap on p0.
    if (len > 0.0) {
        dx = (p1.y - p0.y) / len * w;
        dy = (p1.x - p0.x) / len * w;
    }
    if (m_lineCap == adv_round_cap) {
        put(out, p0.x - dx, p0.y + dy);
        double da = 0.0;
        if (arcStep(w, &da)) {
            const int n = pointsBetween(agg::pi, da);
            da = agg::pi / (n + 1);
            if (m_widthSign > 0) {
                double a = std::atan2(dy, -dx);
                for (int i = 0; i < n; ++i) {
                    a += da;
                    put(out, p0.x + w * std::cos(a), p0.y + w * std::sin(a));
                }
            } else {
                // Here w is negative, or arcStep() would have refused it. The angle is that of the
                // negated offset, which the negative radius turns back, and it runs down so that
                // the arc still passes behind p0.
                double a = std::atan2(-dy, dx);
                for (int i = 0; i < n; ++i) {
                    a -= da;
                    put(out, p0.x + w * std::cos(a), p0.y + w * std::sin(a));
                }
            }
        }
        put(out, p0.x + dx, p0.y - dy);
        return;
    }
    double ex = 0.0;
    double ey = 0.0;
    if (m_lineCap == adv_square_cap) {
        ex = dy * m_widthSign;
        ey = dx * m_widthSign;
    }
    put(out, p0.x - dx - ex, p0.y + dy - ey);
    put(out, p0.x + dx - ex, p0.y - dy - ey);
}

void adv_math_stroke::calc_arc(AdvPointList& out, double x, double y, double ax, double ay, double bx, double by,
                               double radius) const
{
    const double s = m_widthSign;
    double a1 = std::atan2(ay * s, ax * s);
    double a2 = std::atan2(by * s, bx * s);
    put(out, x + ax, y + ay);
    double da = 0.0;
    if (std::isfinite(radius) && arcStep(radius, &da)) {
        if (m_widthSign > 0) {
            // atan2 jumps at pi, so the end angle is moved on by a full turn to keep the sweep
            // rising: 3 to -3 becomes 3 to about 3.28.
            if (a1 > a2)
                a2 += 2.0 * agg::pi;
            const int n = pointsBetween(a2 - a1, da);
            if (n > 0) {
                da = (a2 - a1) / (n + 1);
                for (int i = 0; i < n; ++i) {
                    a1 += da;
                    put(out, x + radius * std::cos(a1), y + radius * std::sin(a1));
                }
            }
        } else {
            if (a1 < a2)
                a2 -= 2.0 * agg::pi;
            const int n = pointsBetween(a1 - a2, da);
            if (n > 0) {
                da = (a1 - a2) / (n + 1);
                for (int i = 0; i < n; ++i) {
                    a1 -= da;
                    put(out, x + radius * std::cos(a1), y + radius * std::sin(a1));
                }
            }
        }
    }
    put(out, x + bx, y + by);
}

void adv_math_stroke::calc_miter(AdvPointList& out, const adv_vertex_dist& p0, const adv_vertex_dist& p1,
                                 const adv_vertex_dist& p2, double dx1, double dy1, double dx2, double dy2,
                                 int mode, double limit, double dbevel) const
{
    const double w = widthOf(p1);
    const double lim = w * limit;
    const double bx = p1.x + dx1;
    const double by = p1.y - dy1;
    const double cx = p1.x + dx2;
    const double cy = p1.y - dy2;
    double xi = p1.x;
    double yi = p1.y;
    double di = 1.0;
    bool exceeded = true;
    bool noIntersection = true;
    if (intersection(p0.x + dx1, p0.y - dy1, bx, by, cx, cy, p2.x + dx2, p2.y - dy2, &xi, &yi)) {
        di = agg::calc_distance(p1.x, p1.y, xi, yi);
        if (di <= lim) {
            put(out, xi, yi);
            exceeded = false;
        }
        noIntersection = false;
    } else if ((turn(p0.x, p0.y, p1.x, p1.y, bx, by) < 0.0) == (turn(p1.x, p1.y, p2.x, p2.y, bx, by) < 0.0)) {
        // The next edge continues the previous one.
        put(out, bx, by);
        exceeded = false;
    }
    if (!exceeded)
        return;
    switch (mode) {
    case adv_miter_join_revert:
        put(out, bx, by);
        put(out, cx, cy);
        break;
    case adv_miter_join_round:
        calc_arc(out, p1.x, p1.y, dx1, -dy1, dx2, -dy2, w);
        break;
    default:
        if (noIntersection) {
            // The path folds back on itself. Both offset lines run on past p1 by limit
            // half-widths, so w = 1 and limit = 4 end the stroke 4 units beyond the fold.
            const double m = limit * m_widthSign;
            put(out, p1.x + dx1 + dy1 * m, p1.y - dy1 + dx1 * m);
            put(out, p1.x + dx2 - dy2 * m, p1.y - dy2 - dx2 * m);
        } else if (di - dbevel != 0.0) {
            // The miter is cut square at the limit distance.
            const double k = (lim - dbevel) / (di - dbevel);
            // For (0, 0), (10, 0), (10, 10) with w = 1 and limit 1 the lines meet at (11, -1), so
            // di is 1.41, dbevel 0.71 and k 0.41. The points are (10.41, -1) and (11, -0.41), and
            // the middle of the cut lies 1 from p1.
            put(out, bx + (xi - bx) * k, by + (yi - by) * k);
            put(out, cx + (xi - cx) * k, cy + (yi - cy) * k);
        } else {
            put(out, bx, by);
            put(out, cx, cy);
        }
        break;
    }
}

void adv_math_stroke::calc_join(AdvPointList& out, const adv_vertex_dist& p0, const adv_vertex_dist& p1,
                                const adv_vertex_dist& p2, double len1, double len2) const
{
    out.remove_all();
    const double w = widthOf(p1);
    const double wa = m_widthSign * w;
    double dx1 = 0.0;
    double dy1 = 0.0;
    double dx2 = 0.0;
    double dy2 = 0.0;
    if (len1 > 0.0) {
        dx1 = w * (p1.y - p0.y) / len1;
        dy1 = w * (p1.x - p0.x) / len1;
    }
    if (len2 > 0.0) {
        dx2 = w * (p2.y - p1.y) / len2;
        dy2 = w * (p2.x - p1.x) / len2;
    }
    const double ax = p0.x + dx1;
    const double ay = p0.y - dy1;
    const double bx = p1.x + dx1;
    const double by = p1.y - dy1;
    const double cx = p1.x + dx2;
    const double cy = p1.y - dy2;
    const double dx = p2.x + dx2;
    const double dy = p2.y - dy2;

    const double cp = turn(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y);
    // The path turns towards the offset side. A straight run or a fold back has cp 0 and is
    // handled as an outer join.
    if (cp != 0.0 && (cp > 0.0) == (w > 0.0)) {
        // Inner join.
        double limit = m_innerMiterLimit;
        // Lets an inner miter reach as far as the shorter edge is long: lengths 10 and 4 with
        // half-width 2 give a limit of 2, thus a distance of 4.
        const double reach = std::min(len1, len2) / wa;
        if (reach > limit)
            limit = reach;
        switch (m_innerJoin) {
        // With w = 1, the corner (0, 0), (10, 0), (10, -10) has its offset lines meeting at (9,
        // -1) and gives (8, -1) and (9, -2).
        case adv_inner_bevel: {
            double xi = 0.0;
            double yi = 0.0;
            if (!intersection(ax, ay, bx, by, cx, cy, dx, dy, &xi, &yi)) {
                if ((turn(p0.x, p0.y, p1.x, p1.y, bx, by) < 0.0) == (turn(p1.x, p1.y, p2.x, p2.y, bx, by) < 0.0)) {
                    xi = bx;
                    yi = by;
                } else {
                    xi = p1.x;
                    yi = p1.y;
                }
            }
            // One half-width before and after the meeting point, on the two
            // inner offset lines.
            put(out, xi - dy1, yi - dx1);
            put(out, xi + dy2, yi + dx2);
            return;
        }
        case adv_inner_jag:
        case adv_inner_round: {
            // Squared distance between the offset points b and c. Only when it is shorter than
            // both edges is the corner mitred; otherwise the outline is led through p1.
            const double q = (dx1 - dx2) * (dx1 - dx2) + (dy1 - dy2) * (dy1 - dy2);
            if (q < len1 * len1 && q < len2 * len2) {
                calc_miter(out, p0, p1, p2, dx1, dy1, dx2, dy2, adv_miter_join_revert, limit, 0.0);
            } else if (m_innerJoin == adv_inner_jag) {
                put(out, bx, by);
                put(out, p1.x, p1.y);
                put(out, cx, cy);
            } else {
                put(out, bx, by);
                put(out, p1.x, p1.y);
                // The arc runs from the second offset back to the first, so the outline makes a
                // loop through p1 before it goes on at c.
                calc_arc(out, p1.x, p1.y, dx2, -dy2, dx1, -dy1, w);
                put(out, p1.x, p1.y);
                put(out, cx, cy);
            }
            return;
        }
        default:
            calc_miter(out, p0, p1, p2, dx1, dy1, dx2, dy2, adv_miter_join_revert, limit, 0.0);
            return;
        }
    }

    // Outer join.
    const double mx = (dx1 + dx2) / 2.0;
    const double my = (dy1 + dy2) / 2.0;
    const double dbevel = std::sqrt(mx * mx + my * my);
    if (m_lineJoin == adv_round_join || m_lineJoin == adv_bevel_join) {
        // Almost straight: one point where the offset lines meet.
        if (m_approxScale * (wa - dbevel) < w / 1024.0) {
            double xi = 0.0;
            double yi = 0.0;
            if (intersection(ax, ay, bx, by, cx, cy, dx, dy, &xi, &yi))
                put(out, xi, yi);
            else
                put(out, bx, by);
            return;
        }
    }
    switch (m_lineJoin) {
    case adv_miter_join:
    case adv_miter_join_revert:
    case adv_miter_join_round:
        calc_miter(out, p0, p1, p2, dx1, dy1, dx2, dy2, m_lineJoin, m_miterLimit, dbevel);
        break;
    case adv_round_join:
        calc_arc(out, p1.x, p1.y, dx1, -dy1, dx2, -dy2, w);
        break;
    default:
        put(out, bx, by);
        put(out, cx, cy);
        break;
    }
}

} // namespace krel
