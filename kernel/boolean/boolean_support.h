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
// The curve may be moved by -origin and then scaled by `scale`.
inline FBBezierCurve exactCurveFromSpan(const Span& span, const point_d& origin = point_d(0.0, 0.0), double scale = 1.0)
{
    auto place = [&origin, scale](const point_d& p) { return FBScalePoint(FBSubtractPoint(p, origin), scale); };
    FBBezierCurveData data;
    data.endPoint1 = place(span.startPosition);
    data.endPoint2 = place(span.endPosition);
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
        data.controlPoint1 = place(span.p1());
        data.controlPoint2 = place(span.p2());
    }
    FBBezierCurveDataBounds(data);
    data.boundingRect = FBBezierCurveDataBoundingRect(data);
    return FBBezierCurve(data);
}

} // namespace boolean_support
} // namespace krel
