#pragma once
// The pattern tool's handles, all children of the centre crosshair (the
// pattern's origin, carrying its rotation): width and height handles at
// the tile's edges, a corner handle for both sizes, the outline of one
// tile and a ring that turns the pattern. They are laid out from the
// target's placement and global transform; a drag writes the placement.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/base_material_tool_overlay.h"

namespace krel {
class CrosshairGizmo;
class PointGizmo;
class RectangleGizmo;
class RingGizmo;
} // namespace krel

namespace krel::shapes {

class PatternToolOverlay : public BaseMaterialToolOverlay
{
    Q_OBJECT
public:
    explicit PatternToolOverlay(BaseMaterialTool::MaterialMode mode);

    void gizmoModified(GizmoMouseEvent* event) override;

    CrosshairGizmo* centreHandle() const { return m_centre; }
    PointGizmo* widthHandle() const { return m_width; }
    PointGizmo* heightHandle() const { return m_height; }
    RectangleGizmo* cornerHandle() const { return m_corner; }
    RectangleGizmo* tileFrame() const { return m_frame; }
    RingGizmo* rotationRing() const { return m_ring; }

protected:
    void layoutHandles(const PlacedFrame& frame) override;

private:
    CrosshairGizmo* m_centre = nullptr;
    PointGizmo* m_width = nullptr;
    PointGizmo* m_height = nullptr;
    RectangleGizmo* m_corner = nullptr;
    RectangleGizmo* m_frame = nullptr;
    RingGizmo* m_ring = nullptr;
};

} // namespace krel::shapes
