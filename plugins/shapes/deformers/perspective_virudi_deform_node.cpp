/*
 * Bends the selected points or spans of a graphic with a projective mapping from a source
 * rectangle to a four-cornered target. evaluateGraphic reads both shapes from the cache, has
 * perspectiveRectToQuad turn them into nine coefficients, and applies these through one mapping
 * function shared by the point and the span mode. The corners are node parameters: they are seeded
 * from the upstream graphic's bounds on connection, and the buttons and the viewport layer reach
 * them through the same table of ids. When no usable mapping exists, the graphic is left as it
 * came in.
 */
#include "plugins/shapes/deformers/perspective_virudi_deform_node.h"

#include "plugins/shapes/deformers/deformer_support.h"
#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/nodes/perspective_corners.h"
#include "studio/viewport/perspective_graphic_layer.h"

#include "kernel/graphic/graphic.h"
#include "studio/evaluation/cache_manager.h"

// AGG defines some of the perspective transform's members outside its
// class: this is the one file of the library that may include it.
#include <agg_trans_perspective.h>

#include <algorithm>
#include <cmath>

namespace krel::shapes {

const QByteArray PerspectiveVirudiDeformNode::IdType = QByteArrayLiteral("krel.plugin.node.perspective_deform");

namespace {

constexpr ParameterRow PerspectiveVirudiDeformSheet[] = {
    {PerspectiveVirudiDeformNode::DeformModeParameter, common(CommonMode)},
    {PerspectiveVirudiDeformNode::SourceAParameter, kindKey(".source_a")},
    {PerspectiveVirudiDeformNode::SourceBParameter, kindKey(".source_b")},
    {PerspectiveVirudiDeformNode::TargetAParameter, kindKey(".target_a")},
    {PerspectiveVirudiDeformNode::TargetBParameter, kindKey(".target_b")},
    {PerspectiveVirudiDeformNode::TargetCParameter, kindKey(".target_c")},
    {PerspectiveVirudiDeformNode::TargetDParameter, kindKey(".target_d")},
    {PerspectiveVirudiDeformNode::OverlayModeParameter, kindKey(".overlay_mode")},
    {PerspectiveVirudiDeformNode::FitToBoundsParameter, kindKey(".fit_to_bounds")},
    {PerspectiveVirudiDeformNode::ResetParameter, kindKey(".reset")},
};

// Where the corners and the mode live, for the handles and the corner edits.
constexpr PerspectiveParameterIds kVectorPerspectiveIds {PerspectiveVirudiDeformNode::SourceAParameter,
                                                         PerspectiveVirudiDeformNode::TargetAParameter,
                                                         PerspectiveVirudiDeformNode::OverlayModeParameter,
                                                         PerspectiveVirudiDeformNode::PlaceSource};

// Twice the signed area of the triangle abc: 0 when they lie on one line.
double perspectiveTurn(const point_d& a, const point_d& b, const point_d& c)
{
    // The sign tells the turning direction: (0,0), (1,0), (1,1) give 1 * (0 - 1) = -1, and the
    // same points in reverse give +1. The caller compares only the magnitude, so a quad wound
    // either way is accepted.
    return a.x * (c.y - b.y) + c.x * (b.y - a.y) + b.x * (a.y - c.y);
}

} // namespace

bool perspectiveRectToQuad(const point_d& lo, const point_d& hi, const point_d quad[4], double m[9])
{
    // Only a rectangle with area in both directions has an inverse, and a
    // quad with three corners on a line makes the mapping singular: AGG
    // then gives an all-zero matrix, every coordinate 0 / 0.
    if (!(lo.x < hi.x) || !(lo.y < hi.y))
        return false;
    // The four triples wrap round the quad: 0-1-2, 1-2-3, 2-3-0 and 3-0-1. Like the rectangle test
    // above, this is a negated comparison, so a NaN coordinate, which makes the comparison false,
    // is refused too. The limit is absolute and does not grow with the quad.
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(perspectiveTurn(quad[i], quad[(i + 1) % 4], quad[(i + 2) % 4])) >= 1e-8))
            return false;
    const double q[8] = {quad[0].x, quad[0].y, quad[1].x, quad[1].y, quad[2].x, quad[2].y, quad[3].x, quad[3].y};
    agg::trans_perspective T;
    if (!T.rect_to_quad(lo.x, lo.y, hi.x, hi.y, q))
        return false;
    // The order is the one evaluateGraphic reads: three coefficients for x, three for y, three for
    // the divisor w. AGG keeps them under separate names, so two swapped here would distort the
    // result without any error.
    const double c[9] = {T.sx, T.shx, T.tx, T.shy, T.sy, T.ty, T.w0, T.w1, T.w2};
    for (double v : c)
        if (!std::isfinite(v))
            return false;
    // Copied only after each coefficient has proved finite, so the caller's array keeps its old
    // contents on every failing path.
    std::copy(c, c + 9, m);
    return true;
}

PerspectiveVirudiDeformNode::PerspectiveVirudiDeformNode()
    : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, PerspectiveVirudiDeformSheet)
{
}

