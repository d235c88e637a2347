#pragma once
// The stroke chains of the fill and stroke pipeline and of the QPainter
// painter. Paths arrive in target coordinates; each chain adds its outline
// to a sink with AGG's `add_path` protocol (the rasteriser, or a painter
// path collector), whose filling rule the caller sets to non-zero so that
// overlapping outlines cover once.
//
// The dashed and solid chains are AGG converters alone: their joins and
// miter limit stay at AGG's defaults and only the width, the cap and the
// dashes come from the stroke. The offset chain strokes every path of a
// compound shape stroke at its per-vertex half-widths.
//
// A dash pattern that cannot be walked (a negative or non-finite length, a
// total that is not positive, or so short against the path that it would
// cut it into millions of pieces) is drawn as a solid stroke instead.

#include "kernel/paint/stroke.h"
#include "kernel/render/adv_compound_shape_stroke.h"
#include "kernel/render/adv_conv_curve.h"
#include "kernel/render/adv_conv_offset.h"
#include "kernel/render/render_types.h"

#include <agg_conv_curve.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>

namespace krel {

namespace stroke_detail {

agg::line_cap_e capOf(unsigned cap);
// Whether the dashes of `stroke`, each multiplied by `unit`, can be walked
// along `path`.
bool dashesUsable(VertexPath& path, const Stroke& stroke, double unit);
// The dash start, brought within one pattern when it lies so far in that
// walking to it would take millions of steps; the position is unchanged.
double boundedDashStart(double start, const Stroke& stroke, double unit);
// Sets the offset generator's caps and joins from the stroke.
void configureOffset(adv_vcgen_offset& generator, const Stroke& stroke);

} // namespace stroke_detail

// path -> curves (subdivision) -> stroke of the given full width.
template <class Sink>
void addSolidStrokeTo(Sink& sink, VertexPath& path, const Stroke& stroke, double width)
{
    agg::conv_curve<VertexPath> curve(path);
    curve.approximation_method(agg::curve_div);
    curve.approximation_scale(1.0);
    agg::conv_stroke<agg::conv_curve<VertexPath>> outline(curve);
    outline.width(width);
    outline.line_cap(stroke_detail::capOf(unsigned(stroke.cap())));
    sink.add_path(outline, 0);
}

// path -> curves -> dashes (lengths times `unit`) -> stroke of the given
// full width; solid when the dashes cannot be walked.
template <class Sink>
void addDashedStrokeTo(Sink& sink, VertexPath& path, const Stroke& stroke, double width, double unit,
                       agg::curve_approximation_method_e method)
{
    if (!stroke_detail::dashesUsable(path, stroke, unit)) {
        addSolidStrokeTo(sink, path, stroke, width);
        return;
    }
    agg::conv_curve<VertexPath> curve(path);
    curve.approximation_method(method);
    curve.approximation_scale(1.0);
    agg::conv_dash<agg::conv_curve<VertexPath>> dash(curve);
    for (const Stroke::Dash& d : stroke.dashes())
        dash.add_dash(d.dash * unit, d.gap * unit);
    dash.dash_start(stroke_detail::boundedDashStart(stroke.dashOffset(), stroke, unit));
    agg::conv_stroke<agg::conv_dash<agg::conv_curve<VertexPath>>> outline(dash);
    outline.width(width);
    outline.line_cap(stroke_detail::capOf(unsigned(stroke.cap())));
    sink.add_path(outline, 0);
}

// Every stroke path of the compound shape stroke: curves flattened by
// subdivision with the width interpolated along them, then one offset
// contour per contour at the per-vertex half-widths, with the stroke's
// joins and cap.
template <class Sink>
void addOffsetStrokesTo(Sink& sink, adv_compound_shape_stroke& shape, const Stroke& stroke)
{
    for (unsigned i = 0; i < shape.strokePaths.size(); ++i) {
        shape.pathIndex = i;
        shape.rewind(0);
        adv_conv_curve<adv_compound_shape_stroke> curve(shape);
        curve.approximation_scale(1.0);
        curve.approximation_method(1);
        adv_conv_offset<adv_conv_curve<adv_compound_shape_stroke>> offset(curve);
        stroke_detail::configureOffset(offset.generator(), stroke);
        sink.add_path(offset, 0);
    }
}

// The renderer's forms: widths and absolute dash lengths scale by `scale`,
// relative dash lengths by `scale` times the thickness; the dashed chain
// flattens incrementally.
void addDashedStroke(RasterizerDbl& ras, VertexPath& path, const Stroke& stroke, double scale);
void addSolidStroke(RasterizerDbl& ras, VertexPath& path, const Stroke& stroke, double scale);
void addOffsetStrokes(RasterizerDbl& ras, adv_compound_shape_stroke& shape, const Stroke& stroke);

} // namespace krel
