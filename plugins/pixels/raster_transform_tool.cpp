/*
 * Moves pixels by dragging the position parameter of transform-pixels nodes. A press gathers the
 * targets in m_targets, each with the position it holds at that moment; the moves that follow
 * compute new positions from those stored values and shift the scene's pixel selection as well.
 * The press has to come first, since a move only works on what it gathered, and the release
 * changes nothing.
 */
#include "plugins/pixels/raster_transform_tool.h"

#include "plugins/pixels/raster_select_tool.h"
#include "plugins/pixels/transform_pixels_node.h"

#include "studio/commands/graph_builder.h"
#include "studio/core/krel_core.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/node.h"
#include "studio/viewport/viewport_controller.h"

namespace krel {

const QByteArray RasterTransformTool::TypeName = QByteArrayLiteral("krel.plugin.tool.raster_transform");

RasterTransformTool::RasterTransformTool() : Tool(TypeName)
{
    setSelectionLayerFeatures(0x4000);
    KrelCore* core = KrelCore::instance();
    if (SelectionManager* selection = core ? core->selection() : nullptr)
        selection->setSelectionMode(Component(64));
    setUseContinuousSnapping(false);
}

RasterTransformTool::~RasterTransformTool() = default;

Tool* RasterTransformTool::createTool()
{
    return new RasterTransformTool();
}

QCursor RasterTransformTool::cursor(CursorStyle) const
{
    return QCursor(Qt::ArrowCursor);
}

int RasterTransformTool::mouseDown(const ToolContext& context)
{
    const Scene* scene = context.viewport ? context.viewport->scene() : nullptr;
    // With no pixel selection a press is accepted anywhere; with one, it must land on a pixel
    // whose value is above 0, or it ends here before gathering targets.
    if (scene && scene->hasPixelSelection() && RasterSelectTool::selectionValueAt(scene, context.scenePosition) <= 0)
        return 2;

    m_targets.clear();
    KrelCore* core = KrelCore::instance();
    SelectionManager* selection = core ? core->selection() : nullptr;
    const QList<Node*> selected = selection ? selection->currentNodeSelection() : QList<Node*>();
    for (Node* node : selected) {
        if (node && node->nodeType() == TransformPixelsNode::IdType)
            m_targets.append({node, node->parameterValue(TransformPixelsNode::PositionParameter).value<point_d>()});
    }
    // Nodes are added only when no transform node is selected, so a drag with one selected reuses
    // it instead of stacking another.
    if (m_targets.isEmpty()) {
        GraphBuilder builder(nullptr, 0x73);
        builder.addNode(TransformPixelsNode::IdType);
        for (Node* node : builder.addedNodes()) {
            if (node && node->nodeType() == TransformPixelsNode::IdType)
                m_targets.append({node, node->parameterValue(TransformPixelsNode::PositionParameter).value<point_d>()});
        }
        builder.finalize();
    }
    return 1;
}

int RasterTransformTool::mouseMove(const ToolContext& context)
{
    for (const TransformData& target : qAsConst(m_targets)) {
        // Positions use the whole drag since the press, so nothing accumulates; the selection
        // below takes only the latest step. After steps of 3 and 4, a node pressed at 10 is set to
        // 13, then 17.
        const point_d moved(target.position.x + context.sceneDeltaFromPress.x,
                            target.position.y + context.sceneDeltaFromPress.y);
        target.node->setParameterValue(TransformPixelsNode::PositionParameter, QVariant::fromValue(moved));
    }
    Scene* scene = context.viewport ? context.viewport->scene() : nullptr;
    if (!m_targets.isEmpty() && scene)
        scene->translatePixelSelection(context.sceneDelta);
    return 1;
}

int RasterTransformTool::mouseUp(const ToolContext&)
{
    return 2;
}

QVariant RasterTransformTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    return Tool::parameterData(id, role);
}

} // namespace krel
