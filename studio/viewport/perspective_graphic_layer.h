#pragma once
// The handles of a perspective deform on the canvas, shared by the vector
// and the raster perspective kinds: in source mode the two corners of the
// source rectangle and its outline, in target mode the four corners of the
// target quad, a handle at the middle of each edge that moves both its
// corners, and the quad's outline. The handles show the node cache's
// values and move only when the cache is clean again. Each kind hands over
// where its corners and its mode live among its parameters.
//
// Ownership: as every node gizmo layer; the layer owns its gizmos.
//
// Threading: GUI thread only.

#include "studio/nodes/perspective_corners.h"
#include "studio/viewport/node_gizmo_layer.h"

namespace krel {

class PointGizmo;
class PolygonGizmo;
class RectangleGizmo;

class PerspectiveGraphicLayer : public NodeGizmoLayer
{
    Q_OBJECT
public:
    PerspectiveGraphicLayer(SceneNodeCache* cache, const PerspectiveParameterIds& ids, QObject* parent = nullptr);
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
    PerspectiveParameterIds m_ids;
    RectangleGizmo* m_sourceOutline = nullptr;
    PointGizmo* m_source[2] = {};
    PolygonGizmo* m_targetOutline = nullptr;
    PointGizmo* m_corners[4] = {};
    RectangleGizmo* m_edges[4] = {};
};

} // namespace krel
