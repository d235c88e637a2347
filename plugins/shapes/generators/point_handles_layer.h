#pragma once
// Point handles each bound to one point parameter of the node, made and
// added on top in the order of their parameters: a handle is laid out at
// its parameter's point and a drag writes the point it is dragged to. The
// arc's two ends and the point grid's corners are such handles.
//
// Threading: GUI thread only.

#include "studio/viewport/node_gizmo_layer.h"

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace krel {
class PointGizmo;
} // namespace krel

namespace krel::shapes {

class PointHandlesLayer : public NodeGizmoLayer
{
    Q_OBJECT
public:
    void layoutGizmos() override;
    void gizmoModified(GizmoMouseEvent* event) override;

protected:
    PointHandlesLayer(SceneNodeCache* cache, std::initializer_list<unsigned int> pointParameters);

    // The handle of the `index`th parameter given.
    PointGizmo* handle(std::size_t index) const { return m_handles[index].first; }

private:
    // Each handle with its parameter.
    std::vector<std::pair<PointGizmo*, unsigned int>> m_handles;
};

} // namespace krel::shapes
