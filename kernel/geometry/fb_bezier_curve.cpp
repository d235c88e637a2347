/*
 * Evaluates, splits and measures cubic Bezier curves held as plain records, and wraps one such
 * record in a curve object whose methods forward to the record functions. Points and sections come
 * from a single de Casteljau routine; the nearest-point query instead builds a quintic, collects
 * its roots and then evaluates the curve at each. Records carry lazily filled caches for length,
 * bounds, bounding rectangle and the point test, and these are returned without checking them
 * against the control points. Code that moves a control point must therefore start from a record
 * with fresh caches, as the splitting functions do.
 */
#include "kernel/geometry/fb_bezier_curve.h"

#include "kernel/geometry/fb_bezier_intersection.h"

#include <algorithm>
#include <cmath>

namespace krel {

namespace {

// Doubles as the "not computed yet" test for cached rectangles. A box of zero width or height is
// not empty, so the box of a horizontal or vertical line still counts as a cached result.
bool isEmptyRect(const bounds_d& r) { return r.x2 < r.x1 || r.y2 < r.y1; }

// de Casteljau on a cubic, its three levels written out; fills the left and
// right portions when asked. The clipping search cuts sections with it on
// every pass.
inline point_d lerpPoint(const point_d& a, const point_d& b, double t)
{
    // This weighted form returns exactly a at t = 0 and exactly b at t = 1 for finite input, so
    // splits at the ends reproduce the end points without rounding error.
    return point_d((1.0 - t) * a.x + t * b.x, (1.0 - t) * a.y + t * b.y);
}

// Either output may be null; a non-null one must have room for four points.
inline point_d deCasteljauCubic(const point_d (&p)[4], double t, point_d* left, point_d* right)
{
    const point_d a01 = lerpPoint(p[0], p[1], t);
    const point_d a12 = lerpPoint(p[1], p[2], t);
    const point_d a23 = lerpPoint(p[2], p[3], t);
    const point_d b0 = lerpPoint(a01, a12, t);
    const point_d b1 = lerpPoint(a12, a23, t);
    const point_d c = lerpPoint(b0, b1, t);
    if (left) {
        left[0] = p[0];
        left[1] = a01;
        left[2] = b0;
        // Both portions receive the same computed point c, so neighbouring sections join without a
        // gap.
        left[3] = c;
    }
    if (right) {
        right[0] = c;
        right[1] = b1;
        right[2] = a23;
        right[3] = p[3];
    }
    return c;
}

// A portion keeps only the straight flag; every cache is fresh.
FBBezierCurveData portion(const point_d (&p)[4], bool straight)
{
    FBBezierCurveData d;
    d.endPoint1 = p[0];
    d.controlPoint1 = p[1];
    d.controlPoint2 = p[2];
    d.endPoint2 = p[3];
    d.isStraightLine = straight;
    return d;
}

void toArray(const FBBezierCurveData& d, point_d (&p)[4])
{
    p[0] = d.endPoint1;
    p[1] = d.controlPoint1;
    p[2] = d.controlPoint2;
    p[3] = d.endPoint2;
}

// The result is not normalised: its magnitude is the speed that the length integral sums. With
// coordinates 0, 1, 2, 3 all three differences are 1, and the derivative is 3 at every u.
point_d bezierDerivative(const FBBezierCurveData& d, double u)
{
    const double mu = 1.0 - u;
    const point_d a = FBSubtractPoint(d.controlPoint1, d.endPoint1);
    const point_d b = FBSubtractPoint(d.controlPoint2, d.controlPoint1);
    const point_d c = FBSubtractPoint(d.endPoint2, d.controlPoint2);
    return point_d(3.0 * (a.x * mu * mu + 2.0 * b.x * mu * u + c.x * u * u),
                   3.0 * (a.y * mu * mu + 2.0 * b.y * mu * u + c.y * u * u));
}

// Vanishes when the control points are evenly spaced, since both second differences are then zero.
point_d bezierSecondDerivative(const FBBezierCurveData& d, double u)
{
    const double mu = 1.0 - u;
    const point_d a(d.controlPoint2.x - 2.0 * d.controlPoint1.x + d.endPoint1.x,
                    d.controlPoint2.y - 2.0 * d.controlPoint1.y + d.endPoint1.y);
    const point_d b(d.endPoint2.x - 2.0 * d.controlPoint2.x + d.controlPoint1.x,
                    d.endPoint2.y - 2.0 * d.controlPoint2.y + d.controlPoint1.y);
    return point_d(6.0 * (a.x * mu + b.x * u), 6.0 * (a.y * mu + b.y * u));
}

// Standard 12-point Gauss-Legendre abscissae and weights.
constexpr double kGaussAbscissae[12] = {
    -0.1252334085114689154724414, 0.1252334085114689154724414, -0.3678314989981801937526915,
    0.3678314989981801937526915,  -0.5873179542866174472967024, 0.5873179542866174472967024,
    -0.7699026741943046870368938, 0.7699026741943046870368938, -0.9041172563704748566784659,
    0.9041172563704748566784659,  -0.9815606342467192506905491, 0.9815606342467192506905491};
// Entry i belongs to abscissa i, so the two tables must keep the same order. The weights sum to 2,
// the width of the interval -1..1, which is why the integral is scaled by half the real interval.
constexpr double kGaussWeights[12] = {
    0.2491470458134027850005624, 0.2491470458134027850005624, 0.2334925365383548087608499,
    0.2334925365383548087608499, 0.2031674267230659217490645, 0.2031674267230659217490645,
    0.1600783285433462263346525, 0.1600783285433462263346525, 0.1069393259953184309602547,
    0.1069393259953184309602547, 0.0471753363865118271946160, 0.0471753363865118271946160};

// ---- Nearest point: roots of a degree-5 Bernstein polynomial ----

constexpr int kDegree5 = 5;
// Each level halves the parameter interval, so at this depth it is 2^-64 wide, finer than doubles
// can resolve near 1. The limit guarantees that the recursion ends.
constexpr int kMaxRootDepth = 64;
const double kFlatnessEpsilon = std::ldexp(1.0, -63);

// Counts sign changes along the control ordinates, which is an upper bound on the roots in the
// interval. Zero counts as non-negative: ordinates -1, 0, 2, 3, -1, -2 give two changes.
int crossingCount(const point_d (&w)[6])
{
    int count = 0;
    bool negative = w[0].y < 0.0;
    for (int i = 1; i <= kDegree5; ++i) {
        const bool n = w[i].y < 0.0;
        if (n != negative)
            ++count;
        negative = n;
    }
    return count;
}

// Tests whether the polygon is so close to its chord that the chord's crossing can stand for the
// root. Call it only with exactly one sign change: the end ordinates then differ in sign, so a is
// not zero in the divisions below.
bool controlPolygonFlatEnough(const point_d (&w)[6])
{
    const double a = w[0].y - w[kDegree5].y;
    const double b = w[kDegree5].x - w[0].x;
    const double c = w[0].x * w[kDegree5].y - w[kDegree5].x * w[0].y;
    double above = 0.0;
    double below = 0.0;
    // The line a*x + b*y + c = 0 passes through the first and last control points, so each value
    // is a scaled signed distance from that chord. The extremes on both sides start at zero, the
    // chord itself.
    for (int i = 1; i < kDegree5; ++i) {
        const double value = a * w[i].x + b * w[i].y + c;
        if (value > above)
            above = value;
        else if (value < below)
            below = value;
    }
    // Where the two bounding lines parallel to the chord meet y = 0.
    const double intercept1 = -(c - above) / a;
    // The gap between the intercepts bounds the error in t. With a = 4, c = 0, above = 2 and below
    // = -1 they are 0.5 and -0.25, an error of 0.75, so the interval is halved further.
    const double intercept2 = -(c - below) / a;
    const double error = std::fabs(intercept1 - intercept2);
    return error < kFlatnessEpsilon;
}

// Where the chord meets y = 0; it also needs end ordinates of opposite sign. From (0.2, -1) to
// (0.4, 3) the result is 0.2 + 1 * 0.2 / 4 = 0.25.
double computeXIntercept(const point_d (&w)[6])
{
    const point_d first = w[0];
    const point_d last = w[kDegree5];
    return first.x - first.y * (last.x - first.x) / (last.y - first.y);
}

// The roots in the order found; a quintic has at most five, so the list
// lives on the stack (a rounding-made extra root goes to the heap).
struct RootList {
    double first[8];
    int count = 0;
    std::vector<double> more;
    void push_back(double t)
    {
        if (count < 8)
            first[count++] = t;
        else
            more.push_back(t);
    }
    // Visits the stack entries before the spilled ones, which keeps the order in which the roots
    // were found.
    template <class F>
    void forEach(F f) const
    {
        for (int i = 0; i < count; ++i)
            f(first[i]);
        for (double t : more)
            f(t);
    }
};

// de Casteljau at one half: (1 - 0.5) is exactly 0.5, so this is the
// general step's arithmetic, without its loop over a run-time parameter.
void halveQuintic(const point_d (&w)[6], point_d (&left)[6], point_d (&right)[6])
{
    point_d p[6];
    for (int i = 0; i <= kDegree5; ++i)
        p[i] = w[i];
    left[0] = p[0];
    right[kDegree5] = p[kDegree5];
    for (int level = 1; level <= kDegree5; ++level) {
        // Works in place: p[j] is overwritten only after its last use, because the next step reads
        // p[j + 1] and p[j + 2]. The first point of each level belongs to the left half and the
        // last to the right half.
        for (int j = 0; j <= kDegree5 - level; ++j)
            p[j] = point_d(0.5 * p[j].x + 0.5 * p[j + 1].x, 0.5 * p[j].y + 0.5 * p[j + 1].y);
        left[level] = p[0];
        right[kDegree5 - level] = p[kDegree5 - level];
    }
}

// Halves the interval until each piece has no sign change or one that is flat enough to solve. A
// root exactly on a split is reported once: its zero ordinate counts as non-negative in both
// halves, so only the half holding the negative side sees a change.
void findRoots(const point_d (&w)[6], int depth, RootList& roots)
{
    switch (crossingCount(w)) {
    case 0:
        return;
    case 1:
        if (depth >= kMaxRootDepth) {
            // The interval can no longer be narrowed usefully, so its midpoint serves as the root.
            roots.push_back((w[0].x + w[kDegree5].x) / 2.0);
            return;
        }
        if (controlPolygonFlatEnough(w)) {
            roots.push_back(computeXIntercept(w));
            return;
        }
        break;
    default:
        if (depth >= kMaxRootDepth)
            return;
        break;
    }
    point_d left[6];
    point_d right[6];
    halveQuintic(w, left, right);
    // Left before right, so roots arrive in ascending t; the nearest-point search relies on this
    // to settle ties.
    findRoots(left, depth + 1, roots);
    findRoots(right, depth + 1, roots);
}

} // namespace

// ---- Records ----

FBBezierCurveData FBBezierCurveDataMake(point_d endPoint1, point_d controlPoint1, point_d controlPoint2,
                                        point_d endPoint2, bool isStraightLine)
{
    // Control points are taken as given, even when the straight flag is set. The caller must space
    // them evenly if length is to be proportional to the parameter.
    FBBezierCurveData d;
    d.endPoint1 = endPoint1;
    d.controlPoint1 = controlPoint1;
    d.controlPoint2 = controlPoint2;
    d.endPoint2 = endPoint2;
    d.isStraightLine = isStraightLine;
    return d;
}

// Places the control points at one and two thirds of the chord, so that the parameter runs evenly
// along the line. From (0, 0) to (9, 0) they land at (3, 0) and (6, 0), and t = 0.5 gives x = 4.5.
// The straight branch of the length function depends on this spacing.
void FBBezierCurveDataSetChordThirds(FBBezierCurveData& data)
{
    const double distance = FBDistanceBetweenPoints(data.endPoint1, data.endPoint2);
    const point_d unit = FBNormalizePoint(FBSubtractPoint(data.endPoint2, data.endPoint1));
    data.controlPoint1 = FBAddPoint(data.endPoint1, FBUnitScalePoint(unit, distance / 3.0));
    data.controlPoint2 = FBAddPoint(data.endPoint1, FBUnitScalePoint(unit, 2.0 * distance / 3.0));
}

point_d FBBezierCurveDataPointAtParameter(const FBBezierCurveData& data, double t, FBBezierCurveData* left,
                                          FBBezierCurveData* right)
{
    point_d p[4];
    toArray(data, p);
    point_d l[4];
    point_d r[4];
    const point_d result = deCasteljauCubic(p, t, left ? l : nullptr, right ? r : nullptr);
    if (left)
        *left = portion(l, data.isStraightLine);
    if (right)
        *right = portion(r, data.isStraightLine);
    return result;
}

FBBezierCurveData FBBezierCurveDataSubcurveWithRange(const FBBezierCurveData& data, FBRange range)
{
    // The two splits on bare control points, making only the record
    // returned: the clipping search takes sections thousands of times.
    point_d p[4];
    // Cuts off everything before the minimum, then cuts the rest at the maximum.
    toArray(data, p);
    point_d upper[4];
    deCasteljauCubic(p, range.minimum, nullptr, upper);
    // All four points have collapsed onto the end point here, and the division below would be by
    // zero.
    if (range.minimum == 1.0)
        return portion(upper, data.isStraightLine);
    // The maximum has to be re-expressed in the parameter of the upper part. For the range
    // 0.25..0.75 it becomes 0.5 / 0.75, about 0.667.
    const double adjusted = (range.maximum - range.minimum) / (1.0 - range.minimum);
    point_d lower[4];
    deCasteljauCubic(upper, adjusted, lower, nullptr);
    return portion(lower, data.isStraightLine);
}

// The point at t on the result is the point at 1 - t on the input. The cached values are not
// carried over.
FBBezierCurveData FBBezierCurveDataReversed(const FBBezierCurveData& data)
{
    return FBBezierCurveDataMake(data.endPoint2, data.controlPoint2, data.controlPoint1, data.endPoint1,
                                 data.isStraightLine);
}

// Length from the start to t. Only the full length is cached, with a stored value above -1
// counting as known, so partial lengths of a curved section are integrated again on each call.
double FBBezierCurveDataGetLengthAtParameter(FBBezierCurveData& data, double t)
{
    if (t == 1.0 && data.length > -1.0)
        return data.length;
    double result = 0.0;
    if (data.isStraightLine) {
        result = t * FBDistanceBetweenPoints(data.endPoint1, data.endPoint2);
    } else {
        const double half = t / 2.0;
        double sum = 0.0;
        for (int i = 0; i < 12; ++i) {
            // Maps an abscissa from -1..1 to 0..t. For t = 1, -0.98156 becomes about 0.0092.
            const double u = half * kGaussAbscissae[i] + half;
            sum += kGaussWeights[i] * FBPointLength(bezierDerivative(data, u));
        }
        result = half * sum;
    }
    if (t == 1.0)
        data.length = result;
    return result;
}

double FBBezierCurveDataGetLength(FBBezierCurveData& data) { return FBBezierCurveDataGetLengthAtParameter(data, 1.0); }

// Tight box of the curve itself: the end points plus the points where the x or y derivative is
// zero. The result is cached in the record.
bounds_d FBBezierCurveDataBounds(FBBezierCurveData& data)
{
    if (!isEmptyRect(data.bounds))
        return data.bounds;
    bounds_d b;
    if (data.isStraightLine) {
        b.include(data.endPoint1);
        b.include(data.endPoint2);
    } else {
        b.include(data.endPoint1);
        b.include(data.endPoint2);
        for (int axis = 0; axis < 2; ++axis) {
            const double p0 = axis == 0 ? data.endPoint1.x : data.endPoint1.y;
            const double p1 = axis == 0 ? data.controlPoint1.x : data.controlPoint1.y;
            const double p2 = axis == 0 ? data.controlPoint2.x : data.controlPoint2.y;
            const double p3 = axis == 0 ? data.endPoint2.x : data.endPoint2.y;
            // Quadratic coefficient of the derivative along this axis, with the common factor 3
            // dropped.
            const double a = 3.0 * p1 - p0 - 3.0 * p2 + p3;
            double candidates[2];
            int count = 0;
            if (FBAreValuesClose(a, 0.0)) {
                // The derivative is linear here and has one root. Values 0, 1, 1, 0 give a = 0 and
                // t = -1 / -2 = 0.5, the top of the arch.
                candidates[count++] = (p0 - p1) / (2.0 * (p2 + p0 - 2.0 * p1));
            } else {
                // A negative value under the root means that this axis has no turning point; the
                // square root is then NaN and both candidates are dropped below.
                const double root = std::sqrt(p2 * p2 + p1 * p1 - (p2 - p3) * p0 - (p3 + p2) * p1);
                candidates[count++] = (2.0 * p1 - p0 - p2 - root) / a;
                candidates[count++] = (2.0 * p1 - p0 - p2 + root) / a;
            }
            for (int i = 0; i < count; ++i) {
                const double t = candidates[i];
                // Also discards the NaN or infinity left by a zero denominator in the linear case.
                if (std::isnan(t) || t < 0.0 || t > 1.0)
                    continue;
                b.include(FBBezierCurveDataPointAtParameter(data, t, nullptr, nullptr));
            }
        }
    }
    data.bounds = b;
    return b;
}

// Box of all four control points. It needs no root finding and still encloses the curve, which
// lies inside the hull of its control points, but it can be larger than the tight box.
bounds_d FBBezierCurveDataBoundingRect(FBBezierCurveData& data)
{
    if (isEmptyRect(data.boundingRect)) {
        bounds_d b;
        b.include(data.endPoint1);
        b.include(data.controlPoint1);
        b.include(data.controlPoint2);
        b.include(data.endPoint2);
        data.boundingRect = b;
    }
    return data.boundingRect;
}

// A negative answer is remembered and returned at once from then on; a positive one is tested
// again on each call.
bool FBBezierCurveDataIsPoint(FBBezierCurveData& data)
{
    if (!data.mayBePoint)
        return false;
    const double tolerance = 1e-5;
    const bool point = FBArePointsCloseWithOptions(data.endPoint1, data.endPoint2, tolerance)
        && FBArePointsCloseWithOptions(data.endPoint1, data.controlPoint1, tolerance)
        && FBArePointsCloseWithOptions(data.endPoint1, data.controlPoint2, tolerance);
    data.mayBePoint = point;
    return point;
}

// At an interior nearest point the vector from the query point to the curve is perpendicular to
// the tangent. Their dot product is a cubic times a quadratic, so the candidates are the roots of
// a quintic. The two ends are compared separately, as the nearest point may lie there without
// being perpendicular.
FBCurveLocation FBBezierCurveDataClosestLocationToPoint(const FBBezierCurveData& data, point_d point)
{
    const point_d p[4] = {data.endPoint1, data.controlPoint1, data.controlPoint2, data.endPoint2};
    point_d c[4];
    for (int j = 0; j < 4; ++j)
        c[j] = FBSubtractPoint(p[j], point);
    point_d d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = FBScalePoint(FBSubtractPoint(p[k + 1], p[k]), 3.0);
    // Factors for multiplying a quadratic and a cubic in Bernstein form: C(2,k) * C(3,j) /
    // C(5,j+k). For k = 1 and j = 1 this is 2 * 3 / 10 = 0.6.
    static const double z[3][4] = {{1.0, 0.6, 0.3, 0.1}, {0.4, 0.6, 0.6, 0.4}, {0.1, 0.3, 0.6, 1.0}};
    point_d w[6];
    // Abscissae spaced by fifths make x equal to the curve parameter, so the x of a root can be
    // used directly as t.
    for (int i = 0; i <= kDegree5; ++i)
        w[i] = point_d(double(i) / 5.0, 0.0);
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j)
            w[j + k].y += z[k][j] * FBDotMultiplyPoint(d[k], c[j]);

