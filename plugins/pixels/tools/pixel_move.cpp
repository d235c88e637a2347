#include "plugins/pixels/tools/pixel_move.h"

#include "plugins/pixels/nodes/transform_pixels_node.h"

#include "studio/commands/graph_builder.h"
#include "studio/document/scene.h"
#include "studio/graph/node.h"
#include "studio/tools/tool_context.h"
#include "studio/viewport/viewport_controller.h"

#include <cmath>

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

namespace {

// std::round takes halves away from zero, as the outline's move does.
point_d wholeUnits(const point_d& p)
{
    return point_d(std::round(p.x), std::round(p.y));
}

} // namespace

void dragPixelMoveTargets(const QList<PixelMoveTarget>& targets, const ToolContext& context)
{
    // Pixels move by whole pixels: a part of one would resample them and
    // leave the selection off the pixel grid, which a zoomed view's pointer
    // gives with every step.
    const point_d drag = wholeUnits(context.sceneDeltaFromPress);
    for (const PixelMoveTarget& target : targets) {
        const point_d moved(target.position.x + drag.x, target.position.y + drag.y);
        target.node->setParameterValue(TransformPixelsNode::PositionParameter, QVariant::fromValue(moved));
    }
    Scene* scene = context.viewport ? context.viewport->scene() : nullptr;
    if (targets.isEmpty() || !scene)
        return;
    const point_d before = wholeUnits(point_d(context.sceneDeltaFromPress.x - context.sceneDelta.x,
                                              context.sceneDeltaFromPress.y - context.sceneDelta.y));
    if (drag.x != before.x || drag.y != before.y)
        scene->translatePixelSelection(point_d(drag.x - before.x, drag.y - before.y));
}

} // namespace krel::pixels
