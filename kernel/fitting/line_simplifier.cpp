/*
 * Thins a polyline by walking over its points, noting the indices to keep and turning those back
 * into points. Apart from nthPoint, the operations copy the input into a Flat, compare squared
 * distances with a squared tolerance so that no square root is needed, and finish with Flat::pick.
 * Short inputs and tolerances whose square is zero return early, and the index helpers count on
 * this, taking points 0 and n - 1 as present and distinct. perpendicularDistance feeds its output
 * back in, and douglasPeuker runs the radial pass before it splits.
 */
#include "kernel/fitting/line_simplifier.h"

#include <utility>

namespace krel {

namespace {

// The algorithms run over a flat x0, y0, x1, y1, ... array; kept points are
// recorded by index and turned back into points at the end.
class Flat
{
public:
    explicit Flat(const std::vector<point_d>& points)
    {
        m_coords.reserve(points.size() * 2);
        for (const point_d& p : points) {
            m_coords.push_back(p.x);
            m_coords.push_back(p.y);
        }
    }
    std::size_t count() const { return m_coords.size() / 2; }
    double x(std::size_t i) const { return m_coords[2 * i]; }
    double y(std::size_t i) const { return m_coords[2 * i + 1]; }

    double squaredDistance(std::size_t a, std::size_t b) const
    {
        const double dx = x(a) - x(b);
        const double dy = y(a) - y(b);
        return dx * dx + dy * dy;
    }

    // The output follows the order of kept, so callers pass ascending indices without repeats.
    std::vector<point_d> pick(const std::vector<std::size_t>& kept) const
    {
        std::vector<point_d> out;
        out.reserve(kept.size());
        for (std::size_t i : kept)
            out.emplace_back(x(i), y(i));
        return out;
    }

private:
    std::vector<double> m_coords;
};

// The projection fraction is deliberately computed in single precision; the
// results of the nearly-collinear cases depend on it.
double fraction(double wv, double vv)
{
    if (vv == 0.0)
        return 0.0;
    // A value such as 1e-60 is nonzero as a double but becomes zero as a float, so the divisor is
    // tested again after narrowing.
    const float fvv = float(vv);
    if (fvv == 0.0f)
        return 0.0;
    return double(float(wv) / fvv);
}

// Squared distance from p to the infinite line through a and b.
double lineDistance(const Flat& f, std::size_t p, std::size_t a, std::size_t b)
{
    const double vx = f.x(b) - f.x(a), vy = f.y(b) - f.y(a);
    const double wx = f.x(p) - f.x(a), wy = f.y(p) - f.y(a);
    // When a and b coincide the fraction is 0, and the result is the squared distance to a.
    const double t = fraction(wx * vx + wy * vy, vx * vx + vy * vy);
    const double dx = f.x(p) - (f.x(a) + t * vx);
    const double dy = f.y(p) - (f.y(a) + t * vy);
    return dx * dx + dy * dy;
}

// Squared distance from p to the segment a-b.
double segmentDistance(const Flat& f, std::size_t p, std::size_t a, std::size_t b)
{
    const double vx = f.x(b) - f.x(a), vy = f.y(b) - f.y(a);
    const double wx = f.x(p) - f.x(a), wy = f.y(p) - f.y(a);
    const double wv = wx * vx + wy * vy;
    const double vv = vx * vx + vy * vy;
    // A projection that falls outside the segment is measured to the nearer end. Coinciding ends
    // give wv = 0 and take this first branch.
    if (wv <= 0.0)
        return f.squaredDistance(p, a);
    if (wv >= vv)
        return f.squaredDistance(p, b);
    const double t = fraction(wv, vv);
    const double dx = f.x(p) - (f.x(a) + t * vx);
    const double dy = f.y(p) - (f.y(a) + t * vy);
    return dx * dx + dy * dy;
}

// Squared distance from p to the ray from key through r.
double rayDistance(const Flat& f, std::size_t p, std::size_t key, std::size_t r)
{
    const double wx = f.x(p) - f.x(key), wy = f.y(p) - f.y(key);
    const double vx = f.x(r) - f.x(key), vy = f.y(r) - f.y(key);
    // Behind the key, the nearest point of the ray is the key itself.
    if (wx * vx + wy * vy <= 0.0)
        return wx * wx + wy * wy;
    return lineDistance(f, p, key, r);
}

// Tests the square because the loops compare with it: a tolerance of 1e-200 squares to zero and
// counts as none.
bool trivialInput(const std::vector<point_d>& points, double tolerance)
{
    return points.size() < 3 || tolerance * tolerance == 0.0;
}

// Distances run from the last kept point, not the previous one, so small steps add up. With x = 0,
// 1, 2, 3, 4 on a line and tol2 = 4, indices 0, 2 and 4 stay.
std::vector<std::size_t> radialIndices(const Flat& f, double tol2)
{
    const std::size_t n = f.count();
    std::vector<std::size_t> kept;
    kept.push_back(0);
    std::size_t key = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (f.squaredDistance(i, key) >= tol2) {
            kept.push_back(i);
            key = i;
        }
    }
    kept.push_back(n - 1);
    return kept;
}

std::vector<std::size_t> perpendicularPass(const Flat& f, double tol2)
{
    const std::size_t n = f.count();
    std::vector<std::size_t> kept;
    kept.push_back(0);
    std::size_t anchor = 0, candidate = 1, next = 2;
    // A dropped candidate makes next the new anchor at once, so one pass cannot drop two
    // neighbours. Five evenly spaced collinear points keep 0, 2 and 4, and it takes a second pass
    // to remove the middle one.
    while (next < n) {
        if (segmentDistance(f, candidate, anchor, next) < tol2) {
            kept.push_back(next);
            anchor = next;
            candidate = next + 1;
            next += 2;
        } else {
            kept.push_back(candidate);
            anchor = candidate;
            candidate = next;
            next += 1;
        }
    }
    // If the last step kept its candidate, the final point is still waiting here; if it dropped
    // one, the final point may already be in kept and candidate equals n.
    if (candidate < n)
        kept.push_back(candidate);
    return kept;
}

} // namespace

