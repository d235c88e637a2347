#pragma once
// Point handles each bound to one point parameter of the node, made and
// added on top in the order of their parameters: a handle is laid out at
// its parameter's point and a drag writes the point it is dragged to. The
// arc's two ends and the point grid's corners are such handles, and so are
// the linear clone's two crosshairs.
//
// Threading: GUI thread only.

#include "studio/viewport/node_gizmo_layer.h"

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace krel {
class PointGizmo;
class ToolGizmo;
} // namespace krel

namespace krel::shapes {

class PointHandlesLayer : public NodeGizmoLayer
{
    Q_OBJECT
public:
    void layoutGizmos() override;
    void gizmoModified(GizmoMouseEvent* event) override;

protected:
    // A point gizmo for each parameter given.
    PointHandlesLayer(SceneNodeCache* cache, std::initializer_list<unsigned int> pointParameters);

    // The point gizmo of the `index`th parameter given to the constructor.
    PointGizmo* handle(std::size_t index) const { return m_points[index]; }
    // Adds `gizmo` on top after the handles before it, bound to the point
    // parameter `pointParameter`; the layer owns it.
    void addHandle(ToolGizmo* gizmo, unsigned int pointParameter);

private:
    std::vector<PointGizmo*> m_points;
    // Each handle with its parameter.
    std::vector<std::pair<ToolGizmo*, unsigned int>> m_handles;
};

} // namespace krel::shapes