    RootList roots;
    findRoots(w, 0, roots);

    // Starts from t = 0 and replaces it only with a strictly smaller distance, so among equally
    // near candidates the smallest t wins and a repeated root changes nothing.
    FBCurveLocation best {0.0, FBDistanceBetweenPoints(data.endPoint1, point)};
    roots.forEach([&](double t) {
        const point_d q = FBBezierCurveDataPointAtParameter(data, t, nullptr, nullptr);
        const double distance = FBDistanceBetweenPoints(q, point);
        if (distance < best.distance)
            best = FBCurveLocation {t, distance};
    });
    const double endDistance = FBDistanceBetweenPoints(data.endPoint2, point);
    if (endDistance < best.distance)
        best = FBCurveLocation {1.0, endDistance};
    return best;
}

// One Newton step towards the parameter where the offset from the point is perpendicular to the
// tangent; the denominator is the derivative of the numerator. For an even line from (0, 0) to (3,
// 0), t = 0.5 and the point (1, 1), it gives 0.5 - 1.5 / 9 = 1/3. The result is not clamped to
// 0..1.
double FBBezierCurveDataRefineParameter(const FBBezierCurveData& data, double t, point_d point)
{
    const point_d q = FBBezierCurveDataPointAtParameter(data, t, nullptr, nullptr);
    const point_d q1 = bezierDerivative(data, t);
    const point_d q2 = bezierSecondDerivative(data, t);
    const point_d diff = FBSubtractPoint(q, point);
    const double numerator = FBDotMultiplyPoint(diff, q1);
    const double denominator = FBDotMultiplyPoint(q1, q1) + FBDotMultiplyPoint(diff, q2);
    return t - numerator / denominator;
}

