/*
 * Answers end-point and tangency questions about a meeting point or shared stretch of two curves,
 * and splits the curves around it. Splitting waits for a compute call; a pending flag per curve
 * records whether the pieces exist and so must be deleted. End-point tests need no split, while
 * the tangency test triggers both itself. Widening a stretch discards its pieces, so the compute
 * calls must be repeated before pieces are read.
 */
#include "kernel/geometry/fb_bezier_intersection.h"

#include "kernel/geometry/fb_bezier_curve.h"

namespace krel {

namespace {
// Largest parameter gap that still counts as an end: 0.00005 is at the start, 0.9998 is not at the
// stop.
constexpr double kParameterTolerance = 1e-4;
// Applied to each component of unit directions, so curve size does not matter.
constexpr double kTangentTolerance = 1e-7;
} // namespace

// ---- FBBezierIntersection ----

FBBezierIntersection::FBBezierIntersection(FBBezierCurve* c1, double p1, FBBezierCurve* c2, double p2)
    : curve1(c1), parameter1(p1), curve2(c2), parameter2(p2)
{
}

FBBezierIntersection::~FBBezierIntersection()
{
    if (!curve1Pending) {
        delete curve1Before;
        delete curve1After;
    }
    if (!curve2Pending) {
        delete curve2Before;
        delete curve2After;
    }
}

void FBBezierIntersection::computeCurve1()
{
    // With a null curve the flag stays set, which isTangent takes as nothing to compare.
    if (!curve1Pending || !curve1)
        return;
    point = curve1->pointAtParameter(parameter1, &curve1Before, &curve1After);
    curve1Pending = false;
}

void FBBezierIntersection::computeCurve2()
{
    if (!curve2Pending || !curve2)
        return;
    // Replaces the point computeCurve1 may have stored; the later call decides.
    point = curve2->pointAtParameter(parameter2, &curve2Before, &curve2After);
    curve2Pending = false;
}

bool FBBezierIntersection::isAtStartOfCurve1() const
{
    // A curve shrunk to a point is at its start and stop at once, whatever the parameter.
    return FBAreValuesCloseWithOptions(parameter1, 0.0, kParameterTolerance) || (curve1 && curve1->isPoint());
}
bool FBBezierIntersection::isAtStopOfCurve1() const
{
    return FBAreValuesCloseWithOptions(parameter1, 1.0, kParameterTolerance) || (curve1 && curve1->isPoint());
}
bool FBBezierIntersection::isAtEndPointOfCurve1() const { return isAtStartOfCurve1() || isAtStopOfCurve1(); }
bool FBBezierIntersection::isAtStartOfCurve2() const
{
    return FBAreValuesCloseWithOptions(parameter2, 0.0, kParameterTolerance) || (curve2 && curve2->isPoint());
}
bool FBBezierIntersection::isAtStopOfCurve2() const
{
    return FBAreValuesCloseWithOptions(parameter2, 1.0, kParameterTolerance) || (curve2 && curve2->isPoint());
}
bool FBBezierIntersection::isAtEndPointOfCurve2() const { return isAtStartOfCurve2() || isAtStopOfCurve2(); }
bool FBBezierIntersection::isAtEndPointOfCurve() const { return isAtEndPointOfCurve1() || isAtEndPointOfCurve2(); }

bool FBBezierIntersection::isTangent()
{
    if (isAtEndPointOfCurve())
        return false;
    computeCurve1();
    computeCurve2();
    if (curve1Pending || curve2Pending)
        return false;
    // All four directions point away from the meeting point: back along the before pieces, forward
    // along the after pieces.
    const point_d before1 = FBNormalizePoint(FBSubtractPoint(curve1Before->controlPoint2(), curve1Before->endPoint2()));
    const point_d after1 = FBNormalizePoint(FBSubtractPoint(curve1After->controlPoint1(), curve1After->endPoint1()));
    const point_d before2 = FBNormalizePoint(FBSubtractPoint(curve2Before->controlPoint2(), curve2Before->endPoint2()));
    const point_d after2 = FBNormalizePoint(FBSubtractPoint(curve2After->controlPoint1(), curve2After->endPoint1()));
    // The curves may run opposite ways: if curve 1 goes right and curve 2 left along one line,
    // before1 and after2 are both (-1, 0).
    return FBArePointsCloseWithOptions(before1, before2, kTangentTolerance)
        || FBArePointsCloseWithOptions(before1, after2, kTangentTolerance)
        || FBArePointsCloseWithOptions(after1, before2, kTangentTolerance)
        || FBArePointsCloseWithOptions(after1, after2, kTangentTolerance);
}

// ---- FBBezierIntersectRange ----

FBBezierIntersectRange::FBBezierIntersectRange(FBBezierCurve* c1, const FBRange& r1, FBBezierCurve* c2,
                                               const FBRange& r2, bool rev)
    : curve1(c1), range1(r1), curve2(c2), range2(r2), reversed(rev)
{
}

FBBezierIntersectRange::~FBBezierIntersectRange() { clearCache(); }

void FBBezierIntersectRange::computeCurve1()
{
    if (!curve1Pending || !curve1)
        return;
    curve1->splitSubcurvesWithRange(range1, &curve1Before, &curve1Middle, &curve1After);
    curve1Pending = false;
}

void FBBezierIntersectRange::computeCurve2()
{
    if (!curve2Pending || !curve2)
        return;
    curve2->splitSubcurvesWithRange(range2, &curve2Before, &curve2Middle, &curve2After);
    curve2Pending = false;
}

bool FBBezierIntersectRange::isAtStartOfCurve1() const
{
    return FBAreValuesCloseWithOptions(range1.minimum, 0.0, kParameterTolerance);
}
bool FBBezierIntersectRange::isAtStopOfCurve1() const
{
    return FBAreValuesCloseWithOptions(range1.maximum, 1.0, kParameterTolerance);
}
bool FBBezierIntersectRange::isAtStartOfCurve2() const
{
    return FBAreValuesCloseWithOptions(range2.minimum, 0.0, kParameterTolerance);
}
bool FBBezierIntersectRange::isAtStopOfCurve2() const
{
    return FBAreValuesCloseWithOptions(range2.maximum, 1.0, kParameterTolerance);
}

FBBezierIntersection* FBBezierIntersectRange::middleIntersection() const
{
    // Ranges 0.2 to 0.6 and 0.5 to 1.0 give 0.4 and 0.75. The middle is the same from either end,
    // so reversed plays no part.
    return new FBBezierIntersection(curve1, (range1.minimum + range1.maximum) * 0.5, curve2,
                                    (range2.minimum + range2.maximum) * 0.5);
}

void FBBezierIntersectRange::merge(FBBezierIntersectRange* other)
{
    if (!other)
        return;
    // The union also covers a gap: 0 to 0.3 with 0.5 to 0.8 becomes 0 to 0.8. The curves are not
    // compared, so other must describe the same pair in the same order.
    range1 = FBRangeUnion(range1, other->range1);
    range2 = FBRangeUnion(range2, other->range2);
    // The cached pieces were cut at the old limits.
    clearCache();
}

// Piece pointers taken from this object earlier dangle after this call.
void FBBezierIntersectRange::clearCache()
{
    if (!curve1Pending) {
        delete curve1Before;
        delete curve1Middle;
        delete curve1After;
        curve1Before = curve1Middle = curve1After = nullptr;
    }
    if (!curve2Pending) {
        delete curve2Before;
        delete curve2Middle;
        delete curve2After;
        curve2Before = curve2Middle = curve2After = nullptr;
    }
    curve1Pending = true;
    curve2Pending = true;
}

} // namespace krel
