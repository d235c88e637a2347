/*
 * Converts every selected span to a line or a curve, in the top graphic and in its children. When
 * the node is connected, it counts the kinds of span under its mask and presets the type parameter
 * to the one that changes more of them. Evaluation then reads only that parameter, converts the
 * spans, and recalculates the graphics it touched.
 */
#include "plugins/shapes/edits/span_type_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <vector>

namespace krel::shapes {

const QByteArray SpanTypeNode::IdType = QByteArrayLiteral("krel.plugin.node.span_type");

namespace {

constexpr ParameterRow SpanTypeSheet[] = {
    {SpanTypeNode::SpanTypeParameter, common(CommonMode)},
};

} // namespace

SpanTypeNode::SpanTypeNode() : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, SpanTypeSheet) {}

void SpanTypeNode::addOwnParameters()
{
    // The place in this list is the stored value: 0 is a line and 1 a curve, which the default
    // chosen on connection and the evaluation both rely on.
    addParameter(new OptionParameter(SpanTypeParameter, {QStringLiteral("Line"), QStringLiteral("Curve")}, 0,
                                     ValueDirtyFlags));
}

void SpanTypeNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (cache)
        addIdsGroup(cache, layout, IdType, {SpanTypeParameter});
}

void SpanTypeNode::initDefaultConnection(void* upstream, NodeCache* cache)
{
    // The base goes first, as the mask parameter is read further down.
    MaskedVirudiModifierNode::initDefaultConnection(upstream, cache);
    const auto* source = static_cast<const Graphic*>(upstream);
    if (!source)
        return;
    // The conversion looks entries up, which writes: it works on a copy.
    Graphic g(*source);
    const GraphicMask mask = parameterValue(MaskParameterId).value<GraphicMask>().converted(g, SpanComponent);
    int lines = 0;
    int others = 0;
    for (MaskComponentIterator<SpanComponent> it(mask, g); it.valid; it.nextComponent()) {
        if (it.component().type == Span::Line)
            ++lines;
        else
            ++others;
    }
    // Three lines and two curves give 1, so the node makes curves; a tie, or no spans at all,
    // gives 0 and makes lines.
    setParameterValue(SpanTypeParameter, lines > others ? 1 : 0);
}

void SpanTypeNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask&,
                                   const EvaluationContext&) const
{
    const auto type = cache->integerValue(SpanTypeParameter) == 1 ? Span::Curve : Span::Line;
    const GraphicMask spans = input.converted(*graphic, SpanComponent);
    std::vector<Graphic*> changed;
    for (MaskComponentIterator<SpanComponent> it(spans, *graphic); it.valid; it.nextComponent()) {
        it.component().convertToType(type);
        // Each child is listed once however many of its spans change. The top graphic is left out
        // because it is recalculated below in any case.
        if (it.graphic != graphic && std::find(changed.begin(), changed.end(), it.graphic) == changed.end())
            changed.push_back(it.graphic);
    }
    // A child's converted spans are measured again like the top graphic's.
    for (Graphic* g : changed)
        g->recalculate();
    graphic->recalculate();
    graphic->rebuildBounds(true);
}

} // namespace krel::shapes