// A zero-length curve has no direction: its offsets stay at its end points
// and its tangents are the zero vector, rather than dividing by zero.
point_d FBBezierCurveDataPointFromLeftOffset(FBBezierCurveData& data, double offset)
{
    const double length = FBBezierCurveDataGetLength(data);
    if (!(length > 0.0))
        return data.endPoint1;
    // The fraction of the length is used directly as the parameter, which matches distance exactly
    // only where the parameter runs evenly. Offsets beyond the length stop at the far end.
    const double t = std::min(offset, length) / length;
    return FBBezierCurveDataPointAtParameter(data, t, nullptr, nullptr);
}

point_d FBBezierCurveDataPointFromRightOffset(FBBezierCurveData& data, double offset)
{
    const double length = FBBezierCurveDataGetLength(data);
    if (!(length > 0.0))
        return data.endPoint2;
    // Measured back from the end: with length 10 and offset 2, t is 0.8.
    const double t = 1.0 - std::min(offset, length) / length;
    return FBBezierCurveDataPointAtParameter(data, t, nullptr, nullptr);
}

// Direction of travel at a distance from the start. The vector is not normalised; a straight line
// returns its whole chord whatever the offset.
point_d FBBezierCurveDataTangentFromLeftOffset(FBBezierCurveData& data, double offset)
{
    if (data.isStraightLine && !FBBezierCurveDataIsPoint(data))
        return FBSubtractPoint(data.endPoint2, data.endPoint1);
    if (offset == 0.0 && data.controlPoint1 != data.endPoint1)
        return FBSubtractPoint(data.controlPoint1, data.endPoint1);
    const double length = FBBezierCurveDataGetLength(data);
    if (!(length > 0.0))
        return point_d(0.0, 0.0);
    // The first control point sits on the start and gives no direction, so the tangent is taken a
    // little way in, at most one unit along.
    if (offset == 0.0)
        offset = std::min(1.0, length);
    const double t = offset / length;
    FBBezierCurveData right;
    const point_d p = FBBezierCurveDataPointAtParameter(data, t, nullptr, &right);
    return FBSubtractPoint(right.controlPoint1, p);
}

