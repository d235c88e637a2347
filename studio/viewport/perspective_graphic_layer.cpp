/*
 * Puts draggable handles for a perspective deform over the canvas and turns drags into parameter
 * writes. Data runs in a loop: gizmoModified writes the dragged points to the node, and once the
 * cache is clean again the base class calls layoutGizmos, which places the handles from the cached
 * values. The handles' positions are therefore the last evaluated state, and edge drags are
 * measured against them.
 */
#include "studio/viewport/perspective_graphic_layer.h"

#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/node.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

#include <algorithm>

namespace krel {

namespace {

// The corners (A = 0 .. D = 3) each edge handle sits between and moves.
const int kPerspectiveEdgeCorners[4][2] = {{0, 1}, {0, 3}, {1, 2}, {2, 3}};

QVariant perspectiveGizmoPoint(const point_d& p)
{
    return QVariant::fromValue(p);
}

} // namespace

PerspectiveGraphicLayer::PerspectiveGraphicLayer(SceneNodeCache* cache, const PerspectiveParameterIds& ids,
                                                 QObject* parent)
    : NodeGizmoLayer(cache, parent), m_ids(ids)
{
    m_sourceOutline = new RectangleGizmo;
    m_sourceOutline->setIsInteractive(false);
    m_sourceOutline->setIsSolid(false);
    m_sourceOutline->setCoordinateSpace(ToolGizmo::ZoomSpace);
    m_sourceOutline->setThickness(2);
    addGizmo(m_sourceOutline, OnTop);
    for (PointGizmo*& handle : m_source) {
        handle = new PointGizmo(point_i(0, 0));
        addGizmo(handle, OnTop);
    }
    m_targetOutline = new PolygonGizmo;
    m_targetOutline->setIsInteractive(false);
    m_targetOutline->setIsSolid(false);
    m_targetOutline->setThickness(2);
    addGizmo(m_targetOutline, OnTop);
    for (PointGizmo*& handle : m_corners) {
        handle = new PointGizmo(point_i(0, 0));
        addGizmo(handle, OnTop);
    }
    for (RectangleGizmo*& handle : m_edges) {
        handle = new RectangleGizmo;
        // The rectangle is centred on its own origin, so setPosition puts the middle of the
        // handle, not a corner, on the edge's midpoint.
        handle->setRect(bounds_d(-5, -5, 5, 5));
        addGizmo(handle, OnTop);
    }
}

PerspectiveGraphicLayer::~PerspectiveGraphicLayer() = default;

void PerspectiveGraphicLayer::layoutGizmos()
{
    SceneNodeCache* nodeCache = cache();
    if (!nodeCache)
        return;
    m_source[0]->setPosition(nodeCache->pointValue(m_ids.sourceA));
    m_source[1]->setPosition(nodeCache->pointValue(m_ids.sourceA + 1));
    point_d q[4];
    for (int i = 0; i < 4; ++i) {
        // The four target ids must be consecutive, in the order A to D, because each is reached by
        // adding the index to targetA.
        q[i] = nodeCache->pointValue(m_ids.targetA + unsigned(i));
        m_corners[i]->setPosition(q[i]);
    }

    // Every mode value other than sourceMode counts as target mode.
    const bool target = nodeCache->integerValue(m_ids.overlayMode) != m_ids.sourceMode;
    m_source[0]->setVisible(!target);
    m_source[1]->setVisible(!target);
    m_sourceOutline->setVisible(!target);
    for (PointGizmo* handle : m_corners)
        handle->setVisible(target);
    m_targetOutline->setVisible(target);
    for (RectangleGizmo* handle : m_edges)
        handle->setVisible(target);

    if (target) {
        for (int i = 0; i < 4; ++i) {
            const point_d a = q[kPerspectiveEdgeCorners[i][0]];
            const point_d b = q[kPerspectiveEdgeCorners[i][1]];
            m_edges[i]->setPosition(point_d((a.x + b.x) / 2.0, (a.y + b.y) / 2.0));
        }
        // The first corner is repeated at the end to close the outline.
        m_targetOutline->setPoints({q[0], q[1], q[2], q[3], q[0]});
    } else {
        const point_d a = m_source[0]->position();
        const point_d b = m_source[1]->position();
        // The two corners may be dragged past each other, so the bounds are sorted: (80, 10) and
        // (20, 60) give (20, 10, 80, 60).
        m_sourceOutline->setRect(
            bounds_d(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)));
    }
    updateAllGizmos();
}

void PerspectiveGraphicLayer::gizmoModified(GizmoMouseEvent* event)
{
    Node* target = node();
    if (!event || !target)
        return;
    ToolGizmo* dragged = event->gizmo();
    const point_d p = event->parentPosition();
    for (int i = 0; i < 2; ++i)
        if (dragged == m_source[i]) {
            target->setParameterValue(m_ids.sourceA + unsigned(i), perspectiveGizmoPoint(p));
            return;
        }
    for (int i = 0; i < 4; ++i)
        if (dragged == m_corners[i]) {
            target->setParameterValue(m_ids.targetA + unsigned(i), perspectiveGizmoPoint(p));
            return;
        }
    // An edge handle moves the two corners of its edge by its own drag.
    for (int i = 0; i < 4; ++i) {
        if (dragged != m_edges[i])
            continue;
        const point_d at = m_edges[i]->position();
        // Taken once before the writes, so both corners shift by the same amount even if a write
        // leads to a new layout. With A at (0, 0) and B at (100, 0) the handle sits at (50, 0);
        // dragging it to (60, 20) gives (10, 20), so A goes to (10, 20) and B to (110, 20).
        const point_d d(p.x - at.x, p.y - at.y);
        for (int corner : kPerspectiveEdgeCorners[i]) {
            const point_d c = m_corners[corner]->position();
            target->setParameterValue(m_ids.targetA + unsigned(corner),
                                      perspectiveGizmoPoint(point_d(c.x + d.x, c.y + d.y)));
        }
        return;
    }
}

} // namespace krel
