/*
 * Shows draggable handles for a perspective deform and writes drags back to the node's parameters.
 * Data runs in a loop: layoutGizmos copies the cached points to the gizmos, and gizmoModified
 * turns a drag into new parameter values without moving a gizmo itself. Either the two source
 * points or the four target corners with their edge handles are visible, depending on the overlay
 * mode. Edge drags start from the positions the last layout left in the gizmos.
 */
#include "plugins/pixels/perspective_graphic_layer.h"

#include "plugins/pixels/perspective_raster_deform_node.h"

#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/node.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

namespace krel {

namespace {

using Perspective = PerspectiveRasterDeformNode;

// The corner parameters each edge handle moves, lower-numbered first.
const unsigned int kEdgeCorners[4][2] = {
    {Perspective::TargetAParameter, Perspective::TargetBParameter},
    {Perspective::TargetAParameter, Perspective::TargetDParameter},
    {Perspective::TargetBParameter, Perspective::TargetCParameter},
    {Perspective::TargetCParameter, Perspective::TargetDParameter},
};

QVariant gizmoPoint(const point_d& p)
{
    return QVariant::fromValue(p);
}

} // namespace

// Creates every gizmo once, with handles at the origin until layoutGizmos places them. The
// outlines are not interactive, so dragging is left to the handles.
PerspectiveGraphicLayer::PerspectiveGraphicLayer(SceneNodeCache* cache, QObject* parent)
    : NodeGizmoLayer(cache, parent)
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
        // Centred on the handle's own origin, so setPosition can take the edge midpoint directly.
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
    m_source[0]->setPosition(nodeCache->pointValue(Perspective::SourceAParameter));
    m_source[1]->setPosition(nodeCache->pointValue(Perspective::SourceBParameter));
    point_d q[4];
    for (int i = 0; i < 4; ++i) {
        // Relies on the four target parameters having consecutive ids, A to D, as gizmoModified
        // does too.
        q[i] = nodeCache->pointValue(Perspective::TargetAParameter + unsigned(i));
        m_corners[i]->setPosition(q[i]);
    }

    // Every mode other than EditSource shows the target handles.
    const bool target = nodeCache->integerValue(Perspective::OverlayModeParameter) != Perspective::EditSource;
    m_source[0]->setVisible(!target);
    m_source[1]->setVisible(!target);
    m_sourceOutline->setVisible(!target);
    for (PointGizmo* handle : m_corners)
        handle->setVisible(target);
    m_targetOutline->setVisible(target);
    for (RectangleGizmo* handle : m_edges)
        handle->setVisible(target);

    if (target) {
        // Must list the same corners in the same order as kEdgeCorners, with 0 to 3 for A to D;
        // otherwise a handle would sit on one edge and move another.
        const int pairs[4][2] = {{0, 1}, {0, 3}, {1, 2}, {2, 3}};
        for (int i = 0; i < 4; ++i) {
            const point_d p = q[pairs[i][0]];
            const point_d r = q[pairs[i][1]];
            // Midpoint of the edge: corners (0, 0) and (100, 40) put the handle at (50, 20).
            m_edges[i]->setPosition(point_d((r.x - p.x) * 0.5 + p.x, (r.y - p.y) * 0.5 + p.y));
        }
        // The first corner is repeated to close the outline.
        m_targetOutline->setPoints({q[0], q[1], q[2], q[3], q[0]});
    } else {
        const point_d a = m_source[0]->position();
        const point_d b = m_source[1]->position();
        // The source points may lie in any order, so the rectangle is sorted: (80, 10) and (20,
        // 50) give (20, 10, 80, 50).
        m_sourceOutline->setRect(
            bounds_d(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)));
    }
    updateAllGizmos();
}

// Finds the dragged gizmo by pointer. A source point or corner takes the new position as it is, an
// edge moves its two corners, and any other gizmo changes nothing.
void PerspectiveGraphicLayer::gizmoModified(GizmoMouseEvent* event)
{
    Node* target = node();
    if (!event || !target)
        return;
    ToolGizmo* dragged = event->gizmo();
    const point_d p = event->parentPosition();
    if (dragged == m_source[0] || dragged == m_source[1]) {
        target->setParameterValue(dragged == m_source[0] ? Perspective::SourceAParameter
                                                         : Perspective::SourceBParameter,
                                  gizmoPoint(p));
        return;
    }
    for (int i = 0; i < 4; ++i)
        if (dragged == m_corners[i]) {
            target->setParameterValue(Perspective::TargetAParameter + unsigned(i), gizmoPoint(p));
            return;
        }
    for (int i = 0; i < 4; ++i) {
        if (dragged != m_edges[i])
            continue;
        const point_d at = m_edges[i]->position();
        // Worked out once, before either corner is written, so both move equally and the edge
        // keeps its length and direction. Dragging the handle from (50, 0) to (50, 20) turns
        // corners (0, 0) and (100, 0) into (0, 20) and (100, 20).
        const point_d d(p.x - at.x, p.y - at.y);
        for (unsigned int corner : kEdgeCorners[i]) {
            const point_d c = m_corners[corner - Perspective::TargetAParameter]->position();
            target->setParameterValue(corner, gizmoPoint(point_d(c.x + d.x, c.y + d.y)));
        }
        return;
    }
}

} // namespace krel
