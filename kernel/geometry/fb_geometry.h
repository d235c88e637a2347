#pragma once
// Small value functions of the curve-intersection and boolean engine: vector
// arithmetic on points, bounds helpers, tolerant comparisons, parameter and
// angle ranges and the tangent tests that tell crossing edges from touching
// ones. Everything is pure and allocation-free: these sit in the inner loops
// of Bezier clipping.

#include "kernel/geometry/primitives.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace krel {

constexpr double FBTwoPi = 6.283185307179586;
constexpr double FBPi = 3.141592653589793;
constexpr double FBHalfPi = 1.5707963267948966;

// ---- Vector arithmetic ----

inline point_d FBAddPoint(point_d a, point_d b) { return point_d(a.x + b.x, a.y + b.y); }
inline point_d FBSubtractPoint(point_d a, point_d b) { return point_d(a.x - b.x, a.y - b.y); }
inline point_d FBScalePoint(point_d v, double s) { return point_d(v.x * s, v.y * s); }
inline double FBPointLength(point_d v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline double FBPointSquaredLength(point_d v) { return v.x * v.x + v.y * v.y; }
inline point_d FBUnitScalePoint(point_d v, double s)
{
    const double len = FBPointLength(v);
    if (len == 0.0)
        return v;
    return point_d(v.x * (s / len), v.y * (s / len));
}
inline point_d FBNormalizePoint(point_d v)
{
    const double len = FBPointLength(v);
    if (len == 0.0)
        return v;
    return point_d(v.x / len, v.y / len);
}
inline point_d FBNegatePoint(point_d v) { return point_d(-v.x, -v.y); }
// Halves go away from zero (std::round), so 0.5 gives 1 and -0.5 gives -1.
inline point_d FBRoundPoint(point_d v) { return point_d(std::round(v.x), std::round(v.y)); }
inline double FBDotMultiplyPoint(point_d a, point_d b) { return a.x * b.x + a.y * b.y; }
inline double FBDistanceBetweenPoints(point_d a, point_d b) { return FBPointLength(FBSubtractPoint(b, a)); }

// Distance from p to the infinite line through a and b (0 for a = b).
inline double FBDistancePointToLine(point_d p, point_d a, point_d b)
{
    const point_d d = FBSubtractPoint(b, a);
    const double len = FBPointLength(d);
    if (len <= 0.0)
        return 0.0;
    const double num = FBDotMultiplyPoint(FBSubtractPoint(p, a), d);
    const point_d foot = FBAddPoint(a, FBScalePoint(d, num / (len * len)));
    return FBDistanceBetweenPoints(foot, p);
}

inline point_d FBLineNormal(point_d a, point_d b)
{
    const point_d d = FBSubtractPoint(b, a);
    const point_d n(-d.y, d.x);
    const double len = FBPointLength(d);
    if (len == 0.0)
        return n;
    return point_d(n.x / len, n.y / len);
}

inline point_d FBLineMidpoint(point_d a, point_d b)
{
    const double len = FBDistanceBetweenPoints(a, b);
    if (len == 0.0)
        return a;
    return FBAddPoint(a, FBUnitScalePoint(FBSubtractPoint(b, a), len / 2.0));
}

// ---- Bounds ----

inline point_d FBRectGetTopLeft(const bounds_d& r) { return point_d(r.x1, r.y1); }
inline point_d FBRectGetTopRight(const bounds_d& r) { return point_d(r.x2, r.y1); }
inline point_d FBRectGetBottomLeft(const bounds_d& r) { return point_d(r.x1, r.y2); }
inline point_d FBRectGetBottomRight(const bounds_d& r) { return point_d(r.x2, r.y2); }

inline void FBExpandBoundsByPoint(point_d* minimum, point_d* maximum, point_d p)
{
    if (p.x < minimum->x)
        minimum->x = p.x;
    if (p.x > maximum->x)
        maximum->x = p.x;
    if (p.y < minimum->y)
        minimum->y = p.y;
    if (p.y > maximum->y)
        maximum->y = p.y;
}

// a is not tested, so the empty bounds united with a valid b gives b.
inline bounds_d FBUnionRect(bounds_d a, const bounds_d& b)
{
    if (!b.isValid())
        return a;
    a.include(b.x1, b.y1);
    a.include(b.x2, b.y2);
    return a;
}

// Touching counts as overlapping; invalid bounds overlap nothing.
inline bool FBLineBoundsMightOverlap(const bounds_d& a, const bounds_d& b)
{
    return a.isValid() && b.isValid() && a.x2 >= b.x1 && b.x2 >= a.x1 && a.y2 >= b.y1 && b.y2 >= a.y1;
}

// ---- Tolerant comparisons (a NaN difference is never close) ----

inline bool FBAreValuesCloseWithOptions(double a, double b, double tolerance)
{
    const double d = a - b;
    return d >= -tolerance && d <= tolerance;
}
inline bool FBAreValuesClose(double a, double b) { return FBAreValuesCloseWithOptions(a, b, 1e-10); }
inline bool FBArePointsCloseWithOptions(point_d p, point_d q, double tolerance)
{
    return FBAreValuesCloseWithOptions(p.x, q.x, tolerance) && FBAreValuesCloseWithOptions(p.y, q.y, tolerance);
}
inline bool FBArePointsClose(point_d p, point_d q) { return FBArePointsCloseWithOptions(p, q, 1e-10); }
inline bool FBIsValueGreaterThan(double a, double b)
{
    return !FBAreValuesCloseWithOptions(a, b, 1e-12) && a > b;
}
inline bool FBIsValueLessThan(double a, double b)
{
    return !FBAreValuesCloseWithOptions(a, b, 1e-12) && a < b;
}
inline bool FBIsValueGreaterThanEqual(double a, double b)
{
    return FBAreValuesCloseWithOptions(a, b, 1e-12) || a >= b;
}
inline bool FBIsValueLessThanEqual(double a, double b)
{
    return FBAreValuesCloseWithOptions(a, b, 1e-12) || a <= b;
}

// ---- Parameter ranges ----

struct FBRange {
    double minimum = 0.0;
    double maximum = 0.0;
};

inline FBRange FBRangeMake(double minimum, double maximum) { return FBRange {minimum, maximum}; }
inline double FBRangeGetSize(FBRange r) { return r.maximum - r.minimum; }
inline double FBRangeAverage(FBRange r) { return (r.minimum + r.maximum) * 0.5; }
inline double FBRangeScaleNormalizedValue(FBRange r, double v) { return r.minimum + (r.maximum - r.minimum) * v; }
inline FBRange FBRangeUnion(FBRange a, FBRange b)
{
    return FBRange {std::min(a.minimum, b.minimum), std::max(a.maximum, b.maximum)};
}

namespace detail {
// Truncation toward zero into 32 bits; values outside that span saturate
// instead of overflowing (the range is meant for parameters in [0, 1]).
inline std::int32_t fbTruncate32(double v)
{
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}
} // namespace detail

// True when both ends agree in their first `places` decimals (truncated).
// A range with a NaN end never converges.
inline bool FBRangeHasConverged(FBRange r, unsigned places)
{
    const double factor = std::pow(10.0, double(places));
    const double a = r.minimum * factor;
    const double b = r.maximum * factor;
    if (std::isnan(a) || std::isnan(b))
        return false;
    return detail::fbTruncate32(a) == detail::fbTruncate32(b);
}

// ---- Angles ----

struct FBAngleRange {
    double minimum = 0.0;
    double maximum = 0.0;
};

// Brought into [0, 2pi). Non-finite angles are returned unchanged so that
// the loops below always end.
inline double NormalizeAngle(double a)
{
    if (!std::isfinite(a))
        return a;
    if (a < 0.0 || a >= FBTwoPi) {
        // Huge angles would take forever by steps; fold them first.
        if (std::fabs(a) > 1e6 * FBTwoPi)
            a = std::fmod(a, FBTwoPi);
        while (a < 0.0)
            a += FBTwoPi;
        while (a >= FBTwoPi)
            a -= FBTwoPi;
    }
    return a;
}

inline double PolarAngle(point_d v)
{
    double value = 0.0;
    if (v.x > 0.0)
        value = std::atan(v.y / v.x);
    else if (v.x < 0.0)
        value = v.y >= 0.0 ? std::atan(v.y / v.x) + FBPi : std::atan(v.y / v.x) - FBPi;
    else if (v.y > 0.0)
        value = FBHalfPi;
    else if (v.y < 0.0)
        value = -FBHalfPi;
    return NormalizeAngle(value);
}

inline FBAngleRange FBAngleRangeMake(double minimum, double maximum) { return FBAngleRange {minimum, maximum}; }

// Strict containment; a range with minimum above maximum wraps through 0.
inline bool FBAngleRangeContainsAngle(FBAngleRange r, double a)
{
    if (r.minimum <= r.maximum)
        return FBIsValueGreaterThan(a, r.minimum) && FBIsValueLessThan(a, r.maximum);
    if (FBIsValueGreaterThan(a, r.minimum) && a <= FBTwoPi)
        return true;
    if (a < 0.0)
        return false;
    return FBIsValueLessThan(a, r.maximum);
}

// ---- Tangent tests (each argument: the two directions leaving a point) ----

inline bool FBAreTangentsAmbigious(const point_d edge1[2], const point_d edge2[2])
{
    const point_d a0 = FBNormalizePoint(edge1[0]);
    const point_d a1 = FBNormalizePoint(edge1[1]);
    const point_d b0 = FBNormalizePoint(edge2[0]);
    const point_d b1 = FBNormalizePoint(edge2[1]);
    const double t = 1e-12;
    return FBArePointsCloseWithOptions(a0, b0, t) || FBArePointsCloseWithOptions(a0, b1, t)
        || FBArePointsCloseWithOptions(a1, b0, t) || FBArePointsCloseWithOptions(a1, b1, t);
}

// The edges cross when one direction of edge 2 lies on each side of edge 1.
inline bool FBTangentsCross(const point_d edge1[2], const point_d edge2[2])
{
    const double a1 = PolarAngle(edge1[0]);
    const double a2 = PolarAngle(edge1[1]);
    const double b1 = PolarAngle(edge2[0]);
    const double b2 = PolarAngle(edge2[1]);
    const FBAngleRange sector1 = FBAngleRangeMake(a1, a2);
    const FBAngleRange sector2 = FBAngleRangeMake(a2, a1);
    int inSector1 = 0;
    int inSector2 = 0;
    if (FBAngleRangeContainsAngle(sector1, b1))
        ++inSector1;
    if (FBAngleRangeContainsAngle(sector1, b2))
        ++inSector1;
    if (FBAngleRangeContainsAngle(sector2, b1))
        ++inSector2;
    if (FBAngleRangeContainsAngle(sector2, b2))
        ++inSector2;
    return inSector1 == 1 && inSector2 == 1;
}

} // namespace krel