// Mirror of the left version: the vector points back into the curve from its end. A line from (0,
// 0) to (4, 0) gives (-4, 0) here and (4, 0) from the left.
point_d FBBezierCurveDataTangentFromRightOffset(FBBezierCurveData& data, double offset)
{
    if (data.isStraightLine && !FBBezierCurveDataIsPoint(data))
        return FBSubtractPoint(data.endPoint1, data.endPoint2);
    if (offset == 0.0 && data.controlPoint2 != data.endPoint2)
        return FBSubtractPoint(data.controlPoint2, data.endPoint2);
    const double length = FBBezierCurveDataGetLength(data);
    if (!(length > 0.0))
        return point_d(0.0, 0.0);
    if (offset == 0.0)
        offset = std::min(1.0, length);
    const double t = 1.0 - offset / length;
    FBBezierCurveData left;
    const point_d p = FBBezierCurveDataPointAtParameter(data, t, &left, nullptr);
    return FBSubtractPoint(left.controlPoint2, p);
}

// ---- Curve object ----

FBBezierCurve::FBBezierCurve(const FBBezierCurveData& data) : m_data(data) {}

FBBezierCurve::FBBezierCurve(const point_d& startPoint, const point_d& endPoint)
{
    m_data.endPoint1 = startPoint;
    m_data.endPoint2 = endPoint;
    m_data.isStraightLine = true;
    m_data.length = FBDistanceBetweenPoints(startPoint, endPoint);
    // Needs both end points in place. The control points it sets lie on the chord, so the box of
    // the two ends below covers them too.
    FBBezierCurveDataSetChordThirds(m_data);
    bounds_d rect;
    rect.include(startPoint);
    rect.include(endPoint);
    m_data.boundingRect = rect;
}

