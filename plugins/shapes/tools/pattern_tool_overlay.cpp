/*
 * Maps between a pattern's placement and its on-screen handles, in both directions. layoutHandles
 * puts the centre at the placed origin with its rotation and sets the other handles relative to
 * it. gizmoModified goes the other way: it reads origin, size and angle back from the handles,
 * replaces the part the dragged handle stands for and writes all three with setPlacement.
 */
#include "plugins/shapes/tools/pattern_tool_overlay.h"

#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"
#include "studio/viewport/viewport_controller.h"

#include <cmath>

namespace krel::shapes {

namespace {

constexpr int kCornerHalfSize = 5;
constexpr int kRingRadius = 18;
constexpr int kRingThickness = 2;
constexpr double kRingArc = 270.0;

// A coordinate truncated towards zero.
point_i patternTruncated(const point_d& p) { return point_i(int(std::trunc(p.x)), int(std::trunc(p.y))); }

} // namespace

PatternToolOverlay::PatternToolOverlay(BaseMaterialTool::MaterialMode mode)
    : BaseMaterialToolOverlay(mode, PatternFill)
{
    m_centre = new CrosshairGizmo();
    m_width = new PointGizmo(point_i(0, 0));
    m_width->setParentGizmo(m_centre);
    m_width->setCursor(QCursor(Qt::SizeHorCursor));
    m_height = new PointGizmo(point_i(0, 0));
    m_height->setParentGizmo(m_centre);
    m_height->setCursor(QCursor(Qt::SizeVerCursor));
    m_corner = new RectangleGizmo();
    m_corner->setParentGizmo(m_centre);
    m_corner->setRect(bounds_d(-kCornerHalfSize, -kCornerHalfSize, kCornerHalfSize, kCornerHalfSize));
    m_corner->setCursor(QCursor(Qt::SizeFDiagCursor));
    m_frame = new RectangleGizmo();
    m_frame->setParentGizmo(m_centre);
    // The outline takes no part in dragging, so it cannot get in the way of the handles around it.
    m_frame->setIsInteractive(false);
    m_frame->setIsSolid(false);
    m_ring = new RingGizmo();
    m_ring->setParentGizmo(m_centre);
    m_ring->setRadius(kRingRadius);
    m_ring->setThickness(kRingThickness);
    m_ring->setArc(kRingArc);
    addGizmo(m_frame);
    addGizmo(m_width);
    addGizmo(m_height);
    addGizmo(m_corner);
    addGizmo(m_ring);
    addGizmo(m_centre);
}

void PatternToolOverlay::layoutHandles(const PlacedFrame& frame)
{
    const double sx = frame.scale.x;
    const double sy = frame.scale.y;
    m_centre->setPosition(frame.origin);
    m_centre->setRotation(frame.rotation);
    m_width->setPosition(point_d(sx, 0.0));
    m_corner->setPosition(point_d(sx, sy));
    m_height->setPosition(point_d(0.0, sy));
    // Gizmo rectangles are measured in view pixels.
    const double z = viewport() ? viewport()->scale() : 1.0;
    // A tile 40 wide at a view scale of 2 gives a frame 80 pixels wide.
    const double w = sx * z;
    const double h = sy * z;
    // A size can be negative once a handle is dragged past the centre; min and max keep the
    // rectangle ordered, so a width of -80 spans -80 to 0.
    m_frame->setRect(bounds_d(std::min(w, 0.0), std::min(h, 0.0), std::max(w, 0.0), std::max(h, 0.0)));
}

void PatternToolOverlay::gizmoModified(GizmoMouseEvent* event)
{
    if (!event)
        return;
    const trans_affine inverse = cacheTransform().inverted();
    // The handles other than the centre sit relative to it: only the
    // linear part of the inverse applies to them, or a translated target
    // would change the tile size at every touch.
    point_d o = inverse.map(m_centre->position());
    // Width is read from x alone and height from y alone, since each handle lies on one axis.
    // These are the values written back for whatever is not being dragged.
    point_d s(inverse.mapVector(m_width->position()).x, inverse.mapVector(m_height->position()).y);
    double theta = m_centre->rotation();
    ToolGizmo* dragged = event->gizmo();
    if (dragged == m_centre) {
        o = inverse.map(event->scenePosition());
    } else if (dragged == m_width) {
        // The parent position is relative to the centre, so it takes the linear mapping, unlike
        // the centre's own scene position above.
        s.x = inverse.mapVector(event->parentPosition()).x;
    } else if (dragged == m_height) {
        s.y = inverse.mapVector(event->parentPosition()).y;
    } else if (dragged == m_corner) {
        s = inverse.mapVector(event->parentPosition());
    } else if (dragged == m_ring) {
        const point_d start = sceneTransform().inverted().map(event->layerPositionStart());
        const point_i from = patternTruncated(start - o);
        const point_i to = patternTruncated(event->scenePosition() - o);
        // Both ends are whole units by now, so a movement too small to change them writes nothing.
        // From (10, 0) to (0, 10) the sweep is a quarter turn, pi / 2.
        if (from == to)
            return;
        // The swept angle alone becomes the rotation.
        theta = std::atan2(double(to.y), double(to.x)) - std::atan2(double(from.y), double(from.x));
    }
    setPlacement(o, s, theta);
}

} // namespace krel::shapes
