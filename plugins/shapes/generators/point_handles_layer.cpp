/*
 * Keeps a list of gizmos, each paired with a point parameter, and moves values both ways along it.
 * Layout reads each parameter into its gizmo's position, and a drag writes the dragged position
 * back to the parameter of the gizmo that was moved.
 */
#include "plugins/shapes/generators/point_handles_layer.h"

#include "studio/evaluation/scene_node_cache.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

namespace krel::shapes {

PointHandlesLayer::PointHandlesLayer(SceneNodeCache* cache, std::initializer_list<unsigned int> pointParameters)
    : NodeGizmoLayer(cache)
{
    for (unsigned int parameter : pointParameters) {
        m_points.push_back(new PointGizmo(point_i(0, 0)));
        addHandle(m_points.back(), parameter);
    }
}

// Subclasses also call this for gizmos of their own, which handle() does not reach because it
// looks only at m_points.
void PointHandlesLayer::addHandle(ToolGizmo* gizmo, unsigned int pointParameter)
{
    m_handles.emplace_back(gizmo, pointParameter);
    addGizmo(gizmo, OnTop);
}

void PointHandlesLayer::layoutGizmos()
{
    SceneNodeCache* values = cache();
    if (!values)
        return;
    for (const auto& [gizmo, parameter] : m_handles)
        gizmo->setPosition(values->pointValue(parameter));
}

void PointHandlesLayer::gizmoModified(GizmoMouseEvent* event)
{
    SceneNodeCache* values = cache();
    if (!values || !event)
        return;
    const QVariant drag = QVariant::fromValue(event->parentPosition());
    // A gizmo that is not in the list matches nothing and changes no value.
    for (const auto& [gizmo, parameter] : m_handles)
        if (event->gizmo() == gizmo) {
            values->setNodeValue(parameter, drag);
            return;
        }
}

} // namespace krel::shapes