FBBezierCurve::FBBezierCurve(const point_d& endPoint1, const point_d& controlPoint1, const point_d& controlPoint2,
                             const point_d& endPoint2)
{
    m_data.endPoint1 = endPoint1;
    m_data.endPoint2 = endPoint2;
    // Handles resting exactly on their ends describe a straight line, but with uneven parameter
    // speed. Respacing them keeps the shape and makes the parameter proportional to distance.
    if (controlPoint1 == endPoint1 && controlPoint2 == endPoint2) {
        m_data.isStraightLine = true;
        FBBezierCurveDataSetChordThirds(m_data);
    } else {
        m_data.controlPoint1 = controlPoint1;
        m_data.controlPoint2 = controlPoint2;
    }
    // Called for its side effect: at t = 1 it stores the length in the record.
    FBBezierCurveDataGetLengthAtParameter(m_data, 1.0);
    // The tight box is stored as the bounding rectangle, so curves built here report it instead of
    // the looser control-point box.
    m_data.boundingRect = FBBezierCurveDataBounds(m_data);
}

// This and the other methods that return or hand out curves allocate them with new; the caller
// owns each one.
FBBezierCurve* FBBezierCurve::bezierCurveWithBezierCurveData(const FBBezierCurveData& data)
{
    return new FBBezierCurve(data);
}

