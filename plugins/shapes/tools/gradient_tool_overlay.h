#pragma once
// The gradient tool's handles: start (the gradient's origin), end (the
// first axis), width (the second axis, shown for shapes other than linear)
// with their lines, and a centre crosshair that moves the whole gradient.
// They are laid out from the target's placement and the target's global
// transform; a drag writes the placement back.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/base_material_tool_overlay.h"

namespace krel {
class CrosshairGizmo;
class LineGizmo;
class PointGizmo;
} // namespace krel

namespace krel::shapes {

class GradientToolOverlay : public BaseMaterialToolOverlay
{
    Q_OBJECT
public:
    explicit GradientToolOverlay(BaseMaterialTool::MaterialMode mode);

    void gizmoModified(GizmoMouseEvent* event) override;

    PointGizmo* startHandle() const { return m_start; }
    PointGizmo* endHandle() const { return m_end; }
    PointGizmo* widthHandle() const { return m_width; }
    LineGizmo* axisLine() const { return m_axisLine; }
    LineGizmo* widthLine() const { return m_widthLine; }
    CrosshairGizmo* centreHandle() const { return m_centre; }

protected:
    void layoutHandles(const PlacedFrame& frame) override;

private:
    PointGizmo* m_start = nullptr;
    PointGizmo* m_end = nullptr;
    PointGizmo* m_width = nullptr;
    LineGizmo* m_axisLine = nullptr;
    LineGizmo* m_widthLine = nullptr;
    CrosshairGizmo* m_centre = nullptr;
};

} // namespace krel::shapes
