/*
 * Translates spans into the two curve types used by the Bezier arithmetic and writes a cubic
 * result back. The main work is switching between the span's end-relative controls and the
 * absolute points the curves hold.
 */
#include "kernel/graphic/span_curves.h"

#include <cmath>

namespace krel {

arcwise::Bezier bezierFromSpan(const Span& span)
{
    if (span.type != Span::Line)
        return arcwise::Bezier({span.startPosition,
                                point_d(span.startPosition.x + span.controlOut.x,
                                        span.startPosition.y + span.controlOut.y),
                                point_d(span.endPosition.x + span.controlIn.x, span.endPosition.y + span.controlIn.y),
                                span.endPosition});
    return arcwise::Bezier({span.startPosition, span.endPosition});
}

void writeBezierToSpan(const arcwise::Bezier& bezier, Span& span, bool swap)
{
    // Anything but a cubic leaves the span untouched.
    const std::vector<point_d>& points = bezier.points;
    if (points.size() != 4)
        return;
    // The ends must be stored first, because the absolute setters subtract them: with the start at
    // (10, 0), a control at (12, 0) is stored as (2, 0). `swap` exchanges the controls only, not
    // the ends. Length and bounds are not refreshed here.
    span.startPosition = points[0];
    span.endPosition = points[3];
    span.setControlOutAbsolute(swap ? points[2] : points[1]);
    span.setControlInAbsolute(swap ? points[1] : points[2]);
}

FBBezierCurve fbCurveFromSpan(const Span& span)
{
    FBBezierCurveData data;
    data.endPoint1 = span.startPosition;
    data.endPoint2 = span.endPosition;
    data.startPointIndex = span.startPoint;
    data.endPointIndex = span.endPoint;
    // Length and bounds are copied from the span's caches, so the span must have been recalculated
    // after its last edit.
    data.length = span.length;
    data.boundingRect = span.bounds;
    data.spanIndex = std::int32_t(span.globalIndex);

    // Both controls must be exactly zero; a curve with just one zero control is still handled as a
    // curve below.
    const bool noControls = span.controlOut.x == 0.0 && span.controlOut.y == 0.0 && span.controlIn.x == 0.0
        && span.controlIn.y == 0.0;
    if (span.type == Span::Line || noControls) {
        data.isStraightLine = true;
        FBBezierCurveDataSetChordThirds(data);
        return FBBezierCurve(data);
    }
    // Control vectors shorter than a unit on both axes are treated as
    // sitting on the chord.
    FBBezierCurveData thirds = data;
    FBBezierCurveDataSetChordThirds(thirds);
    // Each end is judged alone: (0.5, 0.9) is replaced by the chord's control point, while (0.5,
    // 1.0) is kept.
    const bool tinyOut = std::fabs(span.controlOut.x) < 1.0 && std::fabs(span.controlOut.y) < 1.0;
    const bool tinyIn = std::fabs(span.controlIn.x) < 1.0 && std::fabs(span.controlIn.y) < 1.0;
    data.controlPoint1 = tinyOut ? thirds.controlPoint1
                                 : point_d(span.startPosition.x + span.controlOut.x,
                                           span.startPosition.y + span.controlOut.y);
    data.controlPoint2 = tinyIn ? thirds.controlPoint2
                                : point_d(span.endPosition.x + span.controlIn.x, span.endPosition.y + span.controlIn.y);
    return FBBezierCurve(data);
}

} // namespace krel
