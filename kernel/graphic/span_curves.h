#pragma once
// Conversion between a span and the curve values of the Bezier arithmetic.
// The curve types live below the graphic and know nothing of spans; code
// that works on a span's curve converts here, works on the curve and writes
// the result back.

#include "kernel/geometry/bezier.h"
#include "kernel/geometry/fb_bezier_curve.h"
#include "kernel/graphic/span.h"

namespace krel {

// Four points for a curve span, two for a straight one.
arcwise::Bezier bezierFromSpan(const Span& span);

// Writes the end points and the two controls (swapped when asked) of
// `bezier` into the span; needs four points. The span's type is left alone.
void writeBezierToSpan(const arcwise::Bezier& bezier, Span& span, bool swap);

// The intersection engine's curve of one span: its points, point indices,
// global index, cached length and bounds.
FBBezierCurve fbCurveFromSpan(const Span& span);

} // namespace krel
