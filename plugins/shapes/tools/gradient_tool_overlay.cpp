#include "plugins/shapes/tools/gradient_tool_overlay.h"

#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

#include <cmath>

namespace krel::shapes {

namespace {

constexpr int kGradientLineThickness = 2;
constexpr double kGradientDegrees = 180.0 / kPi;

struct GradientBreakdown
{
    point_d t;
    double sx = 0.0;
    double sy = 0.0;
    double r = 0.0;
};

// The placement followed by the target's global transform, broken down.
GradientBreakdown breakDown(const LayerTransform& placement, const trans_affine& global)
{
    trans_affine m = placement.matrix();
    m.multiply(global);
    const agg::trans_affine& a = m;
    GradientBreakdown b;
    a.translation(&b.t.x, &b.t.y);
    a.scaling(&b.sx, &b.sy);
    b.r = a.rotation();
    return b;
}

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

void GradientToolOverlay::layoutGizmos()
{
    if (!nodeCache())
        return;
    const GradientBreakdown b = breakDown(getTransform(), cacheTransform());
    const bool wide = getMaterialFill().gradient.type != Gradient::Linear;
    m_width->setVisible(wide);
    m_widthLine->setVisible(wide);
    const point_d start = b.t;
    const point_d end = b.t + point_d(std::cos(b.r), std::sin(b.r)) * b.sx;
    const point_d width = b.t + point_d(std::cos(b.r + kPi / 2.0), std::sin(b.r + kPi / 2.0)) * b.sy;
    m_start->setPosition(start);
    m_end->setPosition(end);
    m_centre->setPosition(start + (end - start) * 0.5);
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
        const point_d delta = at - (a + (b - a) * 0.5);
        a += delta;
        b += delta;
        c += delta;
    }
    LayerTransform placement;
    placement.tx = a.x;
    placement.ty = a.y;
    placement.sx = std::hypot(b.x - a.x, b.y - a.y);
    placement.sy = std::hypot(a.x - c.x, a.y - c.y);
    placement.rot = std::atan2(b.y - a.y, b.x - a.x) * kGradientDegrees;
    placement.px = 0.0;
    placement.py = 0.0;
    setTransform(placement);
}

} // namespace krel::shapes