void PerspectiveVirudiDeformNode::addOwnParameters()
{
    // The option order has to match DeformMode, points 0 and spans 1, because evaluateGraphic
    // compares the stored integer with those values.
    addParameter(new OptionParameter(DeformModeParameter, {QStringLiteral("Point"), QStringLiteral("Span")},
                                     DeformSpans, ValueDirtyFlags));
    // With all corners at the origin the source rectangle has no area, so the node changes nothing
    // until the corners are seeded or set.
    for (unsigned int id : {SourceAParameter, SourceBParameter, TargetAParameter, TargetBParameter,
                            TargetCParameter, TargetDParameter})
        addParameter(new PointDParameter(id, point_d(0.0, 0.0), ValueDirtyFlags));
    // The rows that layoutModifierParameters lists depend on this value, hence the layout flags
    // where the other parameters have value flags.
    addParameter(new OptionParameter(OverlayModeParameter,
                                     translatedOptions(IdType + ".modes",
                                                       {QStringLiteral("Source"), QStringLiteral("Target")}),
                                     ShapeTarget, LayoutDirtyFlags));
    addParameter(new ButtonParameter(FitToBoundsParameter, ValueDirtyFlags));
    addParameter(new ButtonParameter(ResetParameter, ValueDirtyFlags));
}

bool PerspectiveVirudiDeformNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    if (id == ResetParameter) {
        resetPerspectiveTarget(this, kVectorPerspectiveIds);
        return false;
    }
    if (id == FitToBoundsParameter) {
        fitPerspectiveSource(this, kVectorPerspectiveIds);
        return false;
    }
    return MaskedVirudiModifierNode::setParameterValue(id, value);
}

void PerspectiveVirudiDeformNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (cache) {
        // Lists just the corners that the current mode edits, together with the button that acts
        // on them. Without a cache the mode cannot be read, and only the base class's rows are
        // laid out.
        if (cache->integerValue(OverlayModeParameter) != PlaceSource)
            addIdsGroup(cache, layout, IdType,
                        {DeformModeParameter, OverlayModeParameter, TargetAParameter, TargetBParameter,
                         TargetCParameter, TargetDParameter, ResetParameter});
        else
            addIdsGroup(cache, layout, IdType,
                        {DeformModeParameter, OverlayModeParameter, SourceAParameter, SourceBParameter,
                         FitToBoundsParameter});
    }
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

void PerspectiveVirudiDeformNode::initDefaultConnection(void* upstream, NodeCache* cache)
{
    MaskedVirudiModifierNode::initDefaultConnection(upstream, cache);
    const auto* graphic = static_cast<const Graphic*>(upstream);
    if (!graphic)
        return;
    // The upstream graphic is borrowed as const, so its bounds are rebuilt on a copy. If they turn
    // out invalid, the corners keep the values they have.
    Graphic measured(*graphic);
    measured.rebuildBounds(true);
    const bounds_d B = measured.bounds;
    if (!B.isValid())
        return;
    seedPerspective(this, kVectorPerspectiveIds, B);
}

void PerspectiveVirudiDeformNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                                  GraphicMask&, const EvaluationContext&) const
{
    if (cache->integerValue(OverlayModeParameter) == PlaceSource)
        return;
    const point_d quad[4] = {cache->pointValue(TargetAParameter), cache->pointValue(TargetBParameter),
                             cache->pointValue(TargetCParameter), cache->pointValue(TargetDParameter)};
    const point_d s = cache->pointValue(SourceAParameter);
    const point_d t = cache->pointValue(SourceBParameter);
    // The two source corners may be dragged past each other, so they are sorted per axis: (10, 0)
    // and (0, 20) become lo (0, 0) and hi (10, 20). Target A therefore belongs to the low corner,
    // whichever source corner lies there.
    const point_d lo(std::min(s.x, t.x), std::min(s.y, t.y));
    const point_d hi(std::max(s.x, t.x), std::max(s.y, t.y));
    double m[9];
    if (!perspectiveRectToQuad(lo, hi, quad, m))
        return;
    // Maps one point and divides by w. With the source square from (0,0) to (1,1) and the quad
    // (0,0), (1,0), (0.5,0.5), (0,0.5), w is y + 1 up to a common factor, so the centre (0.5, 0.5)
    // has w = 1.5 and lands on (1/3, 1/3).
    auto P = [&m](const point_d& q) {
        const double w = m[6] * q.x + m[7] * q.y + m[8];
        const point_d r((m[0] * q.x + m[1] * q.y + m[2]) / w, (m[3] * q.x + m[4] * q.y + m[5]) / w);
        // A point on the quad's horizon has no image: it stays.
        return std::isfinite(r.x) && std::isfinite(r.y) ? r : q;
    };

    if (cache->integerValue(DeformModeParameter) == DeformSpans) {
        deformSelectedSpans(input.converted(*graphic, SpanComponent), *graphic, P);
    } else {
        Graphic* current = nullptr;
        trans_affine G;
        trans_affine inverse;
        walkSelection<PointComponent>(
            input.converted(*graphic, PointComponent), *graphic,
            [&](Graphic& g, std::uint32_t i) {
                // The placement and its inverse are worked out once per graphic, when the walk
                // reaches its first selected point, and reused for the others.
                if (current != &g) {
                    current = &g;
                    G = g.m_transform;
                    inverse = G.inverted();
                }
                // The mapping acts on the point as placed by the graphic's own transform; the
                // inverse then brings the result back to the local coordinates in which points are
                // stored.
                g.points[i] = inverse.map(P(G.map(g.points[i])));
            },
            [&](Graphic& g) {
                // Forgetting the graphic here makes the next one load its own transform. Bounds
                // and derived data are refreshed once, after the graphic's last point has moved.
                current = nullptr;
                g.rebuildBounds(true);
                g.recalculate();
            });
    }
    // Deformed children change the extent of the whole, so the top graphic's bounds are rebuilt
    // last.
    graphic->rebuildBounds(true);
}

NodeGizmoLayer* PerspectiveVirudiDeformNode::createGizmoLayer(SceneNodeCache* cache)
{
    return new PerspectiveGraphicLayer(cache, kVectorPerspectiveIds);
}

} // namespace krel::shapes
