#pragma once
// The perspective deform node's handles on the canvas: in source mode the
// two corners of the source rectangle and its outline, in target mode the
// four corners of the target quad, a handle at the middle of each edge
// that moves both its corners, and the quad's outline. The handles show
// the node cache's values and move only when the cache is clean again.

#include "studio/viewport/node_gizmo_layer.h"

namespace krel {

class PointGizmo;
class PolygonGizmo;
class RectangleGizmo;

class PerspectiveGraphicLayer : public NodeGizmoLayer
{
    Q_OBJECT
public:
    explicit PerspectiveGraphicLayer(SceneNodeCache* cache, QObject* parent = nullptr);
    ~PerspectiveGraphicLayer() override;

    void layoutGizmos() override;
    void gizmoModified(GizmoMouseEvent* event) override;

    RectangleGizmo* sourceOutline() const { return m_sourceOutline; }
    PointGizmo* sourceHandle(int index) const { return m_source[index]; }
    PolygonGizmo* targetOutline() const { return m_targetOutline; }
    // A, B, C, D.
    PointGizmo* cornerHandle(int index) const { return m_corners[index]; }
    // A-B, A-D, B-C, C-D.
    RectangleGizmo* edgeHandle(int index) const { return m_edges[index]; }

private:
    RectangleGizmo* m_sourceOutline = nullptr;
    PointGizmo* m_source[2] = {};
    PolygonGizmo* m_targetOutline = nullptr;
    PointGizmo* m_corners[4] = {};
    RectangleGizmo* m_edges[4] = {};
};

} // namespace krel