std::vector<point_d> LineSimplifier::reumannWitkam(const std::vector<point_d>& points, double tolerance) const
{
    if (trivialInput(points, tolerance))
        return points;
    const Flat f(points);
    const double tol2 = tolerance * tolerance;
    const std::size_t n = f.count();
    std::vector<std::size_t> kept {0};
    std::size_t key = 0, direction = 1;
    for (std::size_t i = 2; i < n; ++i) {
        // The line stays fixed until a point strays. The point before the stray becomes the key
        // and the stray sets the new direction, so both always lie next to each other.
        if (lineDistance(f, i, key, direction) >= tol2) {
            kept.push_back(i - 1);
            key = i - 1;
            direction = i;
        }
    }
    kept.push_back(n - 1);
    return f.pick(kept);
}

std::vector<point_d> LineSimplifier::nthPoint(const std::vector<point_d>& points, unsigned n) const
{
    if (points.size() < 3 || n < 2)
        return points;
    std::vector<point_d> out;
    out.reserve(points.size() / n + 2);
    const std::size_t last = points.size() - 1;
    // Stops short of the last point, which is added separately and so cannot appear twice: ten
    // points with n = 4 give indices 0, 4, 8 and 9.
    for (std::size_t i = 0; i < last; i += n)
        out.push_back(points[i]);
    out.push_back(points[last]);
    return out;
}

std::vector<point_d> LineSimplifier::radialDistance(const std::vector<point_d>& points, double tolerance) const
{
    if (trivialInput(points, tolerance))
        return points;
    const Flat f(points);
    return f.pick(radialIndices(f, tolerance * tolerance));
}

std::vector<point_d> LineSimplifier::perpendicularDistance(const std::vector<point_d>& points, double tolerance,
                                                           unsigned repeat) const
{
    if (trivialInput(points, tolerance) || repeat == 0)
        return points;
    const double tol2 = tolerance * tolerance;
    std::vector<point_d> current = points;
    for (unsigned pass = 0; pass < repeat; ++pass) {
        const Flat f(current);
        const std::vector<std::size_t> kept = perpendicularPass(f, tol2);
        // An unchanged count means a further pass would see the same points and drop nothing; a
        // line reduced to two points also ends here.
        if (kept.size() == f.count())
            break;
        current = f.pick(kept);
    }
    return current;
}

