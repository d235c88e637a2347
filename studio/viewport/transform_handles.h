#pragma once
// The handles of a transform box about a pivot, as the layer tool and the
// vector edit tools show them: the pivot cross, a quarter rotation ring,
// the red X and green Y axes with a move handle at their ends, the two grey
// sides of the corner box and the X, Y and uniform scale squares on it.
// Every handle but the pivot is the pivot's child, so all of them move and
// turn with it. This class makes the handles, hands them to a gizmo layer
// and places them for the view's zoom; what a drag on each one means is
// the layer's own business.
//
// Ownership: the layer the handles are added to owns them; this class only
// names them.
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"

#include <QList>

#include <initializer_list>

namespace krel {

class CrosshairGizmo;
class GizmoLayer;
class LineGizmo;
class PointGizmo;
class RectangleGizmo;
class RingGizmo;
class ToolGizmo;

class TransformHandles
{
public:
    // Screen pixels from the pivot to the uniform scale handle: 30 times
    // the square root of 2.
    static constexpr double UniformHandleDistance = 42.4264068711;

    // Makes the handles, all hidden, and adds them to the layer bottom up:
    // the rotation ring, then `besideRing` (handles of the caller's own,
    // also parented to the pivot), then the axes, move handles, box sides
    // and scale squares, and the pivot last, so that it is hit first.
    void addTo(GizmoLayer* layer, std::initializer_list<ToolGizmo*> besideRing = {});
    // Places the handles at their distances from the pivot for a layer with
    // this many layer units per screen pixel; the layer redraws after.
    void layout(double invertedScale);
    // The factors a drag by `drag` (layer units) on a scale handle asks
    // for: the X or the Y handle doubles its axis over 100 units, the
    // uniform handle both axes over UniformHandleDistance along the drag's
    // larger component; (1, 1) for any other handle. A factor may be 0.
    point_d scaleFactors(const ToolGizmo* handle, const point_d& drag) const;
    // The handles of the box itself: the move and scale handles, the axes
    // and the sides (neither the pivot nor the rings).
    QList<ToolGizmo*> boxHandles() const;

    CrosshairGizmo* pivot() const { return m_pivot; }
    RingGizmo* rotate() const { return m_rotate; }
    LineGizmo* xAxis() const { return m_xAxis; }
    LineGizmo* yAxis() const { return m_yAxis; }
    PointGizmo* moveX() const { return m_moveX; }
    PointGizmo* moveY() const { return m_moveY; }
    LineGizmo* side1() const { return m_side1; }
    LineGizmo* side2() const { return m_side2; }
    RectangleGizmo* scaleX() const { return m_scaleX; }
    RectangleGizmo* scaleY() const { return m_scaleY; }
    RectangleGizmo* uniformScale() const { return m_uniform; }

private:
    CrosshairGizmo* m_pivot = nullptr;
    RingGizmo* m_rotate = nullptr;
    LineGizmo* m_xAxis = nullptr;
    LineGizmo* m_yAxis = nullptr;
    PointGizmo* m_moveX = nullptr;
    PointGizmo* m_moveY = nullptr;
    LineGizmo* m_side1 = nullptr;
    LineGizmo* m_side2 = nullptr;
    RectangleGizmo* m_scaleX = nullptr;
    RectangleGizmo* m_scaleY = nullptr;
    RectangleGizmo* m_uniform = nullptr;
};

} // namespace krel
