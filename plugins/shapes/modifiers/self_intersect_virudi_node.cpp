/*
 * Copies the input graphic, splits the copy at its self-crossings and, if the switch is on, strips
 * stumps from it before setting it as output. The order matters: stumps are what the split leaves
 * behind, so they can only be removed afterwards. The switch is off by default.
 */
#include "plugins/shapes/modifiers/self_intersect_virudi_node.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"

#include "kernel/boolean/graphic_self_intersector.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphics_utilities.h"

namespace krel::shapes {

const QByteArray SelfIntersectVirudiNode::IdType = QByteArrayLiteral("krel.plugin.node.virudi_self_intersector");

namespace {

constexpr ParameterRow SelfIntersectVirudiSheet[] = {
    {SelfIntersectVirudiNode::RemoveStumpsParameter, plain("Remove Non-Interior Lines")},
};

} // namespace

SelfIntersectVirudiNode::SelfIntersectVirudiNode()
    : ParameterSheetNode<SceneNode>(IdType, SelfIntersectVirudiSheet, 0x1000)
{
}

void SelfIntersectVirudiNode::addOwnParameters()
{
    addDataPort(portWithEmptyData(DataGraphic, InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
    addParameter(new BoolParameter(RemoveStumpsParameter, false, ValueDirtyFlags));
}

void SelfIntersectVirudiNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    // The inherited rows come first; the node's own group needs a cache and is left out without
    // one.
    SceneNode::layoutParameters(cache, layout);
    if (cache)
        addIdsGroup(cache, layout, IdType, {RemoveStumpsParameter});
}

void SelfIntersectVirudiNode::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    const auto* input = static_cast<const Graphic*>(cache->data(InputPort, 0));
    // The splitter works in place, so it gets a copy and the cached input stays unchanged. Null
    // input becomes an empty graphic that takes the same path.
    auto* result = input ? new Graphic(*input) : new Graphic();
    {
        // The block ends the splitter's life before removeStumps changes the same graphic, so the
        // two never hold it at once.
        const GraphicSelfIntersector split(result);
    }
    // Despite its label the switch removes the dangling spans the split
    // leaves, not the boolean node's non-interior lines.
    if (cache->boolValue(RemoveStumpsParameter))
        GraphicsUtilities::removeStumps(*result);
    cache->setData(OutputPort, result, true, 0);
}

} // namespace krel::shapes
