#pragma once
// The cubic curve on which the curve-intersection engine works: its plain
// record with cached length, bounds and point test, and the curve object
// that wraps one record.

#include "kernel/geometry/fb_geometry.h"
#include "kernel/geometry/primitives.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace krel {

class FBBezierCurve;
class FBBezierIntersection;
class FBBezierIntersectRange;

// Plain value record of one cubic; copied freely by the intersection search.
struct FBBezierCurveData {
    point_d endPoint1 {0.0, 0.0};
    point_d controlPoint1 {0.0, 0.0};
    point_d controlPoint2 {0.0, 0.0};
    point_d endPoint2 {0.0, 0.0};
    std::int32_t spanIndex = -1;
    bool isStraightLine = false;
    double length = -1.0; // -1: not yet known
    bounds_d bounds;      // tight bounds cache; empty until computed
    bool mayBePoint = true;
    bounds_d boundingRect; // conservative rectangle cache
    std::uint32_t startPointIndex = 0xFFFFFFFFu;
    std::uint32_t endPointIndex = 0xFFFFFFFFu;
};

struct FBCurveLocation {
    double parameter = 0.0;
    double distance = 0.0;
};

// Receives each intersection found (and owns it from then on) with the stop
// flag, which it may set to end the search.
using FBCurveIntersectionBlock = std::function<void(FBBezierIntersection*, bool*)>;

// ---- Operations on records ----

FBBezierCurveData FBBezierCurveDataMake(point_d endPoint1, point_d controlPoint1, point_d controlPoint2,
                                        point_d endPoint2, bool isStraightLine);
// Control points of a straight segment: one and two thirds along the chord.
void FBBezierCurveDataSetChordThirds(FBBezierCurveData& data);
point_d FBBezierCurveDataPointAtParameter(const FBBezierCurveData& data, double t, FBBezierCurveData* left,
                                          FBBezierCurveData* right);
FBBezierCurveData FBBezierCurveDataSubcurveWithRange(const FBBezierCurveData& data, FBRange range);
FBBezierCurveData FBBezierCurveDataReversed(const FBBezierCurveData& data);
double FBBezierCurveDataGetLengthAtParameter(FBBezierCurveData& data, double t);
double FBBezierCurveDataGetLength(FBBezierCurveData& data);
bounds_d FBBezierCurveDataBounds(FBBezierCurveData& data);
bounds_d FBBezierCurveDataBoundingRect(FBBezierCurveData& data);
bool FBBezierCurveDataIsPoint(FBBezierCurveData& data);
FBCurveLocation FBBezierCurveDataClosestLocationToPoint(const FBBezierCurveData& data, point_d point);
double FBBezierCurveDataRefineParameter(const FBBezierCurveData& data, double t, point_d point);
point_d FBBezierCurveDataPointFromLeftOffset(FBBezierCurveData& data, double offset);
point_d FBBezierCurveDataPointFromRightOffset(FBBezierCurveData& data, double offset);
point_d FBBezierCurveDataTangentFromLeftOffset(FBBezierCurveData& data, double offset);
point_d FBBezierCurveDataTangentFromRightOffset(FBBezierCurveData& data, double offset);

// ---- The curve object ----

class FBBezierCurve {
public:
    FBBezierCurve() = default;
    explicit FBBezierCurve(const FBBezierCurveData& data);
    FBBezierCurve(const point_d& startPoint, const point_d& endPoint);
    FBBezierCurve(const point_d& endPoint1, const point_d& controlPoint1, const point_d& controlPoint2,
                  const point_d& endPoint2);

    static FBBezierCurve* bezierCurveWithBezierCurveData(const FBBezierCurveData& data);

    const point_d& endPoint1() const { return m_data.endPoint1; }
    const point_d& controlPoint1() const { return m_data.controlPoint1; }
    const point_d& controlPoint2() const { return m_data.controlPoint2; }
    const point_d& endPoint2() const { return m_data.endPoint2; }
    bool isStraightLine() const { return m_data.isStraightLine; }

    std::int32_t spanIndex() const { return m_data.spanIndex; }
    void setSpanIndex(std::int32_t index) { m_data.spanIndex = index; }
    std::uint32_t startPointIndex() const { return m_data.startPointIndex; }
    std::uint32_t endPointIndex() const { return m_data.endPointIndex; }

    const FBBezierCurveData& data() const { return m_data; }

    void replaceWith(const FBBezierCurve& other);
    FBBezierCurve* clone() const;
    FBBezierCurve* reversedCurve() const;
    FBBezierCurve* subcurveWithRange(FBRange range) const;
    void splitSubcurvesWithRange(FBRange range, FBBezierCurve** left, FBBezierCurve** middle,
                                 FBBezierCurve** right) const;
    point_d pointAtParameter(double t, FBBezierCurve** leftCurve, FBBezierCurve** rightCurve) const;

    double length();
    double lengthAtParameter(double t);
    bounds_d bounds();
    bounds_d boundingRect();
    bool isPoint();

    point_d pointFromLeftOffset(double offset);
    point_d pointFromRightOffset(double offset);
    point_d tangentFromLeftOffset(double offset);
    point_d tangentFromRightOffset(double offset);

    FBCurveLocation closestLocationToPoint(point_d point) const;
    double refineParameter(double t, point_d point) const;

    bool doesHaveIntersectionsWithBezierCurve(FBBezierCurve* other);
    // Reports every intersection with `other` through the callback; where the
    // curves coincide and rangeHolder is given, the overlap is stored there
    // instead (the caller owns it). An empty callback searches nothing.
    void intersectionsWithBezierCurve(FBBezierCurve* other, FBBezierIntersectRange** rangeHolder,
                                      FBCurveIntersectionBlock callback);

private:
    FBBezierCurveData m_data;
};

// Marks a closed run of curves; carries no data yet.
class FBBezierContour {
public:
    FBBezierContour() = default;
};

} // namespace krel
