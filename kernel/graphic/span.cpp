/*
 * Measures, evaluates, edits and stores one line or cubic curve of an outline. Evaluation goes
 * through `bezier`, which interpolates a line and feeds a curve's four absolute points to
 * `quadBezier`; tangents, closest points and length lookups build on it. Curves are cut with the
 * construction in `cut`, whose absolute points are turned back into end-relative controls.
 * `recalculate` fills the cached length and bounds, which `tAtLength` and the stream operators use
 * as they stand, so it must run between a geometric edit and those calls. Cuts that take a graphic
 * also add the new points there.
 */
#include "kernel/graphic/span.h"

#include "kernel/geometry/fuzzy_equal.h"
#include "kernel/geometry/packed_reads.h"
#include "kernel/graphic/graphic.h"

#include <agg_curves.h>

#include <algorithm>
#include <cmath>

namespace krel {

namespace {

// The result is exactly a at t = 0, but rounding can leave it slightly off b at t = 1. A t outside
// [0, 1] extrapolates.
point_d lerp(const point_d& a, const point_d& b, double t)
{
    return point_d(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
}

// The vector runs from b to a, so a relative control is diff(control point, its own end).
vector_d diff(const point_d& a, const point_d& b)
{
    return vector_d(a.x - b.x, a.y - b.y);
}

// The intermediate points of one cut: q from the first round of interpolation, r from the second,
// s on the curve. The half before the cut is p0, q0, r0, s; the half after it is s, r1, q2, p3.
struct DeCasteljau {
    point_d q0, q1, q2, r0, r1, s;
};

// For one coordinate with values 0, 0, 8, 8 and t = 0.5: q = 0, 4, 8, then r = 2, 6, then s = 4.
// The halves are 0, 0, 2, 4 and 4, 6, 8, 8.
DeCasteljau cut(const point_d& p0, const point_d& p1, const point_d& p2, const point_d& p3, double t)
{
    DeCasteljau c;
    c.q0 = lerp(p0, p1, t);
    c.q1 = lerp(p1, p2, t);
    c.q2 = lerp(p2, p3, t);
    c.r0 = lerp(c.q0, c.q1, t);
    c.r1 = lerp(c.q1, c.q2, t);
    c.s = lerp(c.r0, c.r1, t);
    return c;
}

} // namespace

Span::Span(std::uint32_t index_, std::uint32_t startPoint_, std::uint32_t endPoint_, const point_d& startPosition_,
           const point_d& endPosition_)
    : startPosition(startPosition_)
    , endPosition(endPosition_)
    , startPoint(startPoint_)
    , endPoint(endPoint_)
    , index(index_)
    , type(Line)
{
    recalculate();
}

// Measures at once, so building a curve costs a full subdivision.
Span::Span(std::uint32_t index_, std::uint32_t startPoint_, std::uint32_t endPoint_, const point_d& startPosition_,
           const vector_d& controlOut_, const vector_d& controlIn_, const point_d& endPosition_)
    : startPosition(startPosition_)
    , controlOut(controlOut_)
    , controlIn(controlIn_)
    , endPosition(endPosition_)
    , startPoint(startPoint_)
    , endPoint(endPoint_)
    , index(index_)
    , type(Curve)
{
    recalculate();
}

// Does not clamp t; callers that need the range [0, 1] enforce it themselves.
point_d Span::bezier(double t) const
{
    if (type != Curve)
        return lerp(startPosition, endPosition, t);
    const point_d a = p0();
    const point_d b = p1();
    const point_d c = p2();
    const point_d d = p3();
    return point_d(quadBezier(t, a.x, b.x, c.x, d.x), quadBezier(t, a.y, b.y, c.y, d.y));
}

// Evaluates one coordinate of a cubic in Bernstein form. At t = 0.5 the weights are 1/8, 3/8, 3/8
// and 1/8, so 0, 0, 8, 8 gives 4.
double Span::quadBezier(double t, double a, double b, double c, double d)
{
    const double mt = 1.0 - t;
    return mt * mt * mt * a + 3.0 * mt * mt * t * b + 3.0 * mt * t * t * c + t * t * t * d;
}

namespace {

// Curves up to this size (in the drawing's units) are measured at the full
// default precision.
constexpr double MaxPreciseCurveExtent = 1e7;

} // namespace

void Span::recalculate()
{
    // A NaN in one component discards the whole vector, which puts the control on its end point.
    if (std::isnan(controlOut.x) || std::isnan(controlOut.y))
        controlOut = vector_d(0.0, 0.0);
    if (std::isnan(controlIn.x) || std::isnan(controlIn.y))
        controlIn = vector_d(0.0, 0.0);

    bounds.reset();
    length = 0.0;
    // A curve whose ends coincide is measured as a point.
    const bool distinctEnds = !(startPosition.x == endPosition.x) || !(startPosition.y == endPosition.y);
    const point_d a = p0();
    const point_d b = p1();
    const point_d c = p2();
    const point_d d = p3();
    // AGG's subdivision never meets its flatness test on non-finite
    // coordinates and would recurse to its full depth (2^32 steps); such a
    // curve is measured as its chord, which is non-finite as well.
    const bool finite = std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)
        && std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(d.x) && std::isfinite(d.y);
    // The largest offset from the start along either axis. Subtracting two finite coordinates can
    // still overflow, as with 1e308 and -1e308, so the extent gets its own finiteness test below.
    const double extent = std::max({std::fabs(b.x - a.x), std::fabs(c.x - a.x), std::fabs(d.x - a.x),
                                    std::fabs(b.y - a.y), std::fabs(c.y - a.y), std::fabs(d.y - a.y)});
    if (type == Curve && distinctEnds && finite && std::isfinite(extent)) {
        // The subdivision works to a fixed distance tolerance, so its vertex
        // count grows with the square root of the curve's size: a curve of
        // 1e12 units takes millions of vertices, and near 1e300 the squared
        // distances overflow and it would practically never finish. A curve
        // beyond the sizes drawings use is subdivided shrunk to that size
        // (relative to its start) and its vertices grown back, which keeps
        // the work and the numbers bounded.
        const bool huge = extent > MaxPreciseCurveExtent;
        // With an extent of 4e7 the factor is 0.25: the farthest point lies 1e7 from the start
        // while subdividing, and dividing by 0.25 restores its distance.
        const double shrink = huge ? MaxPreciseCurveExtent / extent : 1.0;
        auto local = [&](const point_d& p) {
            return huge ? point_d((p.x - a.x) * shrink, (p.y - a.y) * shrink) : p;
        };
        const point_d la = local(a);
        const point_d lb = local(b);
        const point_d lc = local(c);
        const point_d ld = local(d);
        agg::curve4 curve(la.x, la.y, lb.x, lb.y, lc.x, lc.y, ld.x, ld.y);
        curve.rewind(0);
        double x = 0.0;
        double y = 0.0;
        double px = 0.0;
        double py = 0.0;
        bool first = true;
        unsigned cmd;
        while (!agg::is_stop(cmd = curve.vertex(&x, &y))) {
            // Vertices are grown back before they are measured, so length and bounds come out in
            // the drawing's own units.
            if (huge) {
                x = x / shrink + a.x;
                y = y / shrink + a.y;
            }
            // The first vertex has no predecessor; without this test the distance from (0, 0)
            // would be added to the length.
            if (!first)
                length += std::hypot(x - px, y - py);
            // The box covers the flattened outline, so a control point lying off the curve does
            // not widen it.
            bounds.include(x, y);
            px = x;
            py = y;
            first = false;
        }
        return;
    }
    // Lines, curves with coinciding ends and curves with non-finite numbers get here and are
    // measured by their two ends.
    bounds.include(startPosition.x, startPosition.y);
    bounds.include(endPosition.x, endPosition.y);
    length = distance(startPosition, endPosition);
}

// The controls are relative, so they follow their ends to the new positions without being touched.
void Span::updatePoints(const Graphic& graphic)
{
    // Indices outside the point list keep the cached positions rather than
    // reading past the list.
    if (startPoint < graphic.points.size())
        startPosition = graphic.points[startPoint];
    if (endPoint < graphic.points.size())
        endPosition = graphic.points[endPoint];
    recalculate();
}

// Maps the absolute points and derives the controls again afterwards. Mapping the stored vectors
// as if they were points would wrongly add the matrix's translation to them.
void Span::transform(const trans_affine& m)
{
    const point_d a = m.map(p0());
    const point_d b = m.map(p1());
    const point_d c = m.map(p2());
    const point_d d = m.map(p3());
    startPosition = a;
    endPosition = d;
    controlOut = diff(b, a);
    controlIn = diff(c, d);
}

void Span::postMerge(std::uint32_t spanOffset, std::uint32_t pointOffset, const trans_affine& m)
{
    // Only the global index moves; `index` counts within the segment and stays valid after the
    // append.
    globalIndex += spanOffset;
    startPoint += pointOffset;
    endPoint += pointOffset;
    startPosition = m.map(startPosition);
    endPosition = m.map(endPosition);
    bounds = m.mapBounds(bounds);
}

void Span::incrementPoint(std::uint32_t at)
{
    incrementPoint(at, 1);
}

// Follows an insertion of `count` points at `at`: the point that was at `at` moves up too. With at
// = 3 and count = 2, index 3 becomes 5 and index 2 stays.
void Span::incrementPoint(std::uint32_t at, std::uint32_t count)
{
    if (startPoint >= at)
        startPoint += count;
    if (endPoint >= at)
        endPoint += count;
}

// Follows the removal of point `at`. An index equal to `at` stays and then names the point that
// moved into its place; with at = 3, index 4 becomes 3.
void Span::decrementPoint(std::uint32_t at)
{
    if (startPoint > at)
        --startPoint;
    if (endPoint > at)
        --endPoint;
}

void Span::convertToType(SpanType t)
{
    if (t == type)
        return;
    type = t;
    // The controls go a quarter of the chord in from each end, so the new curve keeps the line's
    // shape: from (0, 0) to (8, 0) they sit at (2, 0) and (6, 0). Converting to a line leaves the
    // control vectors in place.
    if (t == Curve) {
        const vector_d chord = diff(endPosition, startPosition);
        controlOut = chord / 4.0;
        controlIn = -chord / 4.0;
    }
}

// Each control is relative to its own end, so swapping the vectors along with the ends is enough
// and no sign changes.
void Span::reverse()
{
    std::swap(startPoint, endPoint);
    std::swap(startPosition, endPosition);
    std::swap(controlOut, controlIn);
}

point_d Span::pointAtPercent(double t) const
{
    t = std::clamp(t, 0.0, 1.0);
    return bezier(t);
}

point_d Span::pointAtPercent(double t, vector_d* normal) const
{
    t = std::clamp(t, 0.0, 1.0);
    const point_d p = bezier(t);
    if (normal) {
        constexpr double h = 0.00001;
        // Looks back by h, or ahead when t is too close to 0, so the curve is not evaluated
        // outside [0, 1]. Both differences point towards growing t, which keeps the normal on the
        // same side.
        const vector_d d = (t - h < 0.0) ? diff(bezier(t + h), p) : diff(p, bezier(t - h));
        *normal = vector_d(-d.y, d.x);
    }
    return p;
}

// Approximates the direction by a chord 0.01 wide in t, taken towards the middle so that both
// samples stay in [0, 1] for a t in that range. t itself is not clamped.
vector_d Span::tangentAtPoint(double t) const
{
    point_d a;
    point_d b;
    if (t > 0.5) {
        a = bezier(t);
        b = bezier(t - 0.01);
    } else {
        a = bezier(t + 0.01);
        b = bezier(t);
    }
    const vector_d d = diff(a, b);
    const double len = d.length();
    // Coinciding samples give the zero vector instead of a division by zero, so callers cannot
    // rely on unit length.
    if (len == 0.0)
        return d;
    return d / len;
}

vector_d Span::normalAtPoint(double t) const
{
    const vector_d d = tangentAtPoint(t);
    return vector_d(d.y, -d.x);
}

point_d Span::closestPoint(const point_d& p, double* t) const
{
    double b = 0.5;
    double c = 0.5;
    // The first probes are at 0.75 and 0.25, and the nearer one becomes the next centre with half
    // the step; a tie goes to the lower one. The steps add up to 0.5 - 2^-13, so the parameter
    // comes within 2^-13 of 0 or 1 but does not reach them.
    for (int i = 0; i < 12; ++i) {
        c *= 0.5;
        const point_d up = bezier(b + c);
        const point_d down = bezier(b - c);
        const double du = (up.x - p.x) * (up.x - p.x) + (up.y - p.y) * (up.y - p.y);
        const double dd = (down.x - p.x) * (down.x - p.x) + (down.y - p.y) * (down.y - p.y);
        b = (du < dd) ? b + c : b - c;
    }
    if (t)
        *t = b;
    return bezier(b);
}

double Span::tAtLength(double l) const
{
    if (l <= 0.0)
        return 0.0;
    // Together with the test above, this leaves l strictly between 0 and `length`, so the division
    // for a line has a positive divisor.
    if (l >= length)
        return 1.0;
    if (type != Curve)
        return l / length;
    // A curve has no closed formula for its arc length, so 72 chords of equal parameter width are
    // summed until they reach l.
    constexpr int chords = 72;
    constexpr double step = 1.0 / chords;
    double sum = 0.0;
    point_d prev = startPosition;
    double t = step;
    int k = 1;
    while (t < 1.0) {
        const point_d cur = bezier(t);
        const double s0 = sum;
        sum += distance(cur, prev);
        if (sum >= l) {
            const double frac = (sum > s0) ? (l - s0) / (sum - s0) : 0.0;
            // Interpolates within chord k, which starts at (k - 1) / 72. Halfway along the third
            // chord gives (0.5 + 3 - 1) / 72, about 0.035.
            return (frac + k - 1) / chords;
        }
        prev = cur;
        t += step;
        ++k;
    }
    // Reached when the chords walked add up to less than l, which happens for lengths just short
    // of the end.
    return 1.0;
}

std::vector<double> Span::xIntersections(double y) const
{
    std::vector<double> out;
    const point_d a = p0();
    const point_d d = p3();
    if (fuzzyEqual(a.y, y))
        out.push_back(a.x);
    if (fuzzyEqual(d.y, y))
        out.push_back(d.x);
    // An end on the line settles the result without solving; when both ends lie on it, both x
    // values are returned.
    if (!out.empty())
        return out;

    if (type != Curve) {
        const double dy = d.y - a.y;
        const double w = bounds.width() + 2.0;
        const double denom = -dy * w;
        // The negated comparison also rejects a NaN product. A horizontal span away from y adds
        // nothing.
        if (!(std::fabs(denom) >= 1e-30) || dy == 0.0)
            return out;
        // From (0, 0) to (10, 20) with y = 5 this is 10 * 5 / 20 = 2.5.
        out.push_back(a.x + (d.x - a.x) * (y - a.y) / dy);
        return out;
    }

    const point_d b = p1();
    const point_d c = p2();
    // Shifting the curve by -y turns the crossings into the roots of ca t^3 + cb t^2 + cc t + cd.
    const double y0 = a.y - y;
    const double y1 = b.y - y;
    const double y2 = c.y - y;
    const double y3 = d.y - y;
    const double ca = -y0 + 3.0 * y1 - 3.0 * y2 + y3;
    const double cb = 3.0 * y0 - 6.0 * y1 + 3.0 * y2;
    const double cc = -3.0 * y0 + 3.0 * y1;
    const double cd = y0;

    std::vector<double> roots;
    constexpr double eps = 0.00001;
    // Vanishing leading coefficients would be divided by below, so the equation drops to the
    // degree that is left. Heights 0, 1, 2, 3 with y = 1.5 give ca = cb = 0, cc = 3 and cd = -1.5,
    // hence t = 0.5.
    if (std::fabs(ca) < eps && std::fabs(cb) < eps) {
        if (std::fabs(cc) >= eps)
            roots.push_back(-cd / cc);
    } else if (std::fabs(ca) < eps) {
        // A zero discriminant, where the curve just touches the line, yields the same root twice.
        const double disc = cc * cc - 4.0 * cb * cd;
        if (disc >= 0.0) {
            const double s = std::sqrt(disc);
            roots.push_back((s - cc) / (2.0 * cb));
            roots.push_back((-cc - s) / (2.0 * cb));
        }
    } else {
        // Dividing by ca and substituting t = u - A / 3 removes the square term, leaving u^3 + Q u
        // + R = 0. The sign of D then tells the number of real roots, and each root has A / 3
        // subtracted again.
        const double A = cb / ca;
        const double B = cc / ca;
        const double C = cd / ca;
        const double Q = (3.0 * B - A * A) / 3.0;
        const double R = (2.0 * A * A * A - 9.0 * A * B + 27.0 * C) / 27.0;
        const double D = (Q / 3.0) * (Q / 3.0) * (Q / 3.0) + (R / 2.0) * (R / 2.0);
        // Three distinct real roots, found by trigonometry because Cardano's formula would need
        // complex numbers here. D < 0 implies Q < 0, so r is positive; the clamp keeps rounding
        // from pushing the argument out of the domain of `acos`.
        if (D < 0.0) {
            const double r = std::sqrt(-(Q / 3.0) * (Q / 3.0) * (Q / 3.0));
            const double phi = std::acos(std::clamp(-R / (2.0 * r), -1.0, 1.0));
            const double m = 2.0 * std::cbrt(r);
            roots.push_back(m * std::cos(phi / 3.0) - A / 3.0);
            roots.push_back(m * std::cos((phi + 2.0 * M_PI) / 3.0) - A / 3.0);
            roots.push_back(m * std::cos((phi + 4.0 * M_PI) / 3.0) - A / 3.0);
        } else if (D > 0.0) {
            const double sd = std::sqrt(D);
            roots.push_back(std::cbrt(sd - R / 2.0) - std::cbrt(R / 2.0 + sd) - A / 3.0);
        } else {
            // D = 0 means a repeated root: 2u is the simple one and -u the double one. If all
            // three coincide, the same value is pushed twice.
            const double u = (R / 2.0 < 0.0) ? std::cbrt(-R / 2.0) : -std::cbrt(R / 2.0);
            roots.push_back(2.0 * u - A / 3.0);
            roots.push_back(-u - A / 3.0);
        }
    }
    // The roots belong to the unbounded cubic; only those in [0, 1] lie on the span.
    for (double t : roots) {
        if (t >= 0.0 && t <= 1.0)
            out.push_back(quadBezier(t, a.x, b.x, c.x, d.x));
    }
    return out;
}

Span Span::splitAtPercent(Graphic& graphic, double t, std::uint32_t* newPoint)
{
    const double at = std::clamp(t, 0.0, 1.0);
    const point_d s = type == Curve ? cut(p0(), p1(), p2(), p3(), at).s : bezier(at);

    // A span between neighbouring points gets its new point between them;
    // inserting shifts every later point index of the graphic (this span's
    // end included when it lives in the graphic). Any other span gets the
    // new point at the end of the list and no index changes.
    std::uint32_t n;
    // Copied before the insertion, which can shift the member itself; adding one to the shifted
    // member would count the new point twice.
    std::uint32_t end = endPoint;
    // The subtraction is unsigned, so a span running backwards, say from 4 to 3, wraps to a huge
    // value and its point is appended. For a span from 3 to 4 the new point becomes 4 and the old
    // end 5, giving halves 3 to 4 and 4 to 5.
    if (endPoint - startPoint == 1u) {
        n = startPoint + 1;
        graphic.insertPoint(s, n);
        end = (end >= n) ? end + 1 : end;
    } else {
        n = graphic.addPoint(s);
    }
    if (newPoint)
        *newPoint = n;
    return splitAtPercent(t, n, end);
}

Span Span::splitAtPercent(double t, std::uint32_t newPoint, std::uint32_t end)
{
    t = std::clamp(t, 0.0, 1.0);
    // The ends and all cut points are taken before any member changes, since `p1`, `p2` and `p3`
    // read the members overwritten below.
    const point_d a = p0();
    const point_d d = p3();
    DeCasteljau dc;
    if (type == Curve)
        dc = cut(a, p1(), p2(), d, t);
    else
        dc.s = bezier(t);
    const point_d s = dc.s;

    Span second;
    // Spans that follow in the segment are not renumbered here, and the new half's `globalIndex`
    // stays at its default.
    second.index = index + 1;
    second.startPoint = newPoint;
    second.endPoint = end;
    second.startPosition = s;
    second.endPosition = d;
    second.type = type;
    if (type == Curve) {
        second.controlOut = diff(dc.r1, s);
        second.controlIn = diff(dc.q2, d);
    }
    second.recalculate();

    endPoint = newPoint;
    endPosition = s;
    if (type == Curve) {
        controlOut = diff(dc.q0, a);
        controlIn = diff(dc.r0, s);
        recalculate();
    }
    return second;
}

std::vector<Span> Span::subdivide(Graphic& graphic, std::uint32_t n)
{
    std::vector<Span> out;
    if (n == 0)
        return out;
    const double s = 1.0 / (double(n) + 1.0);
    const std::uint32_t sp = startPoint;
    const std::uint32_t oldEnd = endPoint;
    const point_d P0 = p0();
    const point_d P3 = p3();
    std::vector<point_d> cuts;
    cuts.reserve(n);

    auto makeSub = [&](std::uint32_t i) {
        Span sub;
        sub.startPoint = sp + i - 1;
        sub.endPoint = sp + i;
        sub.index = index + i - 1;
        sub.type = type;
        return sub;
    };

    if (type == Curve) {
        point_d c0 = P0;
        point_d c1 = p1();
        point_d c2 = p2();
        const point_d c3 = P3;
        DeCasteljau last;
        for (std::uint32_t i = 1; i <= n; ++i) {
            // Each pass cuts what remains of the curve, so the fraction grows to keep the pieces
            // equal in the original parameter. For n = 3, s is 0.25 and h runs through 1/4, 1/3
            // and 1/2.
            const double h = s / (1.0 - double(i - 1) * s);
            const DeCasteljau dc = cut(c0, c1, c2, c3, h);
            cuts.push_back(dc.s);
            if (i == 1) {
                endPosition = dc.s;
                controlOut = diff(dc.q0, P0);
                controlIn = diff(dc.r0, dc.s);
            } else {
                Span sub = makeSub(i);
                sub.startPosition = cuts[i - 2];
                sub.endPosition = dc.s;
                sub.controlOut = diff(dc.q0, cuts[i - 2]);
                sub.controlIn = diff(dc.r0, dc.s);
                out.push_back(sub);
            }
            // The part after the cut becomes the curve for the next pass.
            c0 = dc.s;
            c1 = dc.r1;
            c2 = dc.q2;
            last = dc;
        }
        Span tail = makeSub(n + 1);
        tail.startPosition = cuts.back();
        tail.endPosition = P3;
        tail.controlOut = diff(last.r1, cuts.back());
        tail.controlIn = diff(last.q2, P3);
        out.push_back(tail);
    } else {
        for (std::uint32_t i = 1; i <= n; ++i)
            cuts.push_back(lerp(P0, P3, double(i) * s));
        endPosition = cuts.front();
        for (std::uint32_t i = 2; i <= n + 1; ++i) {
            Span sub = makeSub(i);
            sub.startPosition = cuts[i - 2];
            // The last piece takes the saved end point itself, so rounding opens no gap to the
            // next span.
            sub.endPosition = (i == n + 1) ? P3 : cuts[i - 1];
            out.push_back(sub);
        }
    }
    for (Span& sub : out)
        sub.recalculate();

    // The cut points go in right after the start point; when the span ran
    // between neighbours that is exactly where its end point was.
    const std::uint32_t at = sp + 1;
    graphic.insertPoints(cuts, at);
    // Uses the saved indices, so it does not matter whether the insertion shifted this span's own
    // end. With n = 3, a span from 5 to 6 ends in a piece from 8 to 9; one that closes back to
    // point 0 keeps 0.
    out.back().endPoint = (oldEnd >= at) ? oldEnd + n : oldEnd;
    endPoint = sp + 1;
    return out;
}

// The order and widths must match the reader exactly. Indices go out as signed 32-bit values and
// are cast back on reading, so large unsigned ones survive the round trip.
QDataStream& operator<<(QDataStream& s, const Span& span)
{
    s << qint16(1);
    s << span.startPosition.x << span.startPosition.y;
    s << span.controlOut.x << span.controlOut.y;
    s << span.controlIn.x << span.controlIn.y;
    s << span.endPosition.x << span.endPosition.y;
    s << qint32(span.startPoint) << qint32(span.endPoint);
    s << span.bounds.x1 << span.bounds.y1 << span.bounds.x2 << span.bounds.y2;
    s << span.length;
    s << qint32(span.index) << qint32(span.globalIndex) << qint32(span.type);
    return s;
}

// Length and bounds are restored from the record, so loading a curve needs no subdivision.
QDataStream& operator>>(QDataStream& s, Span& span)
{
    qint16 version = 0;
    Span r;
    qint32 sp = 0;
    qint32 ep = 0;
    qint32 idx = 0;
    qint32 gidx = 0;
    qint32 type = 0;
    // A scene's cache holds tens of thousands of spans: the record's fixed
    // fields come in one read.
    PackedReads in(s, 2 + 13 * 8 + 5 * 4);
    in >> version;
    in >> r.startPosition.x >> r.startPosition.y;
    in >> r.controlOut.x >> r.controlOut.y;
    in >> r.controlIn.x >> r.controlIn.y;
    in >> r.endPosition.x >> r.endPosition.y;
    in >> sp >> ep;
    in >> r.bounds.x1 >> r.bounds.y1 >> r.bounds.x2 >> r.bounds.y2;
    in >> r.length;
    in >> idx >> gidx >> type;
    if (s.status() != QDataStream::Ok)
        return s;
    r.startPoint = std::uint32_t(sp);
    r.endPoint = std::uint32_t(ep);
    r.index = std::uint32_t(idx);
    r.globalIndex = std::uint32_t(gidx);
    r.type = Span::SpanType(type);
    span = r;
    return s;
}

} // namespace krel
