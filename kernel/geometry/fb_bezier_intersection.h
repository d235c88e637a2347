#pragma once
// The two records the curve-intersection search hands out: a point where two
// curves meet (a parameter on each) and a stretch where they coincide (a
// parameter range on each). Both split their curves on demand and own the
// pieces; neither owns the curves, which must outlive them.

#include "kernel/geometry/fb_geometry.h"

#include <cstdint>

namespace krel {

class FBBezierCurve;

class FBBezierIntersection {
public:
    FBBezierIntersection(FBBezierCurve* curve1, double parameter1, FBBezierCurve* curve2, double parameter2);
    ~FBBezierIntersection();
    FBBezierIntersection(const FBBezierIntersection&) = delete;
    FBBezierIntersection& operator=(const FBBezierIntersection&) = delete;

    // Splits the curve at its parameter (once) and stores the point.
    void computeCurve1();
    void computeCurve2();

    bool isAtStartOfCurve1() const;
    bool isAtStopOfCurve1() const;
    bool isAtEndPointOfCurve1() const;
    bool isAtStartOfCurve2() const;
    bool isAtStopOfCurve2() const;
    bool isAtEndPointOfCurve2() const;
    bool isAtEndPointOfCurve() const;
    bool isTangent();

    point_d point {0.0, 0.0};
    FBBezierCurve* curve1 = nullptr; // not owned
    double parameter1 = 0.0;
    FBBezierCurve* curve1Before = nullptr; // owned once curve 1 is computed
    FBBezierCurve* curve1After = nullptr;
    FBBezierCurve* curve2 = nullptr; // not owned
    double parameter2 = 0.0;
    FBBezierCurve* curve2Before = nullptr;
    FBBezierCurve* curve2After = nullptr;
    std::int32_t pointIndex1 = -1;
    std::int32_t pointIndex2 = -1;
    bool curve1Pending = true;
    bool curve2Pending = true;
};

class FBBezierIntersectRange {
public:
    FBBezierIntersectRange(FBBezierCurve* curve1, const FBRange& range1, FBBezierCurve* curve2, const FBRange& range2,
                           bool reversed);
    ~FBBezierIntersectRange();
    FBBezierIntersectRange(const FBBezierIntersectRange&) = delete;
    FBBezierIntersectRange& operator=(const FBBezierIntersectRange&) = delete;

    void computeCurve1();
    void computeCurve2();

    bool isAtStartOfCurve1() const;
    bool isAtStopOfCurve1() const;
    bool isAtStartOfCurve2() const;
    bool isAtStopOfCurve2() const;

    // A new intersection at the middle of both ranges; the caller owns it.
    FBBezierIntersection* middleIntersection() const;
    // Widens both ranges to cover the other's; the other stays with its owner.
    void merge(FBBezierIntersectRange* other);
    void clearCache();

    FBBezierCurve* curve1 = nullptr; // not owned
    FBRange range1;
    FBBezierCurve* curve1Before = nullptr; // owned once curve 1 is computed
    FBBezierCurve* curve1Middle = nullptr;
    FBBezierCurve* curve1After = nullptr;
    FBBezierCurve* curve2 = nullptr; // not owned
    FBRange range2;
    bool reversed = false;
    FBBezierCurve* curve2Before = nullptr;
    FBBezierCurve* curve2Middle = nullptr;
    FBBezierCurve* curve2After = nullptr;
    bool curve1Pending = true;
    bool curve2Pending = true;
};

} // namespace krel
