/*
 * Shows a gradient's placement as handles and turns handle drags back into a placement.
 * layoutHandles goes from origin, scale and rotation to handle positions; gizmoModified goes the
 * other way, taking the positions through the inverse transform and calling setPlacement. The two
 * must agree, or a drag would make untouched handles jump.
 */
#include "plugins/shapes/tools/gradient_tool_overlay.h"

#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

#include <cmath>

namespace krel::shapes {

namespace {

constexpr int kGradientLineThickness = 2;

} // namespace

GradientToolOverlay::GradientToolOverlay(BaseMaterialTool::MaterialMode mode)
    : BaseMaterialToolOverlay(mode, GradientFill)
{
    m_start = new PointGizmo(point_i(0, 0));
    m_end = new PointGizmo(point_i(0, 0));
    m_width = new PointGizmo(point_i(0, 0));
    m_axisLine = new LineGizmo(point_d(0, 0), point_d(0, 0));
    m_axisLine->setIsInteractive(false);
    m_axisLine->setThickness(kGradientLineThickness);
    m_widthLine = new LineGizmo(point_d(0, 0), point_d(0, 0));
    m_widthLine->setIsInteractive(false);
    m_widthLine->setThickness(kGradientLineThickness);
    m_widthLine->setIsDashed(true);
    m_centre = new CrosshairGizmo();
    // The last added is tried first: start and end win over the others.
    addGizmo(m_width);
    addGizmo(m_axisLine);
    addGizmo(m_widthLine);
    addGizmo(m_centre);
    addGizmo(m_start);
    addGizmo(m_end);
}

void GradientToolOverlay::layoutHandles(const PlacedFrame& frame)
{
    const bool wide = getMaterialFill().gradient.type != Gradient::Linear;
    m_width->setVisible(wide);
    m_widthLine->setVisible(wide);
    // With origin (10, 10), scale (4, 2) and rotation 0, the end lands at (14, 10), the width
    // handle at (10, 12) and the centre at (12, 10).
    const double r = frame.rotation;
    const point_d start = frame.origin;
    const point_d end = frame.origin + point_d(std::cos(r), std::sin(r)) * frame.scale.x;
    const point_d width = frame.origin + point_d(std::cos(r + kPi / 2.0), std::sin(r + kPi / 2.0)) * frame.scale.y;
    m_start->setPosition(start);
    m_end->setPosition(end);
    m_centre->setPosition(start + (end - start) * 0.5);
    // Placed even while hidden, because gizmoModified takes the second axis length from this
    // position; a linear gradient keeps its scale.y that way.
    m_width->setPosition(width);
    if (wide) {
        m_widthLine->setPointA(start);
        m_widthLine->setPointB(width);
    }
    m_axisLine->setPointA(start);
    m_axisLine->setPointB(end);
}

void GradientToolOverlay::gizmoModified(GizmoMouseEvent* event)
{
    if (!event)
        return;
    const trans_affine inverse = cacheTransform().inverted();
    point_d a = inverse.map(m_start->position());
    point_d b = inverse.map(m_end->position());
    point_d c = inverse.map(m_width->position());
    const point_d at = inverse.map(event->scenePosition());
    ToolGizmo* dragged = event->gizmo();
    if (dragged == m_start)
        a = at;
    else if (dragged == m_end)
        b = at;
    else if (dragged == m_width)
        c = at;
    else if (dragged == m_centre) {
        // One offset for all three points keeps both lengths and the angle: with a at (0, 0), b at
        // (4, 0) and the pointer at (5, 1), it is (3, 1).
        const point_d delta = at - (a + (b - a) * 0.5);
        a += delta;
        b += delta;
        c += delta;
    }
    // Only the width handle's distance from the start is kept; layoutHandles puts it at a right
    // angle whichever way it was dragged.
    setPlacement(a, point_d(std::hypot(b.x - a.x, b.y - a.y), std::hypot(a.x - c.x, a.y - c.y)),
                 std::atan2(b.y - a.y, b.x - a.x));
}

} // namespace krel::shapes
