/*
 * Works on a graphic and a copy of it, then merges the two. evaluateGraphic takes the selected
 * spans out of the original and the unselected ones out of the copy, shifts the copy by the offset
 * and merges it back. The spans gained by that merge become the output selection. Both removals
 * read the same input mask.
 */
#include "plugins/shapes/edits/detach_span_node.h"

#include "plugins/shapes/edits/remove_span_node.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/point_d_parameter.h"

#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray DetachSpanNode::IdType = QByteArrayLiteral("krel.plugin.node.detach_span");

namespace {

constexpr ParameterRow DetachSpanSheet[] = {
    {DetachSpanNode::OffsetParameter, common(CommonPosition)},
};

} // namespace

DetachSpanNode::DetachSpanNode() : SheetModifierNode(IdType, DetachSpanSheet) {}

void DetachSpanNode::addOwnParameters()
{
    addParameter(new PointDParameter(OffsetParameter, point_d(0.0, 0.0), ValueDirtyFlags));
}

void DetachSpanNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                     GraphicMask& output, const EvaluationContext&) const
{
    if (input.masks.empty())
        return;
    Graphic& top = *graphic;
    // The cut-out starts as a copy taken before anything is removed, so the
    // selection's indices mean the same spans in both.
    Graphic cut(top);
    removeSelectedSpans(top, input.converted(top, SpanComponent), true);

    // Inverted, the selection names what the copy has to lose.
    GraphicMask kept = input.converted(cut, SpanComponent);
    kept.invert(&cut);
    output.clear();
    removeSelectedSpans(cut, kept, true);

    const point_d d = cache->pointValue(OffsetParameter);
    cut.transform(trans_affine(1.0, 0.0, 0.0, 1.0, d.x, d.y));
    // With 6 spans before the merge and 8 after, the range runs from 6 to 7. Without new spans the
    // output stays empty, since last - 1 would fall before first.
    const std::uint64_t first = top.spanCount;
    top.mergeGraphic(cut, trans_affine());
    const std::uint64_t last = top.spanCount;
    if (last > first)
        output.maskForGraphic(top).setRange(unsigned(first), unsigned(last - 1), true);
}

} // namespace krel::shapes
