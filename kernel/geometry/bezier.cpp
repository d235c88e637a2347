/*
 * Evaluates, measures, splits, offsets and intersects Bezier curves held as control points.
 * update() derives the control points of the successive derivatives into dpoints, which
 * derivative, normal, extrema and bbox read, so it has to run after a change to points, as the
 * constructors and scale do. intersects passes straight curves to lineIntersects, which solves a
 * cubic, and halves curved pairs until their boxes are tiny. split supports that by carrying t1
 * and t2 along, so that a fragment knows which parameter range of the starting curve it covers.
 */
#include "kernel/geometry/bezier.h"


#include <algorithm>
#include <cmath>

namespace krel::arcwise {

namespace {


point_d computeOver(const std::vector<point_d>& p, double t)
{
    if (p.empty())
        return point_d(0.0, 0.0);
    // Parameters at or below 0 give the first point exactly, while those above 1 are not clamped
    // and extrapolate.
    if (t <= 0.0)
        return p[0];
    const double mt = 1.0 - t;
    switch (p.size()) {
    case 1:
        return p[0];
    case 2:
        return point_d(mt * p[0].x + t * p[1].x, mt * p[0].y + t * p[1].y);
    case 3: {
        const double a = mt * mt, b = 2.0 * mt * t, c = t * t;
        return point_d(a * p[0].x + b * p[1].x + c * p[2].x, a * p[0].y + b * p[1].y + c * p[2].y);
    }
    case 4: {
        // Bernstein weights, which sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        const double a = mt * mt * mt, b = 3.0 * t * mt * mt, c = 3.0 * t * t * mt, d = t * t * t;
        return point_d(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
                       a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y);
    }
    default: {
        // Higher degrees are not made by this system; de Casteljau keeps them sound.
        std::vector<point_d> q(p);
        // Works in place: j must ascend, because q[j] is overwritten only after its last use and
        // q[j + 1] still holds the previous level.
        for (size_t level = q.size() - 1; level > 0; --level)
            for (size_t j = 0; j < level; ++j)
                q[j] = point_d(mt * q[j].x + t * q[j + 1].x, mt * q[j].y + t * q[j + 1].y);
        return q[0];
    }
    }
}

// The roots in [0, 1] of a derivative given by its n (2 or 3) values,
// appended to out; at most two.
void derivativeRoots(const double* v, std::size_t n, double* out, int& count)
{
    auto keep = [out, &count](double r) {
        if (r >= 0.0 && r <= 1.0)
            out[count++] = r;
    };
    if (n == 3) {
        const double a = v[0], b = v[1], c = v[2];
        const double d = a - 2.0 * b + c;
        if (d != 0.0) {
            // A negative radicand gives NaN, which fails both comparisons in keep, so a derivative
            // without real roots adds nothing.
            const double s = std::sqrt(b * b - a * c);
            keep(-(b - a - s) / d);
            keep(-(b - a + s) / d);
        } else if (b != c) {
            // With d zero the quadratic has become linear: values 3, 1, -1 give (2 + 1) / (2 * 2)
            // = 0.75.
            keep((2.0 * b - c) / (2.0 * (b - c)));
        }
    } else if (n == 2) {
        const double a = v[0], b = v[1];
        if (a != b)
            keep(a / (a - b));
    }
}

// The parameters of one axis's extrema, sorted: the roots of the first
// derivative and, for a cubic, of the second; at most three. Kept on the
// stack: bounding boxes ask for them for every curve of every cut.
int axisExtrema(const std::vector<std::vector<point_d>>& dpoints, unsigned order, int axis, double (&out)[3])
{
    int count = 0;
    for (std::size_t level = 0; level < dpoints.size() && level < 2; ++level) {
        // Roots of a cubic's second derivative mark inflections rather than extrema. For bbox they
        // merely add another point of the curve, which cannot make the box too large.
        if (level == 1 && order != 3)
            break;
        const std::vector<point_d>& d = dpoints[level];
        if (d.size() != 2 && d.size() != 3)
            continue;
        double v[3];
        for (std::size_t i = 0; i < d.size(); ++i)
            v[i] = axis == 0 ? d[i].x : d[i].y;
        derivativeRoots(v, d.size(), out, count);
    }
    std::sort(out, out + count);
    return count;
}

// Intersection of the line p1-p2 with the line p3-p4; (0, 0) when parallel.
point_d lineLineIntersection(point_d p1, point_d p2, point_d p3, point_d p4)
{
    // The shared denominator d is zero for parallel lines, and (0, 0) is also a possible real
    // crossing, so a caller that must tell them apart checks first, as scale does.
    const double nx = (p1.x * p2.y - p1.y * p2.x) * (p3.x - p4.x) - (p1.x - p2.x) * (p3.x * p4.y - p3.y * p4.x);
    const double ny = (p1.x * p2.y - p1.y * p2.x) * (p3.y - p4.y) - (p1.y - p2.y) * (p3.x * p4.y - p3.y * p4.x);
    const double d = (p1.x - p2.x) * (p3.y - p4.y) - (p1.y - p2.y) * (p3.x - p4.x);
    if (d == 0.0)
        return point_d(0.0, 0.0);
    return point_d(nx / d, ny / d);
}

void sortUnique(std::vector<double>& v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Coincident curves multiply the overlapping pairs at every level, and
// non-finite coordinates never shrink below the threshold; these caps keep
// the subdivision finite in both cases.
constexpr int kMaxIntersectDepth = 48;
// Counts calls over the whole recursion, not per branch: 16384 in total.
constexpr int kIntersectBudget = 1 << 14;

} // namespace

Bezier::Bezier(const std::vector<point_d>& controlPoints) : points(controlPoints)
{
    // An empty curve and a single point both get order 0, so code that reads points has to check
    // their number as well.
    order = points.empty() ? 0u : unsigned(points.size() - 1);
    update();
}

Bezier::Bezier(std::initializer_list<point_d> controlPoints) : Bezier(std::vector<point_d>(controlPoints)) {}

void Bezier::update()
{
    dpoints.clear();
    std::vector<point_d> p = points;
    // c is the size of p, so c - 1 is the current degree. X values 0, 1, 3, 6 give 3, 6, 9, then
    // 6, 6, then 0.
    for (size_t c = p.size(); c > 1; --c) {
        const double f = double(c - 1);
        std::vector<point_d> list;
        list.reserve(c - 1);
        for (size_t j = 0; j + 1 < c; ++j)
            list.emplace_back(f * (p[j + 1].x - p[j].x), f * (p[j + 1].y - p[j].y));
        dpoints.push_back(list);
        p = std::move(list);
    }
}

point_d Bezier::compute(double t) const { return computeOver(points, t); }

point_d Bezier::derivative(double t) const
{
    if (dpoints.empty())
        return point_d(0.0, 0.0);
    return computeOver(dpoints[0], t);
}

point_d Bezier::normal(double t) const
{
    const point_d d = derivative(t);
    const double len = std::sqrt(d.x * d.x + d.y * d.y);
    // The tangent turned by 90 degrees and scaled to length 1: (3, 4) becomes (-0.8, 0.6). It
    // needs a nonzero derivative at t.
    return point_d(-d.y / len, d.x / len);
}

OffsetPoint Bezier::offset(double t, double d) const
{
    OffsetPoint r;
    r.normal = normal(t);
    r.point = compute(t);
    r.offset = point_d(r.point.x + d * r.normal.x, r.point.y + d * r.normal.y);
    return r;
}

Extrema Bezier::extrema() const
{
    Extrema e;
    double roots[3];
    for (int axis = 0; axis < 2; ++axis) {
        const int n = axisExtrema(dpoints, order, axis, roots);
        (axis == 0 ? e.x : e.y).assign(roots, roots + n);
    }
    e.values.reserve(e.x.size() + e.y.size());
    e.values = e.x;
    e.values.insert(e.values.end(), e.y.begin(), e.y.end());
    sortUnique(e.values);
    return e;
}

bounds_d Bezier::bbox() const
{
    bounds_d b;
    if (!points.empty()) {
        // On each axis the curve is widest at an end or where its derivative is zero, so the ends
        // and the extrema suffice; control points off the curve would make the box too big.
        b.include(points.front());
        b.include(points.back());
        double roots[3];
        for (int axis = 0; axis < 2; ++axis) {
            const int n = axisExtrema(dpoints, order, axis, roots);
            for (int i = 0; i < n; ++i)
                b.include(compute(roots[i]));
        }
    }
    // Stored even though the method is const, so each call writes to the curve.
    bounds = b;
    return b;
}

bool Bezier::overlaps(const Bezier& other) const
{
    const bounds_d a = bbox();
    const bounds_d b = other.bbox();
    return a.intersects(b);
}

std::vector<point_d> Bezier::hull(double t) const
{
    // Stores the de Casteljau levels one after another. For a cubic, 0 to 3 are the control
    // points, 4 to 6 and 7 to 8 the next levels, and 9 the curve point at t; split relies on this
    // layout.
    std::vector<point_d> q = points;
    size_t start = 0;
    size_t count = q.size();
    while (count > 1) {
        for (size_t j = 0; j + 1 < count; ++j) {
            // Copies rather than references, because emplace_back may reallocate q.
            const point_d a = q[start + j];
            const point_d b = q[start + j + 1];
            q.emplace_back(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
        }
        start += count;
        --count;
    }
    return q;
}

SplitResult Bezier::split(double s1, double s2) const
{
    SplitResult result;
    if (points.size() != 3 && points.size() != 4)
        return result; // a line (or anything else) has no split
    // A negative s2 asks for both halves at s1. Otherwise the part between s1 and s2 is wanted,
    // and it is returned in left.
    if (s1 <= 0.0 && s2 >= 0.0) {
        result.left = split(s2).left;
        return result;
    }
    if (s2 >= 1.0) {
        result.left = split(s1).right;
        return result;
    }
    const std::vector<point_d> q = hull(s1);
    if (points.size() == 3) {
        result.left = Bezier({q[0], q[3], q[5]});
        result.right = Bezier({q[5], q[4], q[2]});
    } else {
        // The left half takes the first point of each level, the right half the last point of each
        // level in reverse, so both share q[9].
        result.left = Bezier({q[0], q[4], q[7], q[9]});
        result.right = Bezier({q[9], q[8], q[6], q[3]});
    }
    // Maps s1 into the range this curve already covers: halving a fragment that spans 0.5 to 1
    // gives 0.75.
    const double mid = t1 + s1 * (t2 - t1);
    result.left.t1 = t1;
    result.left.t2 = mid;
    result.right.t1 = mid;
    result.right.t2 = t2;
    result.span = q;
    if (s2 >= 0.0) {
        // s2 has to be restated relative to the right half: 0.25 and 0.75 give 0.5 / 0.75, two
        // thirds of the way along it.
        const Bezier part = result.right.split((s2 - s1) / (1.0 - s1)).left;
        result = SplitResult();
        result.left = part;
    }
    return result;
}

std::vector<ParameterPair> Bezier::lineIntersects(const line_d& line) const
{
    std::vector<ParameterPair> result;
    if (points.size() != 4)
        return result;

    // Shifting p1 to the origin and turning the line onto the x axis makes y the signed distance
    // from the line, so crossings are the roots of y(t).
    const double angle = std::atan2(line.p2.y - line.p1.y, line.p2.x - line.p1.x);
    const double sn = std::sin(-angle);
    const double cs = std::cos(-angle);
    double y[4];
    for (int i = 0; i < 4; ++i) {
        const double dx = points[i].x - line.p1.x;
        const double dy = points[i].y - line.p1.y;
        y[i] = dx * sn + dy * cs;
    }

    auto approxZero = [](double v) { return std::fabs(v) < 1e-5; };
    std::vector<double> roots;
    auto add = [&roots](double t) {
        if (t >= 0.0 && t <= 1.0)
            roots.push_back(t);
    };

    // Power form: d is the factor of t cubed, a of t squared, b of t, and c the constant.
    double d = -y[0] + 3.0 * y[1] - 3.0 * y[2] + y[3];
    double a = 3.0 * y[0] - 6.0 * y[1] + 3.0 * y[2];
    double b = 3.0 * y[1] - 3.0 * y[0];
    double c = y[0];
    // Dividing by a tiny leading factor would blow up rounding errors, so the equation drops to a
    // quadratic or linear one. If b vanishes too, the curve runs parallel to the line or along it
    // and adds no root.
    if (approxZero(d)) {
        if (approxZero(a)) {
            if (!approxZero(b))
                add(-c / b);
        } else {
            const double q = std::sqrt(b * b - 4.0 * a * c);
            add((q - b) / (2.0 * a));
            add((-b - q) / (2.0 * a));
        }
    } else {
        a /= d;
        b /= d;
        c /= d;
        // Substituting t = u - a / 3 removes the square term and leaves u^3 + p * u + q = 0, which
        // is why a / 3 is subtracted from every root below.
        const double p = (3.0 * b - a * a) / 3.0;
        const double q = (2.0 * a * a * a - 9.0 * a * b + 27.0 * c) / 27.0;
        const double disc = (p / 3.0) * (p / 3.0) * (p / 3.0) + (q / 2.0) * (q / 2.0);
        if (disc < 0.0) {
            const double mp3 = -p / 3.0;
            const double r = std::sqrt(mp3 * mp3 * mp3);
            // Rounding can push the ratio slightly past 1, where acos would return NaN. For roots
            // 0, 0.5 and 1, p is -0.25, q is 0 and phi a quarter turn, giving 1, 0 and 0.5 in that
            // order.
            const double phi = std::acos(std::clamp(-q / (2.0 * r), -1.0, 1.0));
            const double k = 2.0 * std::cbrt(r);
            add(k * std::cos(phi / 3.0) - a / 3.0);
            add(k * std::cos((phi + 2.0 * kPi) / 3.0) - a / 3.0);
            add(k * std::cos((phi + 4.0 * kPi) / 3.0) - a / 3.0);
        } else if (disc == 0.0) {
            const double u = q / 2.0 < 0.0 ? std::cbrt(-q / 2.0) : -std::cbrt(q / 2.0);
            add(2.0 * u - a / 3.0);
            add(-u - a / 3.0);
        } else {
            const double s = std::sqrt(disc);
            add(std::cbrt(s - q / 2.0) - std::cbrt(s + q / 2.0) - a / 3.0);
        }
    }

    // The root's curve point lands on the line only up to rounding, so an
    // axis-aligned line (a box of zero height or width) needs a small margin.
    const double minX = std::min(line.p1.x, line.p2.x), maxX = std::max(line.p1.x, line.p2.x);
    const double minY = std::min(line.p1.y, line.p2.y), maxY = std::max(line.p1.y, line.p2.y);
    const double scaleRef = std::max({1.0, std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY)});
    const double eps = 1e-9 * scaleRef;
    std::vector<double> kept;
    // The roots belong to the infinite line. Their points already lie on it, so a box test is
    // enough to limit them to the stretch from p1 to p2.
    for (double t : roots) {
        const point_d p = compute(t);
        if (p.x >= minX - eps && p.x <= maxX + eps && p.y >= minY - eps && p.y <= maxY + eps)
            kept.push_back(t);
    }
    sortUnique(kept);

    const double lineLength = std::hypot(line.p2.x - line.p1.x, line.p2.y - line.p1.y);
    for (double t : kept) {
        const point_d p = compute(t);
        // Pairs the curve parameter with the fraction of the way from p1 to p2.
        result.emplace_back(t, std::hypot(p.x - line.p1.x, p.y - line.p1.y) / lineLength);
    }
    return result;
}

std::vector<ParameterPair> Bezier::intersects(const Bezier& other) const
{
    if (other.order < 2) {
        if (other.points.size() < 2)
            return {};
        const line_d line(other.points[0], other.points[1]);
        if (order >= 2)
            return lineIntersects(line);
        if (points.size() < 2)
            return {};
        return other.lineIntersects(line_d(points[0], points[1]));
    }
    if (order < 2) {
        if (points.size() < 2)
            return {};
        return other.lineIntersects(line_d(points[0], points[1]));
    }
    std::vector<ParameterPair> out;
    int budget = kIntersectBudget;
    intersectsRecursive(other, 0, budget, out);
    // Adjacent fragments can report the same crossing; sorting brings equal pairs together, as
    // unique only compares neighbours.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void Bezier::intersectsRecursive(const Bezier& other, int depth, int& budget, std::vector<ParameterPair>& out) const
{
    // The budget is shared by reference, so once it is spent the remaining branches return at once
    // and the pairs found so far stand.
    if (--budget < 0)
        return;
    const bounds_d a = bbox();
    const bounds_d b = other.bbox();
    if (a.width() + a.height() < 0.5 && b.width() + b.height() < 0.5) {
        // Reports the middle of the fragment's range, cut to five decimals so that near-equal hits
        // can merge: 0.25 to 0.2578125 gives 0.25390.
        const double s = std::floor((t1 + t2) * 100000.0 * 0.5) / 100000.0;
        const double u = std::floor((other.t1 + other.t2) * 100000.0 * 0.5) / 100000.0;
        out.emplace_back(s, u);
        return;
    }
    if (depth >= kMaxIntersectDepth)
        return;
    const SplitResult s1 = split(0.5);
    const SplitResult s2 = other.split(0.5);
    const std::pair<const Bezier*, const Bezier*> pairs[4] = {
        {&s1.left, &s2.left}, {&s1.left, &s2.right}, {&s1.right, &s2.right}, {&s1.right, &s2.left}};
    for (const auto& pr : pairs) {
        // This test prunes the search: only halves whose boxes meet are followed further.
        if (!pr.first->overlaps(*pr.second))
            continue;
        pr.first->intersectsRecursive(*pr.second, depth + 1, budget, out);
    }
}

void Bezier::scale(double d)
{
    if (points.size() != 4)
        return;
    const point_d n0 = normal(0.0);
    const point_d n1 = normal(1.0);
    const point_d p0 = points[0];
    const point_d p3 = points[3];
    const point_d np0(p0.x + d * n0.x, p0.y + d * n0.y);
    const point_d np3(p3.x + d * n1.x, p3.y + d * n1.y);
    // Parallel end normals (a straight cubic, for one) give no scaling
    // origin: the inner controls then move with their ends, so a straight
    // cubic is offset as the moved line instead of collapsing towards (0, 0).
    const point_d q0(p0.x + 10.0 * n0.x, p0.y + 10.0 * n0.y);
    const point_d q3(p3.x + 10.0 * n1.x, p3.y + 10.0 * n1.y);
    const double det = (p0.x - q0.x) * (p3.y - q3.y) - (p0.y - q0.y) * (p3.x - q3.x);
    point_d np1(points[1].x + d * n0.x, points[1].y + d * n0.y);
    point_d np2(points[2].x + d * n1.x, points[2].y + d * n1.y);
    if (det != 0.0) {
        const point_d o = lineLineIntersection(p0, q0, p3, q3);
        const point_d d0 = derivative(0.0);
        const point_d d1 = derivative(1.0);
        // Moves the control along its ray from o until it meets the line through the new end
        // parallel to the old tangent, so the end keeps its tangent line's direction.
        np1 = lineLineIntersection(np0, point_d(np0.x + d0.x, np0.y + d0.y), o, points[1]);
        np2 = lineLineIntersection(np3, point_d(np3.x + d1.x, np3.y + d1.y), o, points[2]);
    }
    points[0] = np0;
    points[1] = np1;
    points[2] = np2;
    points[3] = np3;
    update();
}

} // namespace krel::arcwise
