/*
 * Turns one mouse event into a self-contained tool context and remembers enough of it to measure
 * the next one. Events have to be passed in the order they happen, with the press first, because
 * the deltas come from points stored by earlier calls. Snapping is applied before the deltas, so
 * they follow the snapped position and not the raw pointer.
 */
#include "studio/viewport/tool_context_builder.h"

#include "studio/document/project.h"
#include "studio/viewport/viewport_controller.h"
#include "studio/viewport/viewport_layer.h"

namespace krel {

ToolContextBuilder::ToolContextBuilder(ViewportLayer* toolLayer) : m_toolLayer(toolLayer) {}

// Points stored from earlier events are kept when the layer changes.
void ToolContextBuilder::setToolLayer(ViewportLayer* toolLayer) { m_toolLayer = toolLayer; }

ToolContext ToolContextBuilder::build(const ViewportMouseEvent& event, bool snap, bool press, Tool* tool,
                                      int clickCount)
{
    ToolContext context;
    ViewportController* viewport = m_toolLayer ? m_toolLayer->viewport() : nullptr;
    context.tool = tool;
    // Stays the raw pointer position even when snapping moves the scene position.
    context.viewPosition = event.pos();
    context.project = Project::current();
    context.viewport = viewport;
    context.modifiers = event.modifiers();
    context.buttons = event.buttons();

    point_d view(context.viewPosition.x, context.viewPosition.y);
    context.rotation = event.rotation();
    context.pressure = event.pressure();
    context.tilt = event.tilt();
    if (press)
        m_pressView = view;
    context.pressViewPosition = m_pressView;

    context.scenePosition = event.scenePosition();
    if (snap && viewport) {
        context.scenePosition = viewport->snap(context.scenePosition);
        // The scene position lives in the shown (possibly nested) scene:
        // back to view pixels through the scenes above it, then the view.
        view = (viewport->hierarchyTransform() * viewport->transform()).map(context.scenePosition);
    }

    // A press sets the reference point and leaves the deltas at their defaults. After a press at
    // view (10, 10), unsnapped moves to (14, 10) and (20, 10) give a second viewDelta of (6, 0)
    // and a viewDeltaFromPress of (10, 0).
    if (press) {
        m_pressScene = context.scenePosition;
    } else {
        context.viewDelta = point_d(view.x - m_lastView.x, view.y - m_lastView.y);
        context.viewDeltaFromPress = point_d(view.x - m_pressView.x, view.y - m_pressView.y);
        context.sceneDelta = point_d(context.scenePosition.x - m_lastScene.x, context.scenePosition.y - m_lastScene.y);
        context.sceneDeltaFromPress =
            point_d(context.scenePosition.x - m_pressScene.x, context.scenePosition.y - m_pressScene.y);
        m_lastScene = context.scenePosition;
    }
    m_lastView = view;
    context.pressScenePosition = m_pressScene;

    context.madeSelection = event.madeSelection();
    context.selectionType = event.selectionType();
    context.info = event.info();
    context.clickCount = clickCount;

    // The layer's scene transform leads to view pixels, so its inverse brings the view point,
    // already snapped if asked for, into the layer's space.
    const trans_affine toLayer = m_toolLayer ? m_toolLayer->sceneTransform().inverted() : trans_affine();
    context.position = toLayer.map(view);
    context.localPosition = context.position;
    return context;
}

} // namespace krel