// Copies the caches together with the control points, so they stay consistent.
void FBBezierCurve::replaceWith(const FBBezierCurve& other) { m_data = other.m_data; }

FBBezierCurve* FBBezierCurve::clone() const { return new FBBezierCurve(m_data); }

FBBezierCurve* FBBezierCurve::reversedCurve() const { return new FBBezierCurve(FBBezierCurveDataReversed(m_data)); }

FBBezierCurve* FBBezierCurve::subcurveWithRange(FBRange range) const
{
    return new FBBezierCurve(FBBezierCurveDataSubcurveWithRange(m_data, range));
}

// Cuts the curve into the parts before, inside and after the range; a null output pointer skips
// that part. A minimum of 0 sets left to null, and a minimum of 1 sets right to null and makes
// middle a single point. With a maximum of 1 and a smaller minimum, right is still created,
// collapsed onto the end point.
void FBBezierCurve::splitSubcurvesWithRange(FBRange range, FBBezierCurve** left, FBBezierCurve** middle,
                                            FBBezierCurve** right) const
{
    FBBezierCurveData remainder = m_data;
    if (range.minimum != 0.0) {
        FBBezierCurveData before;
        FBBezierCurveData after;
        FBBezierCurveDataPointAtParameter(m_data, range.minimum, &before, &after);
        if (left)
            *left = new FBBezierCurve(before);
        remainder = after;
    } else {
        if (left)
            *left = nullptr;
        // The whole curve stands as the remainder, as a fresh portion.
        point_d p[4];
        toArray(m_data, p);
        remainder = portion(p, m_data.isStraightLine);
    }
    if (range.minimum != 1.0) {
        // The range 0.2..0.6 splits the remainder at 0.4 / 0.8 = 0.5.
        const double adjusted = (range.maximum - range.minimum) / (1.0 - range.minimum);
        FBBezierCurveData inside;
        FBBezierCurveData after;
        FBBezierCurveDataPointAtParameter(remainder, adjusted, &inside, &after);
        if (middle)
            *middle = new FBBezierCurve(inside);
        if (right)
            *right = new FBBezierCurve(after);
    } else {
        if (middle)
            *middle = new FBBezierCurve(remainder);
        if (right)
            *right = nullptr;
    }
}

