#pragma once
// The handles of the generators laid out around a centre: a crosshair at
// the centre's point parameter and the handles parented to it, so that
// their positions are offsets from the centre and move with it. The layer
// places the centre and writes its drags; each generator lays out and
// reads its own handles.
//
// Threading: GUI thread only.

#include "studio/viewport/node_gizmo_layer.h"

#include "kernel/geometry/primitives.h"

namespace krel {
class CrosshairGizmo;
class PointGizmo;
class SceneNodeCache;
} // namespace krel

namespace krel::shapes {

class CentreHandlesLayer : public NodeGizmoLayer
{
    Q_OBJECT
public:
    void layoutGizmos() override;
    void gizmoModified(GizmoMouseEvent* event) override;

    CrosshairGizmo* centre = nullptr;

protected:
    // The crosshair, added on top, for the point parameter `centreParameter`.
    CentreHandlesLayer(SceneNodeCache* cache, unsigned int centreParameter);

    // A handle added on top after those before it, parented to the centre.
    PointGizmo* addHandle();

    // The handles laid out from `values` once the centre has its place.
    virtual void layoutHandles(SceneNodeCache& values) = 0;
    // After a drag of the centre to `position` has been written.
    virtual void centreDragged(const point_d& position);
    // A drag of a handle other than the centre.
    virtual void handleDragged(SceneNodeCache& values, ToolGizmo* handle, GizmoMouseEvent& event) = 0;

private:
    unsigned int m_centreParameter;
};

} // namespace krel::shapes
