#include "kernel/render/stroke_pipelines.h"

#include <agg_conv_contour.h>
#include <agg_conv_curve.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>

#include <cmath>

namespace krel {

namespace {

agg::line_cap_e capOf(unsigned cap)
{
    switch (cap) {
    case 1: return agg::square_cap;
    case 2: return agg::round_cap;
    default: return agg::butt_cap;
    }
}

// Upper bound on the dashes one chain may produce: beyond it a pattern is
// far below a pixel and dashing it would only spin.
constexpr double MaxDashCount = 4.0e6;

double pathLength(VertexPath& path)
{
    double length = 0.0;
    double lx = 0.0;
    double ly = 0.0;
    double x = 0.0;
    double y = 0.0;
    path.rewind(0);
    for (unsigned cmd = path.vertex(&x, &y); !agg::is_stop(cmd); cmd = path.vertex(&x, &y)) {
        if (agg::is_vertex(cmd)) {
            if (!agg::is_move_to(cmd))
                length += std::hypot(x - lx, y - ly);
            lx = x;
            ly = y;
        }
    }
    return length;
}

} // namespace

void addDashedStroke(RasterizerDbl& ras, VertexPath& path, const Stroke& stroke, double scale)
{
    const double width = scale * stroke.thickness();
    const double unit = stroke.dashMode() == Stroke::Relative ? scale * stroke.thickness() : scale;
    double period = 0.0;
    for (const Stroke::Dash& d : stroke.dashes())
        period += (d.dash + d.gap) * unit;
    // A pattern without length (or one that would be cut into millions of
    // pieces) cannot be walked; it is left out.
    if (!(period > 0.0) || !std::isfinite(period))
        return;
    const double length = pathLength(path);
    if (!std::isfinite(length) || length / period > MaxDashCount)
        return;

    agg::conv_curve<VertexPath> curve(path);
    curve.approximation_method(agg::curve_inc);
    curve.approximation_scale(1.0);
    agg::conv_dash<agg::conv_curve<VertexPath>> dash(curve);
    for (const Stroke::Dash& d : stroke.dashes())
        dash.add_dash(d.dash * unit, d.gap * unit);
    dash.dash_start(stroke.dashOffset());
    agg::conv_stroke<agg::conv_dash<agg::conv_curve<VertexPath>>> outline(dash);
    outline.width(width);
    outline.line_cap(capOf(unsigned(stroke.cap())));
    ras.add_path(outline, 0);
}

void addSolidStroke(RasterizerDbl& ras, VertexPath& path, const Stroke& stroke, double scale)
{
    agg::conv_curve<VertexPath> curve(path);
    curve.approximation_method(agg::curve_div);
    curve.approximation_scale(1.0);
    agg::conv_stroke<agg::conv_curve<VertexPath>> outline(curve);
    outline.width(scale * stroke.thickness());
    outline.line_cap(capOf(unsigned(stroke.cap())));
    ras.add_path(outline, 0);
}

void addOffsetStrokes(RasterizerDbl& ras, adv_compound_shape_stroke& shape, const Stroke& stroke)
{
    // Until the width-carrying generators exist, each contour is offset at
    // the base half-width by AGG's one-sided contour generator, which
    // follows the same rules of sides and joins.
    const double halfWidth = shape.thickness();
    agg::line_join_e join = agg::miter_join;
    if (stroke.outerJoin() == Stroke::OuterJoinBevel)
        join = agg::bevel_join;
    else if (stroke.outerJoin() == Stroke::OuterJoinRound)
        join = agg::round_join;
    agg::inner_join_e inner = agg::inner_miter;
    if (stroke.innerJoin() == Stroke::InnerJoinBevel)
        inner = agg::inner_bevel;
    else if (stroke.innerJoin() == Stroke::InnerJoinRound)
        inner = agg::inner_round;

    for (unsigned i = 0; i < shape.strokePaths.size(); ++i) {
        shape.pathIndex = i;
        shape.rewind(0);
        VertexPath mapped;
        double x = 0.0;
        double y = 0.0;
        float w = 0.0f;
        float second = 0.0f;
        for (unsigned cmd = shape.vertex(&x, &y, &w, &second); !agg::is_stop(cmd);
             cmd = shape.vertex(&x, &y, &w, &second))
            mapped.vertices().add_vertex(x, y, cmd);
        agg::conv_curve<VertexPath> curve(mapped);
        curve.approximation_method(agg::curve_div);
        curve.approximation_scale(1.0);
        agg::conv_contour<agg::conv_curve<VertexPath>> contour(curve);
        contour.width(2.0 * halfWidth);
        contour.line_join(join);
        contour.inner_join(inner);
        contour.auto_detect_orientation(false);
        ras.add_path(contour, 0);
    }
}

} // namespace krel