// Allocates a portion only for each output that was asked for.
point_d FBBezierCurve::pointAtParameter(double t, FBBezierCurve** leftCurve, FBBezierCurve** rightCurve) const
{
    FBBezierCurveData left;
    FBBezierCurveData right;
    const point_d p = FBBezierCurveDataPointAtParameter(m_data, t, leftCurve ? &left : nullptr,
                                                        rightCurve ? &right : nullptr);
    if (leftCurve)
        *leftCurve = new FBBezierCurve(left);
    if (rightCurve)
        *rightCurve = new FBBezierCurve(right);
    return p;
}

// These accessors are not const because they may fill or update the caches in the record.
double FBBezierCurve::length() { return FBBezierCurveDataGetLength(m_data); }
double FBBezierCurve::lengthAtParameter(double t) { return FBBezierCurveDataGetLengthAtParameter(m_data, t); }
bounds_d FBBezierCurve::bounds() { return FBBezierCurveDataBounds(m_data); }
bounds_d FBBezierCurve::boundingRect() { return FBBezierCurveDataBoundingRect(m_data); }
bool FBBezierCurve::isPoint() { return FBBezierCurveDataIsPoint(m_data); }

point_d FBBezierCurve::pointFromLeftOffset(double offset) { return FBBezierCurveDataPointFromLeftOffset(m_data, offset); }
point_d FBBezierCurve::pointFromRightOffset(double offset)
{
    return FBBezierCurveDataPointFromRightOffset(m_data, offset);
}
point_d FBBezierCurve::tangentFromLeftOffset(double offset)
{
    return FBBezierCurveDataTangentFromLeftOffset(m_data, offset);
}
point_d FBBezierCurve::tangentFromRightOffset(double offset)
{
    return FBBezierCurveDataTangentFromRightOffset(m_data, offset);
}

FBCurveLocation FBBezierCurve::closestLocationToPoint(point_d point) const
{
    return FBBezierCurveDataClosestLocationToPoint(m_data, point);
}

double FBBezierCurve::refineParameter(double t, point_d point) const
{
    return FBBezierCurveDataRefineParameter(m_data, t, point);
}

} // namespace krel
