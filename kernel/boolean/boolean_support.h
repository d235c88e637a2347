#pragma once
// Small helpers shared by the boolean operation and the self-intersection.

#include "kernel/geometry/fb_bezier_curve.h"
#include "kernel/graphic/span.h"

#include <cmath>
#include <limits>

namespace krel {

namespace boolean_support {

// A sort key for descending orders: NaN becomes the lowest value, so a
// comparison on it stays a strict weak order.
// Crossings this close to a span's ends fall on its end points: inserting
// them would make spans of no length.
constexpr double kLowestInsert = 1e-12;
constexpr double kHighestInsert = 0.9999999999;

inline double descendingKey(double v) { return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v; }

// The engine's curve of a span with the span's own control points. The
// shared conversion puts short control vectors on the chord, which changes
// the curve of small shapes: crossings found on that curve would be cut
// into the real span at the wrong places.
// The curve may be moved by -origin.
inline FBBezierCurve exactCurveFromSpan(const Span& span, const point_d& origin = point_d(0.0, 0.0))
{
    FBBezierCurveData data;
    data.endPoint1 = FBSubtractPoint(span.startPosition, origin);
    data.endPoint2 = FBSubtractPoint(span.endPosition, origin);
    data.startPointIndex = span.startPoint;
    data.endPointIndex = span.endPoint;
    data.spanIndex = std::int32_t(span.globalIndex);
    const bool noControls = span.controlOut.x == 0.0 && span.controlOut.y == 0.0 && span.controlIn.x == 0.0
        && span.controlIn.y == 0.0;
    if (span.type == Span::Line || noControls) {
        data.isStraightLine = true;
        FBBezierCurveDataSetChordThirds(data);
        data.length = FBDistanceBetweenPoints(data.endPoint1, data.endPoint2);
    } else {
        data.controlPoint1 = FBSubtractPoint(span.p1(), origin);
        data.controlPoint2 = FBSubtractPoint(span.p2(), origin);
    }
    FBBezierCurveDataBounds(data);
    data.boundingRect = FBBezierCurveDataBoundingRect(data);
    return FBBezierCurve(data);
}

} // namespace boolean_support
} // namespace krel
