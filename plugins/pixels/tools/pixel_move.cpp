#include "plugins/pixels/tools/pixel_move.h"

#include "plugins/pixels/nodes/transform_pixels_node.h"

#include "studio/commands/graph_builder.h"
#include "studio/document/scene.h"
#include "studio/graph/node.h"
#include "studio/tools/tool_context.h"
#include "studio/viewport/viewport_controller.h"

namespace krel::pixels {

PixelMoveTarget pixelMoveTarget(Node* node)
{
    PixelMoveTarget target;
    target.node = node;
    target.position = node->parameterValue(TransformPixelsNode::PositionParameter).value<point_d>();
    return target;
}

QList<PixelMoveTarget> appendPixelMoveTargets(bool keepUndoGroup)
{
    QList<PixelMoveTarget> targets;
    GraphBuilder builder(nullptr, 0x73);
    if (keepUndoGroup)
        builder.setOption(GraphBuilder::KeepUndoGroup, true);
    builder.addNode(TransformPixelsNode::IdType);
    for (Node* node : builder.addedNodes())
        if (node && node->nodeType() == TransformPixelsNode::IdType)
            targets.append(pixelMoveTarget(node));
    builder.finalize();
    return targets;
}

void dragPixelMoveTargets(const QList<PixelMoveTarget>& targets, const ToolContext& context)
{
    for (const PixelMoveTarget& target : targets) {
        const point_d moved(target.position.x + context.sceneDeltaFromPress.x,
                            target.position.y + context.sceneDeltaFromPress.y);
        target.node->setParameterValue(TransformPixelsNode::PositionParameter, QVariant::fromValue(moved));
    }
    Scene* scene = context.viewport ? context.viewport->scene() : nullptr;
    if (!targets.isEmpty() && scene)
        scene->translatePixelSelection(context.sceneDelta);
}

} // namespace krel::pixels
