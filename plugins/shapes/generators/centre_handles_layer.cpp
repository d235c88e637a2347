/*
 * Keeps a crosshair and its child handles in step with the node's parameters in both directions.
 * Layout places the crosshair first and then has the subclass place its handles; a drag either
 * writes the centre parameter or goes on to the subclass. Without a cache both do nothing.
 */
#include "plugins/shapes/generators/centre_handles_layer.h"

#include "studio/evaluation/scene_node_cache.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

namespace krel::shapes {

CentreHandlesLayer::CentreHandlesLayer(SceneNodeCache* cache, unsigned int centreParameter)
    : NodeGizmoLayer(cache), m_centreParameter(centreParameter)
{
    centre = new CrosshairGizmo();
    addGizmo(centre, OnTop);
}

PointGizmo* CentreHandlesLayer::addHandle()
{
    auto* handle = new PointGizmo(point_i(0, 0));
    addGizmo(handle, OnTop);
    handle->setParentGizmo(centre);
    return handle;
}

void CentreHandlesLayer::layoutGizmos()
{
    SceneNodeCache* values = cache();
    if (!values)
        return;
    centre->setPosition(values->pointValue(m_centreParameter));
    layoutHandles(*values);
}

void CentreHandlesLayer::gizmoModified(GizmoMouseEvent* event)
{
    SceneNodeCache* values = cache();
    if (!values || !event)
        return;
    // A null gizmo matches neither branch, so handleDragged can rely on a handle that is not null.
    ToolGizmo* gizmo = event->gizmo();
    if (gizmo == centre) {
        const point_d drag = event->parentPosition();
        values->setNodeValue(m_centreParameter, QVariant::fromValue(drag));
        centreDragged(drag);
    } else if (gizmo) {
        handleDragged(*values, gizmo, *event);
    }
}

void CentreHandlesLayer::centreDragged(const point_d&) {}

} // namespace krel::shapes
