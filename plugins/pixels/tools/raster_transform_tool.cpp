/*
 * Drags the pixels of the selected nodes by way of the shared pixel-move functions. mouseDown()
 * fills m_targets with nodes and their positions at the press, and mouseMove() passes that list on
 * with each event. The release does nothing, so the list stays readable through targets() until
 * another accepted press replaces it.
 */
#include "plugins/pixels/tools/raster_transform_tool.h"

#include "plugins/pixels/nodes/transform_pixels_node.h"
#include "plugins/pixels/tools/raster_select_tool.h"
#include "studio/core/core.h"

#include "studio/gui/krel_core.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/node.h"
#include "studio/viewport/pixel_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

namespace krel::pixels {

const QByteArray RasterTransformTool::TypeName = QByteArrayLiteral("krel.plugin.tool.raster_transform");

RasterTransformTool::RasterTransformTool() : Tool(TypeName)
{
    setSelectionLayerFeatures(0x4000);
    if (SelectionManager* selection = core::selection())
        selection->setSelectionMode(Component(PixelSelectionLayer::PixelSelectionMode));
    setUseContinuousSnapping(false);
}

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
    // Only a press on an unselected pixel of an existing selection is turned away; a scene without
    // a selection accepts a press anywhere.
    if (scene && scene->hasPixelSelection() && RasterSelectTool::selectionValueAt(scene, context.scenePosition) <= 0)
        return 2;

    m_targets.clear();
    SelectionManager* selection = core::selection();
    const QList<Node*> selected = selection ? selection->currentNodeSelection() : QList<Node*>();
    for (Node* node : selected) {
        if (node && node->nodeType() == TransformPixelsNode::IdType)
            m_targets.append(pixelMoveTarget(node));
    }
    // Appending is the fallback when no selected node is a transform node. Passing false asks for
    // no undo group to be kept open, as this class has no step that would close one.
    if (m_targets.isEmpty())
        m_targets = appendPixelMoveTargets(false);
    return 1;
}

int RasterTransformTool::mouseMove(const ToolContext& context)
{
    dragPixelMoveTargets(m_targets, context);
    return 1;
}

int RasterTransformTool::mouseUp(const ToolContext&)
{
    return 2;
}

} // namespace krel::pixels
