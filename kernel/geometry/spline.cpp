/*
 * Keeps a list of keys that defines a curve y(x), and edits, evaluates, draws and streams it. A
 * section runs between two neighbouring keys and takes its shape from the left key's outType;
 * evaluation, splitting and path building get its Bezier control points from one helper, so they
 * agree on the shape. Edits clear m_settled, and recalculate() sets it again once the automatic
 * tangents are rebuilt and the keys are found in rising x. While it is set, lookups by x may
 * search by halves; otherwise they walk the list. The vertex source keeps its own cursor, which
 * rewind() must reset before each pass.
 */
#include "kernel/geometry/spline.h"

#include "kernel/geometry/fb_bezier_curve.h"
#include "kernel/geometry/fb_bezier_intersection.h"
#include "kernel/geometry/stream_utils.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace krel {

namespace {


// Bernstein form for one coordinate, so t = 0 gives a and t = 1 gives d. For example a = b = 0, c
// = d = 1 and t = 0.5 gives 0.375 + 0.125 = 0.5.
double cubic(double a, double b, double c, double d, double t)
{
    const double mt = 1.0 - t;
    return a * mt * mt * mt + 3.0 * b * mt * mt * t + 3.0 * c * mt * t * t + d * t * t * t;
}

point_d cubicPoint(const point_d& p0, const point_d& p1, const point_d& p2, const point_d& p3, double t)
{
    return point_d(cubic(p0.x, p1.x, p2.x, p3.x, t), cubic(p0.y, p1.y, p2.y, p3.y, t));
}

// Control points of the section from key q to key p; the control x values
// stay inside [q.x, p.x].
void sectionControls(const SplinePoint& q, const SplinePoint& p, point_d& c1, point_d& c2)
{
    // Only x is cut, not y, so a tangent longer than the section becomes steeper: with q.x = 0,
    // out.x = 15 and p.x = 10 the control point lands at x = 10 with its full y offset.
    c1 = point_d(std::min(q.x + q.out.x, p.x), q.y + q.out.y);
    c2 = point_d(std::max(q.x, p.x + p.in.x), p.y + p.in.y);
}

// The tangents start at zero length; because autoTangents is on, the next recalculate() gives them
// their real length.
SplinePoint newKey(double x, double y, SplinePoint::SplineType type)
{
    SplinePoint k(x, y, type);
    k.tangentsLinked = true;
    k.autoTangents = true;
    return k;
}

} // namespace

