#pragma once
// The stroke chains of the fill and stroke pipeline. Paths arrive in target
// pixels; each chain adds its outline to the rasteriser, whose filling rule
// the caller sets to non-zero so that overlapping outlines cover once.
//
// The dashed and solid chains are AGG converters alone: their joins and
// miter limit stay at AGG's defaults and only the width, the cap and the
// dashes come from the stroke.

#include "kernel/paint/stroke.h"
#include "kernel/render/adv_compound_shape_stroke.h"
#include "kernel/render/render_types.h"

namespace krel {

// path -> curves (incremental) -> dashes -> stroke. Dash lengths are
// multiplied by `scale`, and by the thickness when the dashes are relative.
void addDashedStroke(RasterizerDbl& ras, VertexPath& path, const Stroke& stroke, double scale);
// path -> curves (subdivision) -> stroke.
void addSolidStroke(RasterizerDbl& ras, VertexPath& path, const Stroke& stroke, double scale);
// Every stroke path of the compound shape stroke, offset on one side at its
// half-width with the stroke's joins and cap; a closed path traced both ways
// gives the two rims of the stroke.
void addOffsetStrokes(RasterizerDbl& ras, adv_compound_shape_stroke& shape, const Stroke& stroke);

} // namespace krel
