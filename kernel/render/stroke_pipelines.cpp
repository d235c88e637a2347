/*
 * Turns stroke settings into what the stroke generators need and adds solid, dashed and offset
 * strokes to a rasterizer. Thickness and dash lengths are scaled here before the path is handed
 * on. The helpers check that a dash pattern can be run over a path in a bounded number of dashes,
 * and reduce a dash start that lies too many periods away.
 */
#include "kernel/render/stroke_pipelines.h"

#include <cmath>

namespace krel {

namespace stroke_detail {

namespace {

// Upper bound on the dashes one chain may produce: beyond it a pattern is
// far below a pixel and dashing it would only spin.
constexpr double MaxDashCount = 4.0e6;

// Sums the straight distances between vertices, curve control points included; a move_to starts
// afresh without adding. The path is rewound first and left read to its end.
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

double period(const Stroke& stroke, double unit)
{
    double total = 0.0;
    for (const Stroke::Dash& d : stroke.dashes())
        total += d.dash * unit + d.gap * unit;
    return total;
}

} // namespace

agg::line_cap_e capOf(unsigned cap)
{
    switch (cap) {
    case 1: return agg::square_cap;
    case 2: return agg::round_cap;
    default: return agg::butt_cap;
    }
}

// Written as !(a >= 0) so that NaN is refused along with negative lengths. An empty or all-zero
// pattern has period 0 and is refused before the division. With dash 3, gap 2 and unit 1, a path
// may be up to 2.0e7 long.
bool dashesUsable(VertexPath& path, const Stroke& stroke, double unit)
{
    for (const Stroke::Dash& d : stroke.dashes()) {
        const double a = d.dash * unit;
        const double b = d.gap * unit;
        if (!(a >= 0.0) || !(b >= 0.0) || !std::isfinite(a) || !std::isfinite(b))
            return false;
    }
    const double total = period(stroke, unit);
    if (!(total > 0.0) || !std::isfinite(total))
        return false;
    const double length = pathLength(path);
    return std::isfinite(length) && length / total <= MaxDashCount;
}

double boundedDashStart(double start, const Stroke& stroke, double unit)
{
    const double total = period(stroke, unit);
    if (!(total > 0.0) || !std::isfinite(start) || std::fabs(start) <= total * MaxDashCount)
        return std::isfinite(start) ? start : 0.0;
    // Whole periods do not change the pattern, so only the remainder is kept, with its sign: for a
    // period of 5, a start of 20000003 becomes 3 and -20000003 becomes -3.
    return std::copysign(std::fmod(std::fabs(start), total), start);
}

void configureOffset(adv_vcgen_offset& generator, const Stroke& stroke)
{
    adv_math_stroke& s = generator.stroker;
    switch (stroke.outerJoin()) {
    case Stroke::OuterJoinBevel: s.line_join(adv_bevel_join); break;
    case Stroke::OuterJoinRound: s.line_join(adv_round_join); break;
    default: s.line_join(adv_miter_join); break;
    }
    switch (stroke.innerJoin()) {
    case Stroke::InnerJoinBevel: s.inner_join(adv_inner_bevel); break;
    case Stroke::InnerJoinRound: s.inner_join(adv_inner_round); break;
    default: s.inner_join(adv_inner_miter); break;
    }
    // Other cap values end up square here, whereas capOf falls back to butt.
    switch (stroke.cap()) {
    case Stroke::ButtCap: s.line_cap(adv_butt_cap); break;
    case Stroke::RoundCap: s.line_cap(adv_round_cap); break;
    default: s.line_cap(adv_square_cap); break;
    }
}

} // namespace stroke_detail

void addDashedStroke(RasterizerDbl& ras, VertexPath& path, const Stroke& stroke, double scale)
{
    // Relative dashes are multiples of the thickness. With scale 2, thickness 4 and a dash of 3,
    // the dash is 24 long in relative mode and 6 otherwise; the stroke is 8 wide in both.
    const double unit = stroke.dashMode() == Stroke::Relative ? scale * stroke.thickness() : scale;
    addDashedStrokeTo(ras, path, stroke, scale * stroke.thickness(), unit, agg::curve_inc);
}

void addSolidStroke(RasterizerDbl& ras, VertexPath& path, const Stroke& stroke, double scale)
{
    addSolidStrokeTo(ras, path, stroke, scale * stroke.thickness());
}

void addOffsetStrokes(RasterizerDbl& ras, adv_compound_shape_stroke& shape, const Stroke& stroke)
{
    addOffsetStrokesTo(ras, shape, stroke);
}

} // namespace krel
