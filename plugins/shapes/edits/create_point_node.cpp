/*
 * Adds a single point to the graphic and leaves it both active and selected. The modifier feeds
 * the node's position parameter from the pointer, and each evaluation then adds the point at the
 * stored position.
 */
#include "plugins/shapes/edits/create_point_node.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/tools/tool_context.h"

#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray CreatePointNode::IdType = QByteArrayLiteral("krel.plugin.node.create_point");

namespace {

constexpr ParameterRow CreatePointSheet[] = {
    {CreatePointNode::PositionParameter, common(CommonPosition)},
};

} // namespace

CreatePointNode::CreatePointNode() : SheetModifierNode(IdType, CreatePointSheet) {}

void CreatePointNode::addOwnParameters()
{
    addParameter(new PointDParameter(PositionParameter, point_d(0.0, 0.0), ValueDirtyFlags));
}

void CreatePointNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask&, GraphicMask& output,
                                      const EvaluationContext&) const
{
    // Whatever was selected before is dropped, so that the new point ends up as the only
    // selection.
    output.clear();
    // The top graphic is made the active one before the point index is set, so that the active
    // graphic and the active point refer to the same place. The new index is known only after
    // addPoint returns it.
    graphic->setActiveGraphicId(graphic->graphicId());
    const std::uint32_t n = graphic->addPoint(cache->pointValue(PositionParameter));
    graphic->setActivePointIndex(n);
    graphic->recalculate();
    output.maskForGraphicId(graphic->graphicId()).setIndex(graphic->activePointIndex(), true);
}

// ---- CreatePointModifier ----

int CreatePointModifier::mousePressEvent(const ToolContext& context)
{
    // Writing the position already on the press means that a plain click, with no movement, places
    // the point under the pointer.
    if (editedNode())
        editedNode()->setParameterValue(CreatePointNode::PositionParameter, pointVariant(context.scenePosition));
    return 1;
}

void CreatePointModifier::mouseMoveEvent(const ToolContext& context)
{
    if (!editedNode())
        return;
    const point_d p = context.scenePosition;
    editedNode()->setParameterValue(CreatePointNode::PositionParameter, pointVariant(p));
    showTextFeedback(QStringLiteral("Create Point: ") + feedbackNumber(p.x) + QLatin1Char(',') + feedbackNumber(p.y));
}

} // namespace krel::shapes