std::vector<point_d> LineSimplifier::opheim(const std::vector<point_d>& points, double minTolerance,
                                            double maxTolerance) const
{
    const double min2 = minTolerance * minTolerance;
    const double max2 = maxTolerance * maxTolerance;
    if (points.size() < 3 || min2 == 0.0 || max2 == 0.0)
        return points;
    const Flat f(points);
    const std::size_t n = f.count();
    std::vector<std::size_t> kept {0};
    std::size_t key = 0;
    bool hasRay = false;
    std::size_t ray = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const std::size_t s = i, t = i + 1;
        const double g = f.squaredDistance(t, key);
        if (!hasRay) {
            // No ray exists until the point after s is at least minTolerance from the key; s then
            // fixes the ray's direction.
            if (g < min2)
                continue;
            hasRay = true;
            ray = s;
        }
        // The test looks at t but decides about s: when t leaves the ray or gets too far away, s
        // is the last point that fitted and becomes the next key.
        if (g < max2 && rayDistance(f, t, key, ray) < min2)
            continue;
        kept.push_back(s);
        key = s;
        hasRay = false;
    }
    kept.push_back(n - 1);
    return f.pick(kept);
}

std::vector<point_d> LineSimplifier::lang(const std::vector<point_d>& points, double tolerance,
                                          unsigned lookAhead) const
{
    if (trivialInput(points, tolerance) || lookAhead < 2)
        return points;
    const Flat f(points);
    const double tol2 = tolerance * tolerance;
    const std::size_t last = f.count() - 1;
    std::vector<std::size_t> kept {0};
    std::size_t key = 0;
    std::size_t end = std::min<std::size_t>(lookAhead, last);
    while (key < last) {
        bool within = true;
        for (std::size_t j = key + 1; j < end; ++j) {
            if (!(segmentDistance(f, j, key, end) < tol2)) {
                within = false;
                break;
            }
        }
        if (within) {
            kept.push_back(end);
            key = end;
            end = key + std::min<std::size_t>(lookAhead, last - key);
        } else {
            // Cannot reach key: at end == key + 1 there is nothing in between to test, so that
            // neighbour is accepted and the loop moves on.
            --end;
        }
    }
    return f.pick(kept);
}

std::vector<point_d> LineSimplifier::douglasPeuker(const std::vector<point_d>& points, double tolerance) const
{
    if (trivialInput(points, tolerance) || tolerance == 0.0)
        return points;
    const double tol2 = tolerance * tolerance;
    const Flat full(points);
    const Flat f(full.pick(radialIndices(full, tol2)));
    const std::size_t n = f.count();

    std::vector<bool> marked(n, false);
    marked[0] = true;
    marked[n - 1] = true;
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    stack.emplace_back(0, n - 1);
    while (!stack.empty()) {
        // Copies the pair, since pop_back destroys the stack entry.
        const auto [a, b] = stack.back();
        stack.pop_back();
        if (b <= a + 1)
            continue;
        const double vx = f.x(b) - f.x(a), vy = f.y(b) - f.y(a);
        const double vv = vx * vx + vy * vy;
        double best = -1.0;
        std::size_t farthest = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double wx = f.x(i) - f.x(a), wy = f.y(i) - f.y(a);
            // Same measure as segmentDistance, with the chord's vector and squared length computed
            // once per range.
            const double wv = wx * vx + wy * vy;
            double d;
            if (wv <= 0.0) {
                d = f.squaredDistance(i, a);
            } else if (wv >= vv) {
                d = f.squaredDistance(i, b);
            } else {
                const double t = fraction(wv, vv);
                const double dx = f.x(i) - (f.x(a) + t * vx);
                const double dy = f.y(i) - (f.y(a) + t * vy);
                d = dx * dx + dy * dy;
            }
            if (d >= best) {
                best = d;
                farthest = i;
            }
        }
        // For (0,0), (1,0), (2,3), (3,0), (4,0) and tolerance 1, the middle point is farthest with
        // 9 and splits the range. The points at x = 1 and x = 3 then lie 9/13 from their chords
        // and are dropped.
        if (best > tol2) {
            marked[farthest] = true;
            stack.emplace_back(farthest, b);
            stack.emplace_back(a, farthest);
        }
    }
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < n; ++i)
        if (marked[i])
            kept.push_back(i);
    return f.pick(kept);
}

} // namespace krel
