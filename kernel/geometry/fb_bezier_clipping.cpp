/*
 * Finds where two cubic Bezier curves cross or run along each other. The search keeps one
 * parameter range per curve and cuts each curve in turn down to what lies in a band around the
 * other, until both ranges are narrow enough to name one point. When the cutting stalls it looks
 * for a shared stretch, then halves the longer range and searches each half by itself. Crossings
 * go out through the callback as they are found, a shared stretch through the range holder. Ranges
 * refer to the whole original curve, and the sections that are worked on follow from them.
 */
#include "kernel/geometry/fb_bezier_clipping.h"

#include "kernel/geometry/fb_bezier_intersection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace krel {

namespace {

constexpr int kMaxPasses = 500;
constexpr unsigned kConvergencePlaces = 6;
// Depth starts at 0 and halving is allowed up to and including this value, so the deepest nested
// search runs at depth 10 and halves no further.
constexpr int kMaxHalvingDepth = 9;
// The share of its range that at least one curve must lose in a pass. From 1.0 to 0.85 is a share
// of 0.15: if the other curve does no better, the pass counts as stalled.
constexpr double kMinimumProgress = 0.2;
// How far apart the two curve points may lie when a result was reached through a collapsed section
// or a refined parameter rather than by clipping both ranges to the end.
constexpr double kUntrustedTolerance = 0.001;
constexpr double kEndPointTolerance = 1e-4;
// Applies to the inner control points in the loose comparison only; the end points are held to the
// end tolerance in both comparisons.
constexpr double kLooseControlTolerance = 0.1;
constexpr double kCollinearTolerance = 1e-7;

bool converged(const FBRange& r) { return FBRangeHasConverged(r, kConvergencePlaces); }

// The inverted range is the start value in `hullClip` that no crossing has widened. A clip that
// met something has minimum <= maximum, even when it met a single parameter.
bool isEmptyClip(const FBRange& r) { return r.minimum == 1.0 && r.maximum == 0.0; }

// A line in normalised implicit form a*x + b*y + c = 0 (all zero for a
// zero chord); evaluating it gives the signed distance.
struct NormalizedLine {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double distance(point_d q) const { return a * q.x + b * q.y + c; }
};

// Takes the length h from the caller so that a square root already at hand is not taken again.
// From (0,0) to (4,0) with h = 4 this gives a = 0, b = 1, c = 0: the distance is y, positive on
// the side of larger y.
NormalizedLine normalizedLineOfLength(point_d p1, point_d p2, double h)
{
    NormalizedLine l;
    if (h == 0.0)
        return l;
    l.a = (p1.y - p2.y) / h;
    l.b = (p2.x - p1.x) / h;
    l.c = (p1.x * p2.y - p1.y * p2.x) / h;
    return l;
}

NormalizedLine normalizedLine(point_d p1, point_d p2)
{
    return normalizedLineOfLength(p1, p2,
                                  std::sqrt((p1.y - p2.y) * (p1.y - p2.y) + (p2.x - p1.x) * (p2.x - p1.x)));
}

// Positive when the way from o over a to b turns from the x axis towards the y axis, zero when the
// three are in line. The hull code relies on this sign to tell which vertices to drop.
double crossProduct(point_d o, point_d a, point_d b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Works from the inverted range (1, 0): the first value, say 0.4, is below 1 and above 0 and so
// sets both ends. That is why the two comparisons are independent and not an if/else.
void includeInRange(FBRange& r, double x)
{
    // NaN comes from an edge that lies flat on a bound (0/0) and says nothing about where the
    // crossing is.
    if (std::isnan(x))
        return;
    if (x < r.minimum)
        r.minimum = x;
    if (x > r.maximum)
        r.maximum = x;
}

// Largest coordinate magnitude of a curve's control points: rounding in
// the distances the clip compares grows with it.
double magnitude(const FBBezierCurveData& c)
{
    double m = 0.0;
    for (const point_d& q : {c.endPoint1, c.controlPoint1, c.controlPoint2, c.endPoint2})
        m = std::max({m, std::fabs(q.x), std::fabs(q.y)});
    return m;
}

// How far outside the fat-line band a root may seem to lie through rounding
// alone. A root on the end of a halved range sits exactly on the band's
// edge, and the distances carry errors of a few ulps of the coordinates:
// a fixed tolerance loses such roots on large coordinates.
double clipTolerance(const FBBezierCurveData& a, const FBBezierCurveData& b)
{
    // The relative part takes over once coordinates pass 0.1: at 10000 the tolerance is 1e-5,
    // while tiny curves keep the floor of 1e-10.
    return std::max(1e-10, 1e-9 * std::max(magnitude(a), magnitude(b)));
}

// Clips the distance curve of `section` against [lo, hi] of `line` through
// the convex hull of its control points; (1, 0) when nothing is left.
// Values within `tolerance` of the band count as inside it.
FBRange hullClip(const FBBezierCurveData& section, const NormalizedLine& line, double lo, double hi,
                 double tolerance)
{
    // Already in the order of their x (0, 1/3, 2/3, 1), which lie too far
    // apart to count as equal: no sorting needed.
    const point_d d[4] = {point_d(0.0, line.distance(section.endPoint1)),
                          point_d(1.0 / 3.0, line.distance(section.controlPoint1)),
                          point_d(2.0 / 3.0, line.distance(section.controlPoint2)),
                          point_d(1.0, line.distance(section.endPoint2))};

    // Settled without the hull: every value clear inside the band keeps
    // the whole range (the hull's ends at 0 and 1 are vertices inside it,
    // and no edge reaches a bound), every value clear on one side of it
    // leaves nothing. Clear means beyond the tolerance; NaN settles nothing.
    {
        // All three start from lo <= hi, so a band with a NaN bound settles nothing and goes on to
        // the hull. With a band of 0 to 1, the values 3, 4, 5, 3 leave only `above` true, and the
        // clip is empty.
        bool inside = lo <= hi;
        bool above = inside;
        bool below = inside;
        for (const point_d& q : d) {
            const bool clearOfLo = !FBAreValuesCloseWithOptions(lo, q.y, tolerance);
            const bool clearOfHi = !FBAreValuesCloseWithOptions(hi, q.y, tolerance);
            inside = inside && lo < q.y && q.y < hi && clearOfLo && clearOfHi;
            above = above && q.y > hi && clearOfHi;
            below = below && q.y < lo && clearOfLo;
        }
        if (inside)
            return FBRangeMake(0.0, 1.0);
        if (above || below)
            return FBRangeMake(1.0, 0.0);
    }

    // Andrew's monotone chain; collinear points are not vertices.
    point_d hull[8];
    int n = 0;
    // `floor` is the index of the vertex the current chain starts from, which must never be
    // dropped. A last vertex that makes no clear left turn goes, so the hull runs one way round
    // and has no points in the middle of an edge.
    auto dropsLast = [&](const point_d& p, int floor) {
        if (n < floor + 2)
            return false;
        const double cross = crossProduct(hull[n - 2], hull[n - 1], p);
        return cross <= 0.0 || FBAreValuesClose(cross, 0.0);
    };
    for (int i = 0; i < 4; ++i) {
        while (dropsLast(d[i], 0))
            --n;
        hull[n++] = d[i];
    }
    // The way back starts at d[2], because d[3] already ends the lower chain, and it closes at
    // d[0]. Both chains together push at most seven points, which the array of eight holds.
    const int lowerCount = n;
    for (int i = 2; i >= 0; --i) {
        while (dropsLast(d[i], lowerCount - 1))
            --n;
        hull[n++] = d[i];
    }
    --n; // the last point repeats the first

    FBRange result = FBRangeMake(1.0, 0.0);
    // Adds the x where one hull edge meets one bound. An edge from (0, 2) to (1, -2) meets bound 0
    // at 0 + (0 - 2) / (-4 / 1) = 0.5. An edge that stays clear of the bound by more than the
    // tolerance adds nothing.
    auto clipEdgeAt = [&result, tolerance](const point_d& from, const point_d& to, double bound) {
        const double yMin = std::min(from.y, to.y);
        const double yMax = std::max(from.y, to.y);
        if (bound > yMax && !FBAreValuesCloseWithOptions(bound, yMax, tolerance))
            return;
        if (bound < yMin && !FBAreValuesCloseWithOptions(bound, yMin, tolerance))
            return;
        // A vertical edge meets the bound at its own x; the slope below would divide by zero.
        double x = from.x;
        if (from.x != to.x) {
            x = from.x + (bound - from.y) / ((to.y - from.y) / (to.x - from.x));
            // Within the tolerance the edge is met at its nearer end.
            if (!(bound >= yMin && bound <= yMax))
                x = std::fabs(bound - from.y) < std::fabs(bound - to.y) ? from.x : to.x;
        }
        includeInRange(result, x);
    };
    for (int i = 0; i < n; ++i) {
        const point_d& from = hull[i];
        const point_d& to = i + 1 < n ? hull[i + 1] : hull[0];
        clipEdgeAt(from, to, lo);
        clipEdgeAt(from, to, hi);
        // Crossings alone are not enough: a curve that starts inside the band and leaves it at 0.4
        // would be cut to 0.4..0.4. The vertex at 0 brings back the part from the start.
        if (lo < from.y && from.y < hi)
            includeInRange(result, from.x);
    }
    // An infinite end locates nothing, so the whole range is kept: a clip that narrows too little
    // costs a pass, one that narrows too much loses a root.
    if (std::isinf(result.minimum) || std::isinf(result.maximum))
        return FBRangeMake(0.0, 1.0);
    return result;
}

// Trims straight section `line` (over `original`, range `range`) to the
// part that lies along `other`; false when they do not overlap.
bool trimLineToOther(FBBezierCurveData& line, const FBBezierCurveData& original, FBRange& range,
                     const FBBezierCurveData& other)
{
    // Positions along the line by projection: a sign found by comparing
    // distances fails once the coordinates are large.
    const point_d d = FBSubtractPoint(line.endPoint2, line.endPoint1);
    // Zero for a line without length; the positions are then 0/0, and the NaN test below turns the
    // line down.
    const double squared = FBDotMultiplyPoint(d, d);
    auto position = [&](point_d q) { return FBDotMultiplyPoint(FBSubtractPoint(q, line.endPoint1), d) / squared; };
    const double s1 = position(other.endPoint1);
    const double s2 = position(other.endPoint2);
    // The positions come in either order, as `other` may run the opposite way. For a line from x =
    // 0 to 10 and another from 4 to 15 they are 0.4 and 1.5, which leaves 0.4..1. For one from 12
    // to 15 the lower end 1.2 passes the upper end 1: no overlap. Touching in one point still
    // passes.
    const double lower = std::max(0.0, std::min(s1, s2));
    const double upper = std::min(1.0, std::max(s1, s2));
    if (std::isnan(s1) || std::isnan(s2) || !(lower <= upper))
        return false;
    const FBRange old = range;
    range = FBRangeMake(FBRangeScaleNormalizedValue(old, lower), FBRangeScaleNormalizedValue(old, upper));
    line = FBBezierCurveDataSubcurveWithRange(original, range);
    return true;
}

// Compares end with matching end, so two curves on the same track in opposite directions do not
// match; callers reverse one and ask again. A section shrunk to a point matches nothing, and a
// straight section matches only another straight one, by its end points alone.
bool areCurvesClose(FBBezierCurveData& a, FBBezierCurveData& b, double controlTolerance)
{
    if (FBBezierCurveDataIsPoint(a) || FBBezierCurveDataIsPoint(b))
        return false;
    if (a.isStraightLine != b.isStraightLine)
        return false;
    const double endTolerance = kEndPointTolerance;
    if (a.isStraightLine)
        return FBArePointsCloseWithOptions(a.endPoint1, b.endPoint1, endTolerance)
            && FBArePointsCloseWithOptions(a.endPoint2, b.endPoint2, endTolerance);
    return FBArePointsCloseWithOptions(a.endPoint1, b.endPoint1, endTolerance)
        && FBArePointsCloseWithOptions(a.controlPoint1, b.controlPoint1, controlTolerance)
        && FBArePointsCloseWithOptions(a.controlPoint2, b.controlPoint2, controlTolerance)
        && FBArePointsCloseWithOptions(a.endPoint2, b.endPoint2, endTolerance);
}

bool looselyEqual(FBBezierCurveData& a, FBBezierCurveData& b) { return areCurvesClose(a, b, kLooseControlTolerance); }
bool strictlyEqual(FBBezierCurveData& a, FBBezierCurveData& b) { return areCurvesClose(a, b, kEndPointTolerance); }

// Closest parameters come out in falling order when the curves run in opposite directions. Sorting
// loses that direction; it is found again later by comparing with the reversed curve.
FBRange rangeBetween(double a, double b) { return FBRangeMake(std::min(a, b), std::max(a, b)); }

// Whether p lies clearly farther from the curve than the overlap test's end
// tolerance: the curve lies within the boxes of the control points of its
// eight equal pieces, so the nearest box bounds the distance from below.
// The margin covers rounding in the pieces and in the points compared.
bool isClearOfCurve(const FBBezierCurveData& c, point_d p)
{
    constexpr int kPieces = 8;
    const double margin = 2.0 * kEndPointTolerance + 1e-9 * std::max({magnitude(c), std::fabs(p.x), std::fabs(p.y)});
    point_d rest[4] = {c.endPoint1, c.controlPoint1, c.controlPoint2, c.endPoint2};
    for (int i = 0; i < kPieces; ++i) {
        point_d piece[4];
        if (i + 1 < kPieces) {
            // Cutting 1/8 of the whole, then 1/7 of the remaining 7/8, then 1/6 and so on makes
            // all pieces equal in parameter. `rest` is both what is cut and what remains, and the
            // last piece is simply what is left.
            splitCubic(rest, 1.0 / double(kPieces - i), piece, rest);
        } else {
            std::copy(std::begin(rest), std::end(rest), std::begin(piece));
        }
        const double x1 = std::min({piece[0].x, piece[1].x, piece[2].x, piece[3].x});
        const double x2 = std::max({piece[0].x, piece[1].x, piece[2].x, piece[3].x});
        const double y1 = std::min({piece[0].y, piece[1].y, piece[2].y, piece[3].y});
        const double y2 = std::max({piece[0].y, piece[1].y, piece[2].y, piece[3].y});
        // The gap between p and the box on each axis, 0 where p is within its extent. One axis
        // beyond the margin is enough to clear a box, but all eight boxes must be cleared. False
        // therefore means only that the point may be near.
        const double dx = std::max({0.0, x1 - p.x, p.x - x2});
        const double dy = std::max({0.0, y1 - p.y, p.y - y2});
        // NaN falls through: not clear.
        if (!(dx > margin || dy > margin))
            return false;
    }
    return true;
}

// Takes over or merges a range found by a nested search.
void absorbRange(FBBezierIntersectRange** destination, FBBezierIntersectRange* found)
{
    if (!found)
        return;
    // An empty holder takes the object itself, so it must not be deleted on this path. In the
    // other cases, merged or without a holder, `found` ends its life here.
    if (destination && !*destination) {
        *destination = found;
        return;
    }
    if (destination)
        (*destination)->merge(found);
    delete found;
}

// Three refinement steps towards the parameter whose point is nearest the target, starting in the
// middle of the range. Each step is held inside the range, so the search cannot wander off to
// another part of the curve.
double refineInRange(const FBBezierCurveData& original, const FBRange& range, point_d target)
{
    double t = FBRangeAverage(range);
    for (int i = 0; i < 3; ++i) {
        t = FBBezierCurveDataRefineParameter(original, t, target);
        // Must come before the clamp: std::max and std::min in this argument order would let NaN
        // through.
        if (std::isnan(t))
            t = range.minimum;
        t = std::min(std::max(t, range.minimum), range.maximum);
    }
    return t;
}

// The intersection is allocated here and belongs to the callback from then on, which may also set
// `stop`.
void report(FBBezierCurve* us, double usParameter, FBBezierCurve* them, double themParameter,
            const FBCurveIntersectionBlock& outputBlock, bool* stop)
{
    outputBlock(new FBBezierIntersection(us, usParameter, them, themParameter), stop);
}

// Both sections straight: trim to a common part or meet in one point.
void intersectStraightLines(const FBBezierCurveData& us, const FBBezierCurveData& them, FBRange& usRange,
                            FBRange& themRange, FBBezierCurve* originalUs, FBBezierCurve* originalThem,
                            FBBezierIntersectRange** intersectRange, const FBCurveIntersectionBlock& outputBlock,
                            bool* stop)
{
    // Trimming works on copies: if the common part is not accepted as an overlap, the crossing
    // below is still worked out from the full sections.
    FBBezierCurveData usTrimmed = us;
    FBBezierCurveData themTrimmed = them;
    if (FBBezierCurveDataTrimCollinearLines(usRange, themRange, originalUs->data(), originalThem->data(), usTrimmed,
                                            themTrimmed)
        && FBBezierCurveDataRecordOverlap(intersectRange, usRange, themRange, originalUs, originalThem, usTrimmed,
                                          themTrimmed))
        return;

    const NormalizedLine l1 = normalizedLine(us.endPoint1, us.endPoint2);
    const NormalizedLine l2 = normalizedLine(them.endPoint1, them.endPoint2);
    // The crossing by Cramer's rule. For (0,0)-(4,0) and (3,-1)-(3,1) the lines are (0, 1, 0) and
    // (-1, 0, 3), det is 1 and p is (3, 0), which lies at 0.75 along the first and 0.5 along the
    // second.
    const double det = l1.a * l2.b - l2.a * l1.b;
    const point_d p((l1.b * l2.c - l2.b * l1.c) / det, (l2.a * l1.c - l1.a * l2.c) / det);
    // A det of exactly zero divides into NaN or infinity. NaN ends the search here; an infinite
    // point fails the parameter test below.
    if (std::isnan(p.x) || std::isnan(p.y))
        return;

    auto parameter = [&p](const FBBezierCurveData& s) {
        const point_d d = FBSubtractPoint(s.endPoint2, s.endPoint1);
        return FBDotMultiplyPoint(FBSubtractPoint(p, s.endPoint1), d) / FBDotMultiplyPoint(d, d);
    };
    const double usT = parameter(us);
    const double themT = parameter(them);
    // The lines were treated as endless so far; a crossing counts only when it lies within both
    // sections.
    auto outside = [](double t) {
        return std::isnan(t) || FBIsValueLessThan(t, 0.0) || FBIsValueGreaterThan(t, 1.0);
    };
    if (outside(usT) || outside(themT))
        return;
    report(originalUs, usT, originalThem, themT, outputBlock, stop);
}

} // namespace

// Cuts `section` down to what can meet `source`, using two bands: one along the chord of `source`
// and one across it. `range` holds the parameters of `section` on `original` and is narrowed in
// place. On a miss both the range and the section come back unchanged, so the caller can go on
// working with them.
FBBezierCurveData FBBezierCurveDataClipToFatLines(const FBBezierCurveData& section, const FBBezierCurveData& source,
                                                  const FBBezierCurveData& original, FBRange& range, bool* hit)
{
    // The chord's length serves the chord's line, its midpoint and its
    // normal: each would take the same square root of the same sum.
    const point_d chordVector = FBSubtractPoint(source.endPoint2, source.endPoint1);
    const double chordLength = FBPointLength(chordVector);
    const NormalizedLine chord = normalizedLineOfLength(source.endPoint1, source.endPoint2, chordLength);
    const double d1 = chord.distance(source.controlPoint1);
    const double d2 = chord.distance(source.controlPoint2);
    const double tolerance = clipTolerance(section, source);
    // The chord's ends are at distance 0, so the band spans 0 and both control distances; controls
    // at 1 and 2 give a band from 0 to 2. By the convex hull property `source` cannot leave it.
    const FBRange a = hullClip(section, chord, std::min({0.0, d1, d2}), std::max({0.0, d1, d2}), tolerance);
    bool missed = isEmptyClip(a);
    FBRange b;
    if (!missed) {
        point_d mid;
        point_d normal;
        if (chordLength >= 0x1p-1020 && chordLength <= std::numeric_limits<double>::max()) {
            // Halving the length and dividing by it again gives exactly 0.5
            // for every length in this span.
            mid = FBAddPoint(source.endPoint1, point_d(chordVector.x * 0.5, chordVector.y * 0.5));
            normal = point_d(-chordVector.y / chordLength, chordVector.x / chordLength);
        } else {
            mid = FBLineMidpoint(source.endPoint1, source.endPoint2);
            normal = FBLineNormal(source.endPoint1, source.endPoint2);
        }
        // Distances to this line measure along the chord. They cut away parts of `section` that
        // lie in the first band but past the extent of `source`, which the first clip cannot see.
        const NormalizedLine perpendicular = normalizedLine(mid, FBAddPoint(mid, normal));
        const double e[4] = {perpendicular.distance(source.endPoint1), perpendicular.distance(source.controlPoint1),
                             perpendicular.distance(source.controlPoint2), perpendicular.distance(source.endPoint2)};
        b = hullClip(section, perpendicular, std::min({e[0], e[1], e[2], e[3]}), std::max({e[0], e[1], e[2], e[3]}),
                     tolerance);
        missed = isEmptyClip(b);
    }
    if (missed) {
        if (hit)
            *hit = false;
        return section;
    }
    // Both clips must hold, so only their common part stays: 0.2..0.7 and 0.4..1 leave 0.4..0.7.
    // That is a fraction of the current range; on a range of 0.5..1 it becomes 0.7..0.85 of the
    // original.
    const double lower = std::max(a.minimum, b.minimum);
    const double upper = std::min(a.maximum, b.maximum);
    const FBRange old = range;
    range = FBRangeMake(FBRangeScaleNormalizedValue(old, lower), FBRangeScaleNormalizedValue(old, upper));
    if (hit)
        *hit = true;
    // Cut afresh from the original and not from `section`, so that rounding does not build up from
    // pass to pass.
    return FBBezierCurveDataSubcurveWithRange(original, range);
}

// Trims two sections on one line to the stretch they share, updating sections and ranges together.
// They stay untouched when the bounds, the collinearity test or the first trim fails; once `us` is
// trimmed, the results are written even if the second trim returns false.
bool FBBezierCurveDataTrimCollinearLines(FBRange& usRange, FBRange& themRange, const FBBezierCurveData& usOriginal,
                                         const FBBezierCurveData& themOriginal, FBBezierCurveData& us,
                                         FBBezierCurveData& them)
{
    if (!FBLineBoundsMightOverlap(FBBezierCurveDataBounds(us), FBBezierCurveDataBounds(them)))
        return false;
    const point_d v = FBSubtractPoint(us.endPoint2, us.endPoint1);
    const point_d w1 = FBSubtractPoint(them.endPoint1, us.endPoint1);
    const point_d w2 = FBSubtractPoint(them.endPoint2, us.endPoint1);
    // The cross products are areas: compared against the lengths involved,
    // so that collinearity means the same at every scale.
    const double lengthV = FBPointLength(v);
    // For two lines of length 100 starting at the same point the reach is 10000 and the tolerance
    // 1e-6. The cross product is 100 times the sideways offset, so an offset of up to about 1e-8
    // counts as collinear.
    const double reach = lengthV * std::max({lengthV, FBPointLength(w1), FBPointLength(w2)});
    const double tolerance = std::max(kCollinearTolerance * 1e-20, kCollinearTolerance * 1e-3 * reach);
    // Written as a negation so that a NaN length is turned away together with zero.
    if (!(lengthV > 0.0))
        return false;
    if (!FBAreValuesCloseWithOptions(v.x * w1.y - v.y * w1.x, 0.0, tolerance))
        return false;
    if (!FBAreValuesCloseWithOptions(v.x * w2.y - v.y * w2.x, 0.0, tolerance))
        return false;

    FBBezierCurveData usTrimmed = us;
    FBRange usTrimmedRange = usRange;
    if (!trimLineToOther(usTrimmed, usOriginal, usTrimmedRange, them))
        return false;
    FBBezierCurveData themTrimmed = them;
    FBRange themTrimmedRange = themRange;
    // `them` is trimmed against the part of `us` that is left, not the full section, so that both
    // end up covering the same stretch.
    const bool overlaps = trimLineToOther(themTrimmed, themOriginal, themTrimmedRange, usTrimmed);
    us = usTrimmed;
    usRange = usTrimmedRange;
    them = themTrimmed;
    themRange = themTrimmedRange;
    return overlaps;
}

// Accepts the two sections as one shared stretch if they match loosely in either direction. A null
// destination still gets the answer, only no object; otherwise `*destination` is set to a new
// range, not merged with what it held.
bool FBBezierCurveDataRecordOverlap(FBBezierIntersectRange** destination, const FBRange& usRange,
                                    const FBRange& themRange, FBBezierCurve* usCurve, FBBezierCurve* themCurve,
                                    FBBezierCurveData us, FBBezierCurveData them)
{
    bool reversed = false;
    if (!looselyEqual(us, them)) {
        FBBezierCurveData reversedThem = FBBezierCurveDataReversed(them);
        if (!looselyEqual(us, reversedThem))
            return false;
        reversed = true;
    }
    if (destination)
        *destination = new FBBezierIntersectRange(usCurve, usRange, themCurve, themRange, reversed);
    return true;
}

// Tries the sections as they stand first, then looks for a shared stretch anywhere on the two full
// curves by projecting the ends of each section onto the other curve. The ranges change only when
// such a stretch is confirmed.
bool FBBezierCurveDataFindOverlap(FBBezierIntersectRange** destination, FBRange& usRange, FBRange& themRange,
                                  FBBezierCurve* usCurve, FBBezierCurve* themCurve, FBBezierCurveData us,
                                  FBBezierCurveData them)
{
    if (FBBezierCurveDataRecordOverlap(destination, usRange, themRange, usCurve, themCurve, us, them))
        return true;
    const FBBezierCurveData& usBase = usCurve->data();
    const FBBezierCurveData& themBase = themCurve->data();

    // Either way round, both ends of the candidate part of us must lie on
    // them (within the end tolerance): an end clear of them settles the
    // answer before the costlier searches.
    const FBCurveLocation u1 = FBBezierCurveDataClosestLocationToPoint(usBase, them.endPoint1);
    if (isClearOfCurve(themBase, FBBezierCurveDataPointAtParameter(usBase, u1.parameter, nullptr, nullptr)))
        return false;
    const FBCurveLocation u2 = FBBezierCurveDataClosestLocationToPoint(usBase, them.endPoint2);
    if (isClearOfCurve(themBase, FBBezierCurveDataPointAtParameter(usBase, u2.parameter, nullptr, nullptr)))
        return false;
    const FBRange candidateUsRange = rangeBetween(u1.parameter, u2.parameter);
    FBBezierCurveData candidateUs = FBBezierCurveDataSubcurveWithRange(usBase, candidateUsRange);

    const FBCurveLocation t1 = FBBezierCurveDataClosestLocationToPoint(themBase, us.endPoint1);
    const FBCurveLocation t2 = FBBezierCurveDataClosestLocationToPoint(themBase, us.endPoint2);
    const FBRange candidateThemRange = rangeBetween(t1.parameter, t2.parameter);
    FBBezierCurveData candidateThem = FBBezierCurveDataSubcurveWithRange(themBase, candidateThemRange);

    FBBezierCurveData testUs = candidateUs;
    FBBezierCurveData testThem = candidateThem;
    // The candidates were cut at projected ends, so true partners should agree closely, control
    // points included. The loose tolerance would take curves that merely run near each other for
    // one.
    if (!strictlyEqual(testUs, testThem)) {
        FBBezierCurveData reversedThem = FBBezierCurveDataReversed(candidateThem);
        FBBezierCurveData testUs2 = candidateUs;
        if (!strictlyEqual(testUs2, reversedThem))
            return false;
    }
    usRange = candidateUsRange;
    themRange = candidateThemRange;
    // A strict match also passes the loose one made here, which settles the direction again and
    // creates the range.
    return FBBezierCurveDataRecordOverlap(destination, usRange, themRange, usCurve, themCurve, candidateUs,
                                          candidateThem);
}

// Further clipping for ranges that have not converged. The sections are passed by value, so the
// narrowed ranges are all that comes out. A clip that misses is tried again with the last pair of
// sections that had some length.
void FBBezierCurveDataExtraClipPasses(int count, FBRange& usRange, FBRange& themRange,
                                      const FBBezierCurveData& usOriginal, const FBBezierCurveData& themOriginal,
                                      FBBezierCurveData us, FBBezierCurveData them, FBBezierCurveData previousUs,
                                      FBBezierCurveData previousThem)
{
    for (int i = 0; i < count; ++i) {
        bool hit = false;
        us = FBBezierCurveDataClipToFatLines(us, them, usOriginal, usRange, &hit);
        if (!hit)
            us = FBBezierCurveDataClipToFatLines(previousUs, previousThem, usOriginal, usRange, &hit);
        them = FBBezierCurveDataClipToFatLines(them, us, themOriginal, themRange, &hit);
        if (!hit)
            them = FBBezierCurveDataClipToFatLines(previousThem, previousUs, themOriginal, themRange, &hit);
        // A section that has shrunk to a point has no chord to lay a band along, so it never
        // replaces the fallback.
        if (!FBBezierCurveDataIsPoint(them))
            previousThem = them;
        if (!FBBezierCurveDataIsPoint(us))
            previousUs = us;
    }
}

// The search itself, called again by itself for each half of a range that is split. On return the
// ranges hold what they were narrowed to; the results are in the callback and in `intersectRange`,
// which may be null.
void FBBezierCurveDataFindIntersections(FBBezierCurveData us, FBBezierCurveData them, FBRange& usRange,
                                        FBRange& themRange, FBBezierCurve* originalUs, FBBezierCurve* originalThem,
                                        FBBezierIntersectRange** intersectRange, int depth,
                                        FBCurveIntersectionBlock outputBlock, bool* stop)
{
    if (!outputBlock || !originalUs || !originalThem || !stop)
        return;

    // Two straight sections need no narrowing: they either share a stretch or meet in at most one
    // point, and both are worked out directly.
    if (us.isStraightLine && them.isStraightLine) {
        intersectStraightLines(us, them, usRange, themRange, originalUs, originalThem, intersectRange, outputBlock,
                               stop);
        return;
    }

    const FBBezierCurveData usOriginal = originalUs->data();
    const FBBezierCurveData themOriginal = originalThem->data();

    FBBezierCurveData usCurrent = us;
    FBBezierCurveData themCurrent = them;
    // The latest sections that still had length. Clipping takes these as its input, because a
    // point gives no usable band.
    FBBezierCurveData usLastNonPoint = us;
    FBBezierCurveData themLastNonPoint = them;
    // Cleared when a result was reached by a way that does not prove that the curves meet; the two
    // points are then compared before anything is reported.
    bool trusted = true;
    bool reachedPassLimit = false;
    int passes = 0;

    // A miss does not prove that the curves are apart: straight sections lying on each other give
    // a band without width, and a flat edge on its bound yields only NaN. So a shared stretch is
    // looked for before giving up.
    auto handleMiss = [&]() {
        if (usCurrent.isStraightLine && themCurrent.isStraightLine)
            FBBezierCurveDataTrimCollinearLines(usRange, themRange, usOriginal, themOriginal, usCurrent, themCurrent);
        FBBezierCurveDataRecordOverlap(intersectRange, usRange, themRange, originalUs, originalThem, usCurrent,
                                       themCurrent);
    };

    for (;;) {
        // At least one pass is made even if both ranges arrive narrow, as they can from a halving;
        // otherwise a point would be reported without testing that the curves meet there.
        if (passes > 0 && converged(usRange) && converged(themRange))
            break;
        const FBRange previousUsRange = usRange;
        const FBRange previousThemRange = themRange;

        if (!FBBezierCurveDataIsPoint(themCurrent))
            themLastNonPoint = themCurrent;

        bool hit = false;
        usCurrent = FBBezierCurveDataClipToFatLines(usLastNonPoint, themLastNonPoint, usOriginal, usRange, &hit);
        if (!hit) {
            handleMiss();
            return;
        }
        // In the first pass a point does not end the loop, since `them` has not been clipped
        // against `us` yet and may still turn out to miss.
        if (passes > 0 && (FBBezierCurveDataIsPoint(usCurrent) || FBBezierCurveDataIsPoint(themCurrent)))
            break;
        if (!FBBezierCurveDataIsPoint(usCurrent))
            usLastNonPoint = usCurrent;
        else
            trusted = false;

        // Uses the `us` just narrowed in this pass, so the band is already tighter than the one
        // the pass began with.
        themCurrent = FBBezierCurveDataClipToFatLines(themLastNonPoint, usLastNonPoint, themOriginal, themRange, &hit);
        if (!hit) {
            handleMiss();
            return;
        }
        if (passes > 0 && (FBBezierCurveDataIsPoint(usCurrent) || FBBezierCurveDataIsPoint(themCurrent)))
            break;

        const double previousUsSize = FBRangeGetSize(previousUsRange);
        const double previousThemSize = FBRangeGetSize(previousThemRange);
        const double usShare = (previousUsSize - FBRangeGetSize(usRange)) / previousUsSize;
        const double themShare = (previousThemSize - FBRangeGetSize(themRange)) / previousThemSize;
        // Slow progress on both sides has two usual causes: the curves coincide, or several
        // crossings lie in the ranges and no single clip can part them. The overlap test settles
        // the first, halving the second.
        if (usShare < kMinimumProgress && themShare < kMinimumProgress) {
            if (FBBezierCurveDataFindOverlap(intersectRange, usRange, themRange, originalUs, originalThem, usCurrent,
                                             themCurrent))
                return;

            // The longer range is split, as it has the most left to narrow.
            const bool splitUs = FBRangeGetSize(usRange) > FBRangeGetSize(themRange);
            const FBRange& splitRange = splitUs ? usRange : themRange;
            const FBRange& otherRange = splitUs ? themRange : usRange;
            const double middle = (splitRange.minimum + splitRange.maximum) * 0.5;
            const FBRange halves[2] = {FBRangeMake(splitRange.minimum, middle),
                                       FBRangeMake(middle, splitRange.maximum)};
            const bool otherConverged = converged(otherRange);
            const bool firstDone = converged(halves[0]) && otherConverged;
            const bool secondDone = converged(halves[1]) && otherConverged;

            if (!firstDone && !secondDone && depth <= kMaxHalvingDepth) {
                const FBBezierCurveData& splitOriginal = splitUs ? usOriginal : themOriginal;
                for (int h = 0; h < 2; ++h) {
                    // The callback may have asked to stop during the first half; the second is
                    // then not searched.
                    if (h == 1 && *stop)
                        break;
                    FBRange halfRange = halves[h];
                    // The nested search narrows the ranges it is given. Copies let the second half
                    // start from the full other range and not from what the first half left of it.
                    FBRange otherCopy = otherRange;
                    const FBBezierCurveData halfSection = FBBezierCurveDataSubcurveWithRange(splitOriginal, halfRange);
                    // Each half gets an empty holder of its own, because recording an overlap
                    // replaces what the holder contains; `absorbRange` then joins it to what was
                    // found before.
                    FBBezierIntersectRange* found = nullptr;
                    if (splitUs)
                        FBBezierCurveDataFindIntersections(halfSection, themCurrent, halfRange, otherCopy, originalUs,
                                                           originalThem, &found, depth + 1, outputBlock, stop);
                    else
                        FBBezierCurveDataFindIntersections(usCurrent, halfSection, otherCopy, halfRange, originalUs,
                                                           originalThem, &found, depth + 1, outputBlock, stop);
                    absorbRange(intersectRange, found);
                }
                return;
            }
            // Reached when no further halving is possible. If the pass left both ranges exactly as
            // they were, the next would do the same, so the search ends without a result.
            if (FBRangeGetSize(usRange) - FBRangeGetSize(previousUsRange) == 0.0
                && FBRangeGetSize(themRange) - FBRangeGetSize(previousThemRange) == 0.0)
                return;
        }
        if (++passes >= kMaxPasses) {
            reachedPassLimit = true;
            break;
        }
    }

    // The loop can end on a section that became a point while a range is still wide. The full
    // curves are tested for a shared stretch first, and only then are the ranges clipped further.
    if (!(converged(usRange) && converged(themRange))) {
        if (FBBezierCurveDataFindOverlap(intersectRange, usRange, themRange, originalUs, originalThem, usOriginal,
                                         themOriginal))
            return;
        FBBezierCurveDataExtraClipPasses(3, usRange, themRange, usOriginal, themOriginal, usCurrent, themCurrent,
                                         usLastNonPoint, themLastNonPoint);
        if (!(converged(usRange) && converged(themRange)))
            FBBezierCurveDataExtraClipPasses(4, usRange, themRange, usOriginal, themOriginal, usCurrent, themCurrent,
                                             usLastNonPoint, themLastNonPoint);
    }

    const bool usConverged = converged(usRange);
    const bool themConverged = converged(themRange);
    // One curve's parameter is settled and the other's is not: the point on the settled curve is
    // taken as the target, and its nearest parameter within the other range is used. Nearest does
    // not mean touching, hence the distance check that follows.
    if (usConverged != themConverged) {
        if (usConverged) {
            const point_d target = FBBezierCurveDataPointAtParameter(usOriginal, FBRangeAverage(usRange), nullptr, nullptr);
            const double t = refineInRange(themOriginal, themRange, target);
            themRange = FBRangeMake(t, t);
        } else {
            const point_d target =
                FBBezierCurveDataPointAtParameter(themOriginal, FBRangeAverage(themRange), nullptr, nullptr);
            const double t = refineInRange(usOriginal, usRange, target);
            usRange = FBRangeMake(t, t);
        }
        trusted = false;
    }

    // Ranges still wide after the last allowed pass name no single point. What is left is accepted
    // as a shared stretch or dropped.
    if (!(converged(usRange) && converged(themRange)) && reachedPassLimit) {
        FBBezierCurveDataRecordOverlap(intersectRange, usRange, themRange, originalUs, originalThem, usCurrent,
                                       themCurrent);
        return;
    }

    if (!trusted) {
        const point_d usPoint = FBBezierCurveDataPointAtParameter(usOriginal, FBRangeAverage(usRange), nullptr, nullptr);
        const point_d themPoint =
            FBBezierCurveDataPointAtParameter(themOriginal, FBRangeAverage(themRange), nullptr, nullptr);
        // The two parameters are a crossing only if their points agree; otherwise the curves just
        // pass close by and nothing is reported.
        if (!FBArePointsCloseWithOptions(usPoint, themPoint, kUntrustedTolerance))
            return;
    }

    report(originalUs, FBRangeAverage(usRange), originalThem, FBRangeAverage(themRange), outputBlock, stop);
}

// ---- Entry points on the curve ----

void FBBezierCurve::intersectionsWithBezierCurve(FBBezierCurve* other, FBBezierIntersectRange** rangeHolder,
                                                 FBCurveIntersectionBlock callback)
{
    // Nobody could receive what is found.
    if (!callback || !other)
        return;
    // Boxes that are apart settle the answer before any clipping is done.
    if (!FBLineBoundsMightOverlap(boundingRect(), other->boundingRect()))
        return;
    if (!FBLineBoundsMightOverlap(bounds(), other->bounds()))
        return;
    FBRange usRange = FBRangeMake(0.0, 1.0);
    FBRange themRange = FBRangeMake(0.0, 1.0);
    // Shared by all nested searches of this call, so a stop set by the callback in one half
    // reaches the levels above.
    bool stop = false;
    FBBezierCurveDataFindIntersections(m_data, other->m_data, usRange, themRange, this, other, rangeHolder, 0,
                                       callback, &stop);
}

// Counts crossing points only. With no range holder a shared stretch is found but handed to
// nobody, so curves that only run along each other give false.
bool FBBezierCurve::doesHaveIntersectionsWithBezierCurve(FBBezierCurve* other)
{
    int count = 0;
    intersectionsWithBezierCurve(other, nullptr, [&count](FBBezierIntersection* intersection, bool* stop) {
        ++count;
        // The callback owns what it is given, and only the count is wanted. Setting `stop`
        // afterwards spares the search of remaining halves.
        delete intersection;
        *stop = true;
    });
    return count != 0;
}

} // namespace krel
