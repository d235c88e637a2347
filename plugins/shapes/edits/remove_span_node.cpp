/*
 * Deletes the selected spans and, if the parameter asks for it, the points left without a span.
 * The node only reads its parameter and converts the selection; the work is done by a free
 * function that other code can call with its own span mask. That function does not rebuild the
 * bounds of the root, so the node does it afterwards.
 */
#include "plugins/shapes/edits/remove_span_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/data_type.h"

#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray RemoveSpanNode::IdType = QByteArrayLiteral("krel.plugin.node.remove_span");

namespace {

constexpr ParameterRow RemoveSpanSheet[] = {
    {RemoveSpanNode::RemovePointsParameter, kindKey(".remove_points")},
};

} // namespace

void removeSelectedSpans(Graphic& root, const GraphicMask& spans, bool unusedPoints)
{
    forEachEntryGraphic(spans, root, [unusedPoints](Graphic& g, const ComponentMask& entry) {
        g.removeSpans(entry.toVector(unsigned(g.spanCount)), true, true);
        // This has to follow the removal of the spans: until they are gone, their end points still
        // count as used.
        if (unusedPoints)
            g.removeUnusedPoints();
        g.optimizeSegments();
        g.recalculate();
    });
}

RemoveSpanNode::RemoveSpanNode() : SheetModifierNode(IdType, RemoveSpanSheet) {}

void RemoveSpanNode::addOwnParameters()
{
    addParameter(new BoolParameter(RemovePointsParameter, true, ValueDirtyFlags, 1, DataBool));
}

void RemoveSpanNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                     GraphicMask& output, const EvaluationContext&) const
{
    // On by default, so lone points stay behind only when the user switches this off.
    const bool points = cache->boolValue(RemovePointsParameter);
    output.clear();
    removeSelectedSpans(*graphic, input.converted(*graphic, SpanComponent), points);
    graphic->rebuildBounds(true);
}

} // namespace krel::shapes