// The tolerance is relative, so it shrinks with the values: near 1000 a gap of 5e-10 still counts
// as the same key (500 <= 1000), one of 2e-9 does not (2000 > 1000). Zero matches nothing but
// zero, and NaN matches nothing.
bool splineSameX(double a, double b)
{
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

// ---- SplinePoint ----

void SplinePoint::setPosition(const point_d& p)
{
    // Each lock holds its own axis, so a key with only x locked still takes the new y. Callers
    // that move a key to merge or drag it rely on this and must not assume that x changed.
    if (!xLocked)
        x = p.x;
    if (!yLocked)
        y = p.y;
}

void SplinePoint::setIn(const point_d& p, bool keepOpposite)
{
    // The old direction has to be read before the tangent is overwritten, since the opposite
    // tangent turns by the difference.
    const double oldAngle = std::atan2(in.y, in.x);
    in = point_d(p.x - x, p.y - y);
    if (in.x > 0.0)
        in.x = 0.0;
    // The out tangent keeps its length and turns by the same angle. With in going from (-1, 0) to
    // (-1, -1) and out = (2, 0), the angle goes from pi to -3pi/4, a change of -7pi/4, which is
    // the same as +pi/4, so out becomes about (1.41, 1.41).
    if (tangentsLinked && keepOpposite) {
        const double newAngle = std::atan2(in.y, in.x);
        const double length = std::hypot(out.x, out.y);
        const double theta = std::atan2(out.y, out.x) + newAngle - oldAngle;
        out = point_d(length * std::cos(theta), length * std::sin(theta));
    }
    // A tangent set by hand must survive recalculate(), which rewrites the tangents of keys that
    // still have this flag.
    autoTangents = false;
}

void SplinePoint::setOut(const point_d& p, bool keepOpposite)
{
    const double oldAngle = std::atan2(out.y, out.x);
    out = point_d(p.x - x, p.y - y);
    // The clamp comes before the new angle is taken, so a linked in tangent follows the direction
    // that is actually stored, not the one asked for.
    if (out.x < 0.0)
        out.x = 0.0;
    if (tangentsLinked && keepOpposite) {
        const double newAngle = std::atan2(out.y, out.x);
        const double length = std::hypot(in.x, in.y);
        const double theta = std::atan2(in.y, in.x) + newAngle - oldAngle;
        in = point_d(length * std::cos(theta), length * std::sin(theta));
        // The turn can carry the in tangent past the vertical, so it is clamped again; its length
        // then shrinks to the y part.
        if (in.x > 0.0)
            in.x = 0.0;
    }
    autoTangents = false;
}

// Unlike setIn(), this leaves the opposite tangent and autoTangents alone, which is what lets
// recalculateSection() use it, through setAutoIn(), without turning the automatic mode off.
void SplinePoint::setInRelative(const point_d& offset)
{
    in = offset;
    if (in.x > 0.0)
        in.x = 0.0;
}

void SplinePoint::setOutRelative(const point_d& offset)
{
    out = offset;
    if (out.x < 0.0)
        out.x = 0.0;
}

void SplinePoint::setAutoIn(const point_d& offset) { setInRelative(offset); }
void SplinePoint::setAutoOut(const point_d& offset) { setOutRelative(offset); }

// Compares exactly, without the tolerance of splineSameX(); a key that holds a NaN is unequal even
// to itself.
bool operator==(const SplinePoint& a, const SplinePoint& b)
{
    return a.x == b.x && a.y == b.y && a.in.x == b.in.x && a.in.y == b.in.y && a.out.x == b.out.x
        && a.out.y == b.out.y && a.xLocked == b.xLocked && a.yLocked == b.yLocked
        && a.tangentsLinked == b.tangentsLinked && a.inType == b.inType && a.outType == b.outType
        && a.autoTangents == b.autoTangents;
}

// ---- Spline: editing ----

size_t Spline::lowerBound(double x) const
{
    // Requires keys in rising x without NaN, which is not checked here. Returns the key count when
    // every key lies before x, so callers test the index before using it.
    return size_t(std::lower_bound(m_points.begin(), m_points.end(), x,
                                   [](const SplinePoint& k, double v) { return k.x < v; })
                  - m_points.begin());
}

// Walks from the front instead of searching by halves, so it also works on keys that are out of
// order. Returns the index of the new or updated key.
unsigned Spline::insert(const SplinePoint& key)
{
    m_settled = false;
    for (size_t i = 0; i < m_points.size(); ++i) {
        SplinePoint& k = m_points[i];
        if (k.x >= key.x) {
            // A key at the same x is moved, not doubled: it takes the new position as far as its
            // locks allow, and keeps its own tangents, types and flags.
            if (splineSameX(k.x, key.x)) {
                k.setPosition(key.position());
                return unsigned(i);
            }
            m_points.insert(m_points.begin() + std::ptrdiff_t(i), key);
            return unsigned(i);
        }
    }
    m_points.push_back(key);
    return unsigned(m_points.size() - 1);
}

// Adds a key on the existing curve. Outside the key range the new key repeats the end key's y,
// because value() is constant there; inside a Curve section the section is split so that its shape
// stays.
unsigned Spline::insertPointAtX(double x)
{
    m_settled = false;
    if (m_points.empty()) {
        m_points.push_back(newKey(x, 0.0, SplinePoint::Linear));
        return 0;
    }
    // Copies, not references: the insertions below can move the vector's storage.
    const SplinePoint first = m_points.front();
    const SplinePoint last = m_points.back();
    if (x < first.x) {
        m_points.insert(m_points.begin(), newKey(x, first.y, first.outType));
        return 0;
    }
    if (x > last.x) {
        m_points.push_back(newKey(x, last.y, last.outType));
        return unsigned(m_points.size() - 1);
    }
    size_t i = 0;
    while (i < m_points.size() && !(m_points[i].x >= x))
        ++i;
    // An x that meets a neighbouring key exactly, or a NaN, adds nothing.
    if (i >= m_points.size() || i == 0 || x == m_points[i].x || x == m_points[i - 1].x)
        return 0;

    const SplinePoint q = m_points[i - 1];
    const SplinePoint p = m_points[i];
    switch (q.outType) {
    case SplinePoint::Linear:
    case SplinePoint::Step:
        m_points.insert(m_points.begin() + std::ptrdiff_t(i), newKey(x, value(x, false), q.outType));
        return unsigned(i);
    case SplinePoint::Curve: {
        const point_d p0 = q.position();
        const point_d p3 = p.position();
        point_d c1;
        point_d c2;
        sectionControls(q, p, c1, c2);
        const point_d target(x, value(x, false));
        double t = 0.5;
        double w = 0.5;
        auto distance2 = [&](double s) {
            const point_d c = cubicPoint(p0, c1, c2, p3, s);
            return (c.x - target.x) * (c.x - target.x) + (c.y - target.y) * (c.y - target.y);
        };
        // Searches for the parameter of the curve point nearest to the target. The step halves
        // from 0.25 down to 1/8192, so t ends within about 0.0001 of the best value and never
        // reaches 0 or 1, and neither half of the split is empty.
        for (int iteration = 0; iteration < 12; ++iteration) {
            w /= 2.0;
            t = distance2(t + w) < distance2(t - w) ? t + w : t - w;
        }
        // De Casteljau's construction: p0, a, l and the new point control the left half, and the
        // new point, r, b and p3 the right half. At t = 0.5 each step is simply a midpoint.
        const point_d a(p0.x + t * (c1.x - p0.x), p0.y + t * (c1.y - p0.y));
        const point_d m(c1.x + t * (c2.x - c1.x), c1.y + t * (c2.y - c1.y));
        const point_d b(c2.x + t * (p3.x - c2.x), c2.y + t * (p3.y - c2.y));
        const point_d l(a.x + t * (m.x - a.x), a.y + t * (m.y - a.y));
        const point_d r(m.x + t * (b.x - m.x), m.y + t * (b.y - m.y));
        const double y = l.y + t * (r.y - l.y);

        // The outer tangents shrink to fit their halves, or the curve would bulge. The flags of
        // these two keys are left alone, so a neighbour with automatic tangents gets them replaced
        // at the next recalculate().
        m_points[i - 1].setOutRelative(point_d(a.x - p0.x, a.y - p0.y));
        m_points[i].setInRelative(point_d(b.x - p3.x, b.y - p3.y));
        SplinePoint key(x, y, SplinePoint::Curve);
        // Offsets are taken from the requested x, not from the x found at t, because the key is
        // stored at the requested x.
        key.in = point_d(l.x - x, l.y - y);
        key.out = point_d(r.x - x, r.y - y);
        key.tangentsLinked = true;
        key.autoTangents = false;
        m_points.insert(m_points.begin() + std::ptrdiff_t(i), key);
        return unsigned(i);
    }
    default:
        return unsigned(i);
    }
}

// The first key cannot be removed by index, and an index past the end is ignored. The neighbours'
// automatic tangents still fit the old spacing until recalculate() runs.
void Spline::remove(unsigned index)
{
    m_settled = false;
    if (index == 0 || index >= m_points.size())
        return;
    m_points.erase(m_points.begin() + std::ptrdiff_t(index));
}

// Needs the keys in order, since it searches by halves whether or not they are settled. The first
// key can be removed this way, unlike through remove().
void Spline::removePointAtX(double x)
{
    m_settled = false;
    const size_t i = lowerBound(x);
    if (i < m_points.size() && splineSameX(m_points[i].x, x))
        m_points.erase(m_points.begin() + std::ptrdiff_t(i));
}

bool Spline::hasPointAtX(double x) const
{
    const size_t i = lowerBound(x);
    return i < m_points.size() && splineSameX(m_points[i].x, x);
}

// Returns the key's index after the move, which callers must use from then on. The key changes
// places with one neighbour at most: with keys at 0, 5 and 10, moving the first to 7 gives 5, 7,
// 10 and returns 1. A jump over several keys needs sort() afterwards.
unsigned Spline::setPointPosition(unsigned index, const point_d& p)
{
    m_settled = false;
    if (index >= m_points.size())
        return index;
    m_points[index].setPosition(p);
    if (size_t(index) + 1 < m_points.size() && m_points[index].x > m_points[index + 1].x) {
        std::swap(m_points[index], m_points[index + 1]);
        return index + 1;
    }
    if (index > 0 && m_points[index].x < m_points[index - 1].x) {
        std::swap(m_points[index], m_points[index - 1]);
        return index - 1;
    }
    return index;
}

void Spline::sort()
{
    m_settled = false;
    // NaN positions go last so that the ordering stays strict and weak.
    std::sort(m_points.begin(), m_points.end(), [](const SplinePoint& a, const SplinePoint& b) {
        if (std::isnan(a.x))
            return false;
        if (std::isnan(b.x))
            return true;
        return a.x < b.x;
    });
}

// Key index + 1 must exist. Automatic tangents are flat and reach 0.33 of the way: for keys 10
// apart, out is (3.3, 0) and in is (-3.3, 0). If the keys are out of order dx is negative, and the
// setters clamp both to zero length.
void Spline::recalculateSection(size_t index)
{
    const double dx = m_points[index + 1].x - m_points[index].x;
    if (m_points[index].autoTangents)
        m_points[index].setAutoOut(point_d(0.33 * dx, 0.0));
    if (m_points[index + 1].autoTangents)
        m_points[index + 1].setAutoIn(point_d(-0.33 * dx, 0.0));
}

void Spline::recalculate()
{
    // Written as j + 1 < size because size() - 1 would wrap round on an empty list. The first
    // key's in tangent and the last key's out tangent belong to no section and stay as they are.
    for (size_t j = 0; j + 1 < m_points.size(); ++j)
        recalculateSection(j);
    // A key's tangents follow from its own x and its neighbours' alone, so
    // from here on a new key changes only the two sections beside it. The
    // binary search that finds its place needs the keys in order.
    m_settled = true;
    // The first NaN or falling x clears the flag and ends the loop. An empty list counts as
    // settled.
    for (size_t j = 0; j < m_points.size() && m_settled; ++j)
        m_settled = !std::isnan(m_points[j].x) && (j == 0 || m_points[j - 1].x <= m_points[j].x);
}

unsigned Spline::insertAndRecalculate(const SplinePoint& key)
{
    // Without settled keys the search could land anywhere, and other tangents may be stale too, so
    // everything is redone. A NaN has no place in the order and also goes this way.
    if (!m_settled || std::isnan(key.x)) {
        const unsigned at = insert(key);
        recalculate();
        return at;
    }
    // The place `insert` finds by walking from the front. A key that meets
    // one at the same x takes its place between the same neighbours, so
    // the order holds either way.
    const size_t i = lowerBound(key.x);
    if (i < m_points.size() && splineSameX(m_points[i].x, key.x))
        m_points[i].setPosition(key.position());
    else
        m_points.insert(m_points.begin() + std::ptrdiff_t(i), key);
    // A key at either end has only one section. Inserting an automatic key at 4 between automatic
    // keys at 0 and 10 sets tangents of 1.32 on the left section and 1.98 on the right. The flag
    // stays set, so a run of insertions keeps using the short way.
    if (i > 0)
        recalculateSection(i - 1);
    if (i + 1 < m_points.size())
        recalculateSection(i);
    return unsigned(i);
}

// Finds the first key strictly past x, so a key exactly at x is skipped. The index pointer may be
// null, and it is not written when the result is false.
bool Spline::nextPoint(double x, unsigned* index) const
{
    if (m_points.empty() || x >= m_points.back().x)
        return false;
    // Keys in order: the first key past x is found by halves, as the walk
    // below finds it (x below the last key, so there is one).
    if (m_settled && !std::isnan(x)) {
        const size_t i = size_t(std::upper_bound(m_points.begin(), m_points.end(), x,
                                                 [](double v, const SplinePoint& k) { return v < k.x; })
                                - m_points.begin());
        if (index)
            *index = unsigned(i);
        return true;
    }
    for (size_t i = 0; i < m_points.size(); ++i) {
        if (m_points[i].x > x) {
            if (index)
                *index = unsigned(i);
            return true;
        }
    }
    return false;
}

bool Spline::previousPoint(double x, unsigned* index) const
{
    if (m_points.empty() || m_points.front().x >= x)
        return false;
    // Keys in order: the last key before x is the one ahead of the first
    // key at or past it (x above the first key, so there is one).
    if (m_settled && !std::isnan(x)) {
        if (index)
            *index = unsigned(lowerBound(x) - 1);
        return true;
    }
    // The test comes before the decrement takes effect in the body, so the unsigned index visits 0
    // and then stops without wrapping into the loop.
    for (size_t i = m_points.size(); i-- > 0;) {
        if (m_points[i].x < x) {
            if (index)
                *index = unsigned(i);
            return true;
        }
    }
    return false;
}

// ---- Evaluation ----

double Spline::value(double x, bool useClipping) const
{
    if (m_points.empty())
        return 0.0;
    if (m_points.front().x >= x)
        return m_points.front().y;
    if (x >= m_points.back().x)
        return m_points.back().y;

    // The section's end: the first key at or past x. Keys in order are
    // searched by halves; the first key lies before x here, so the search
    // answers what the walk from the second key answers. Keys out of order
    // (or a NaN x) take the walk.
    size_t i = 1;
    if (m_settled && !std::isnan(x)) {
        i = lowerBound(x);
    } else {
        while (i < m_points.size() && !(m_points[i].x >= x))
            ++i;
    }
    if (i >= m_points.size())
        return m_points.back().y; // only reachable with a NaN x
    const SplinePoint& p = m_points[i];
    const SplinePoint& q = m_points[i - 1];
    // A hit on the end key returns its stored y directly, so rounding in the solver cannot disturb
    // it and a Step section already shows the new value there.
    if (splineSameX(p.x, x))
        return p.y;

    switch (q.outType) {
    case SplinePoint::Linear: {
        // The section meets the vertical line through x.
        const double den = -1e7 * (p.x - q.x);
        if (std::fabs(den) < 1e-30)
            return q.y; // keys too close to interpolate between
        // The factors of 1e7 cancel, leaving plain interpolation. From (0, 0) to (10, 20) at x =
        // 2.5: den is -1e8, and 20 * -2.5e7 / -1e8 gives 5.
        return q.y + (p.y - q.y) * (1e7 * (q.x - x)) / den;
    }
    case SplinePoint::Curve: {
        point_d c1;
        point_d c2;
        sectionControls(q, p, c1, c2);
        if (useClipping) {
            FBBezierCurve curve(q.position(), c1, c2, p.position());
            // The vertical line spans y from 500000 to -500000, so a crossing outside that range
            // is not found and the result is 0. With several hits the last one reported wins; the
            // callback deletes each hit after copying its point.
            FBBezierCurve line(point_d(x, 500000.0), point_d(x, -500000.0));
            bool found = false;
            point_d last(0.0, 0.0);
            curve.intersectionsWithBezierCurve(&line, nullptr, [&](FBBezierIntersection* hit, bool*) {
                hit->computeCurve1();
                last = hit->point;
                found = true;
                delete hit;
            });
            return found ? last.y : 0.0;
        }
        // Shifting the control x values by x turns the question into finding t where the cubic is
        // zero. The Bernstein values are then rewritten as d*t^3 + a*t^2 + b*t + c.
        const double y0 = q.x - x;
        const double y1 = c1.x - x;
        const double y2 = c2.x - x;
        const double y3 = p.x - x;
        double d = 3.0 * y1 - y0 - 3.0 * y2 + y3;
        double a = 3.0 * y0 - 6.0 * y1 + 3.0 * y2;
        double b = 3.0 * y1 - 3.0 * y0;
        double c = y0;
        double roots[3];
        int count = 0;
        // Nearly zero leading terms are dropped, since dividing by them would blow up. Automatic
        // tangents over a width of 10 give d = 9.9 - 20.1 + 10 = -0.2, so they take the cubic
        // branch; control points at exact thirds give d = 0 and a = 0, and the linear one.
        if (std::fabs(d) < 1e-5) {
            if (std::fabs(a) < 1e-5) {
                if (std::fabs(b) >= 1e-5)
                    roots[count++] = -c / b;
            } else {
                // A negative discriminant makes both roots NaN, and these fail the range test
                // below.
                const double s = std::sqrt(b * b - 4.0 * a * c);
                roots[count++] = (s - b) / (2.0 * a);
                roots[count++] = (-b - s) / (2.0 * a);
            }
        } else {
            a /= d;
            b /= d;
            c /= d;
            // Cardano's method on the normalised cubic; subtracting a / 3 from each root undoes
            // the shift that removed the square term. The sign of disc tells three real roots
            // (negative) from one (positive), with zero for a repeated root.
            const double e = (3.0 * b - a * a) / 9.0;
            const double f = (2.0 * a * a * a - 9.0 * a * b + 27.0 * c) / 54.0;
            const double disc = f * f + e * e * e;
            if (disc < 0.0) {
                const double r = std::sqrt(-e * -e * -e);
                // The clamp guards against rounding that pushes the ratio just past 1, where acos
                // would return NaN.
                const double phi = std::acos(std::clamp(-f / r, -1.0, 1.0));
                const double k = 2.0 * std::cbrt(r);
                roots[count++] = k * std::cos(phi / 3.0) - a / 3.0;
                roots[count++] = k * std::cos((phi + 2.0 * kPi) / 3.0) - a / 3.0;
                roots[count++] = k * std::cos((phi + 4.0 * kPi) / 3.0) - a / 3.0;
            } else if (disc == 0.0) {
                const double u = f < 0.0 ? std::cbrt(-f) : -std::cbrt(f);
                roots[count++] = 2.0 * u - a / 3.0;
                roots[count++] = -u - a / 3.0;
            } else {
                const double s = std::sqrt(disc);
                roots[count++] = std::cbrt(s - f) - std::cbrt(s + f) - a / 3.0;
            }
        }
        // The first root inside the section gives the parameter for y. If none lies in [0, 1], the
        // left key's value is used.
        for (int r = 0; r < count; ++r) {
            const double t = roots[r];
            if (t >= 0.0 && t <= 1.0)
                return cubic(q.y, c1.y, c2.y, p.y, t);
        }
        return q.y;
    }
    // Step holds the left key's y until the next key, as does any type value outside the enum.
    default:
        return q.y;
    }
}

QPainterPath Spline::path() const
{
    QPainterPath result;
    if (m_points.empty())
        return result;
    result.moveTo(m_points.front().x, m_points.front().y);
    for (size_t i = 1; i < m_points.size(); ++i) {
        const SplinePoint& q = m_points[i - 1];
        const SplinePoint& p = m_points[i];
        switch (q.outType) {
        case SplinePoint::Curve: {
            point_d c1;
            point_d c2;
            sectionControls(q, p, c1, c2);
            result.cubicTo(c1.x, c1.y, c2.x, c2.y, p.x, p.y);
            break;
        }
        case SplinePoint::Linear:
            result.lineTo(p.x, p.y);
            break;
        // Two lines, across and then up or down: from (0, 1) to (10, 5) the path goes through (10,
        // 1).
        case SplinePoint::Step:
            result.lineTo(p.x, q.y);
            result.lineTo(p.x, p.y);
            break;
        default:
            break;
        }
    }
    return result;
}

// Sub-step 1 means that the key itself comes next. A new Spline starts at 0, so this call is
// needed before the first pass too.
void Spline::rewind(unsigned)
{
    m_vertexIndex = 0;
    m_subStep = 1;
}

// Gives one vertex per call. m_subStep tells what is due: 1 the key, 2 its outgoing control point,
// 0 the incoming control point of the key just reached. Two Curve keys yield key (1), out (4), in
// (4), key (4), then 0. Either output pointer may be null.
unsigned Spline::vertex(double* x, double* y)
{
    const size_t n = m_points.size();
    const unsigned i = m_vertexIndex;
    if (i >= n)
        return 0;
    const SplinePoint& k = m_points[i];
    auto output = [x, y](double vx, double vy) {
        if (x)
            *x = vx;
        if (y)
            *y = vy;
    };
    if (k.outType == SplinePoint::Linear && m_subStep != 0) {
        output(k.x, k.y);
        m_vertexIndex = i + 1;
        return i == 0 ? 1u : 2u;
    }
    if (k.outType != SplinePoint::Linear && m_subStep == 2) {
        if (size_t(i) + 1 < n) {
            const SplinePoint& next = m_points[i + 1];
            output(std::min(k.x + k.out.x, next.x), k.y + k.out.y);
            m_subStep = 0;
            m_vertexIndex = i + 1;
            return 4;
        }
        // The last key has no outgoing section; moving the index past the end makes later calls
        // return 0 as well.
        m_vertexIndex = i + 1;
        return 0;
    }
    if (m_subStep == 0 && i > 0) {
        const SplinePoint& previous = m_points[i - 1];
        output(std::max(previous.x, k.x + k.in.x), k.y + k.in.y);
        m_subStep = 1;
        return 4;
    }
    output(k.x, k.y);
    ++m_subStep;
    if (i == 0 && m_subStep == 2)
        return 1;
    if (i > 0 && m_points[i - 1].outType == SplinePoint::Linear)
        return 2;
    return 4;
}

// Covers the key positions only; a Curve section whose tangents rise above its keys can leave
// these bounds.
bounds_d Spline::bounds() const
{
    bounds_d b;
    for (const SplinePoint& k : m_points)
        b.include(k.x, k.y);
    return b;
}

unsigned Spline::memoryUsage() const
{
    return unsigned(sizeof(Spline) + m_points.size() * sizeof(SplinePoint));
}

// The vertex cursor and m_settled are working state and do not count as a difference.
bool operator==(const Spline& a, const Spline& b) { return a.m_points == b.m_points; }

double test_calc_bezier_y(const point_d& p0, const point_d& p1, const point_d& p2, const point_d& p3, double x)
{
    double t = 0.5;
    double step = 0.5;
    double a = t + step;
    double b = t - step;
    // Each round halves the step and moves t to the probe whose x is nearer, ending with a step of
    // 1/128. A tie stops the search early, with a and b left on either side of t.
    for (int i = 0; i < 6; ++i) {
        step /= 2.0;
        a = t + step;
        b = t - step;
        const double ea = (cubic(p0.x, p1.x, p2.x, p3.x, a) - x) * (cubic(p0.x, p1.x, p2.x, p3.x, a) - x);
        const double eb = (cubic(p0.x, p1.x, p2.x, p3.x, b) - x) * (cubic(p0.x, p1.x, p2.x, p3.x, b) - x);
        if (ea == eb)
            break;
        t = ea < eb ? a : b;
    }
    const double ya = cubic(p0.y, p1.y, p2.y, p3.y, a);
    const double yb = cubic(p0.y, p1.y, p2.y, p3.y, b);
    return yb + (ya - yb) * (x - b) / (a - b);
}

// ---- Streams ----

QDataStream& operator<<(QDataStream& s, const SplinePoint& p)
{
    // The order and widths here must match both readers below; the block reader depends on fixed
    // byte offsets. The doubles follow the stream's precision, so the record is 62 bytes only at
    // double precision.
    s << qint16(1);
    s << p.x << p.y << p.in.x << p.in.y << p.out.x << p.out.y;
    s << p.xLocked << p.yLocked << p.tangentsLinked;
    s << qint32(p.inType) << qint32(p.outType);
    s << p.autoTangents;
    return s;
}

namespace {

// A key record: qint16 version, six doubles, three bools, two qint32 and a
// bool, 62 bytes at double precision.
constexpr int kSplinePointRecordSize = 62;

template <typename T>
T splinePointField(const char* at, QDataStream::ByteOrder order)
{
    T value;
    // Copied, not cast, because fields such as the one at offset 53 are not aligned for their
    // type.
    std::memcpy(&value, at, sizeof value);
    return order == QDataStream::BigEndian ? qFromBigEndian(value) : qFromLittleEndian(value);
}

double splinePointDouble(const char* at, QDataStream::ByteOrder order)
{
    // Bytes are swapped while the value is still an integer, so no double is ever formed from
    // bytes in the wrong order.
    const quint64 bits = splinePointField<quint64>(at, order);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QDataStream& readSplinePointByField(QDataStream& s, SplinePoint& p)
{
    qint16 version = 0;
    qint32 inType = 0;
    qint32 outType = 0;
    SplinePoint k;
    s >> version;
    s >> k.x >> k.y >> k.in.x >> k.in.y >> k.out.x >> k.out.y;
    s >> k.xLocked >> k.yLocked >> k.tangentsLinked;
    s >> inType >> outType;
    s >> k.autoTangents;
    k.inType = SplinePoint::SplineType(inType);
    k.outType = SplinePoint::SplineType(outType);
    // The caller's key is replaced only after a whole record was read; on failure it keeps its old
    // value.
    if (s.status() == QDataStream::Ok)
        p = k;
    return s;
}

} // namespace

QDataStream& operator>>(QDataStream& s, SplinePoint& p)
{
    // Tracks hold many keys: one device read per key instead of one per
    // field. At single precision the doubles are shorter; those streams
    // read field by field.
    if (s.floatingPointPrecision() != QDataStream::DoublePrecision)
        return readSplinePointByField(s, p);
    char raw[kSplinePointRecordSize];
    // A short read does not mark the stream by itself, so the status is set here;
    // readCountedEntries() depends on it to stop.
    if (s.readRawData(raw, kSplinePointRecordSize) != kSplinePointRecordSize) {
        s.setStatus(QDataStream::ReadPastEnd);
        return s;
    }
    if (s.status() != QDataStream::Ok)
        return s;
    // Raw reads bypass the stream's own conversion, so its byte order is applied by hand. The
    // version fills bytes 0 and 1, which puts x at 2 and the other doubles every 8 bytes after it.
    const QDataStream::ByteOrder order = s.byteOrder();
    SplinePoint k;
    k.x = splinePointDouble(raw + 2, order);
    k.y = splinePointDouble(raw + 10, order);
    k.in.x = splinePointDouble(raw + 18, order);
    k.in.y = splinePointDouble(raw + 26, order);
    k.out.x = splinePointDouble(raw + 34, order);
    k.out.y = splinePointDouble(raw + 42, order);
    k.xLocked = raw[50] != 0;
    k.yLocked = raw[51] != 0;
    k.tangentsLinked = raw[52] != 0;
    k.inType = SplinePoint::SplineType(splinePointField<qint32>(raw + 53, order));
    k.outType = SplinePoint::SplineType(splinePointField<qint32>(raw + 57, order));
    k.autoTangents = raw[61] != 0;
    p = k;
    return s;
}

QDataStream& operator<<(QDataStream& s, const Spline& spline)
{
    s << qint16(1);
    s << quint32(spline.m_points.size());
    for (const SplinePoint& k : spline.m_points)
        s << k;
    return s;
}

QDataStream& operator>>(QDataStream& s, Spline& spline)
{
    qint16 version = 0;
    quint32 count = 0;
    s >> version >> count;
    std::vector<SplinePoint> keys;
    readCountedEntries<SplinePoint>(s, std::int64_t(count), keys);
    // Keys read before the failure are dropped too, so a damaged stream gives an empty spline and
    // not a partial one.
    if (s.status() != QDataStream::Ok)
        keys.clear();
    spline.m_points = std::move(keys);
    // Stored keys may be in any order, so lookups walk the list until recalculate() has checked
    // them.
    spline.m_settled = false;
    return s;
}

} // namespace krel
