#pragma once
// The on-canvas transform gizmo of the vector edit tools: a pivot, two
// move handles, three scale handles, a rotation ring and a pivot-rotation
// ring. It knows nothing about nodes: it measures the drag on each handle,
// moves and turns its own pivot, and reports by signals; the edit tool
// turns those into transform nodes. It also forwards snap requests to the
// viewport's selection layer.
//
// Ownership: the layer owns its gizmos; the tool layer owns the layer.
//
// Threading: GUI thread only.

#include "studio/evaluation/snap_source.h"
#include "studio/viewport/gizmo_layer.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

#include <array>

namespace krel {
class CrosshairGizmo;
class LineGizmo;
class PointGizmo;
class RectangleGizmo;
class RingGizmo;
} // namespace krel

namespace krel::shapes {

class TransformToolLayer : public GizmoLayer, public SnapSource
{
    Q_OBJECT
public:
    // Scene units from the pivot to the uniform scale handle's corner: 30
    // times the square root of 2.
    static constexpr double UniformHandleDistance = 42.4264068711;

    explicit TransformToolLayer(QObject* parent = nullptr);
    ~TransformToolLayer() override;

    void setGizmoVisibility(bool visible);
    void testValidity();
    bool isValid() const { return m_valid; }
    bool visibilityWanted() const { return m_visibilityWanted; }
    bool pivotPlaced() const { return m_pivotPlaced; }
    point_d pivotPosition() const;
    double pivotRotation() const;

    CrosshairGizmo* pivotGizmo() const { return m_pivot; }
    RingGizmo* rotateRing() const { return m_rotateRing; }
    RingGizmo* pivotRing() const { return m_pivotRing; }
    PointGizmo* moveXGizmo() const { return m_moveX; }
    PointGizmo* moveYGizmo() const { return m_moveY; }
    RectangleGizmo* scaleXGizmo() const { return m_scaleX; }
    RectangleGizmo* scaleYGizmo() const { return m_scaleY; }
    RectangleGizmo* uniformScaleGizmo() const { return m_uniformScale; }

    void removedFromViewport(ViewportController* controller) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void addedToViewport(ViewportController* controller) override;
    void layoutGizmos() override;
    void interactionBegan(ToolGizmo* gizmo) override;
    void interactionFinished() override;
    void gizmoModified(GizmoMouseEvent* event) override;
    void snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller) override;

signals:
    void pivotUpdated(krel::point_d pivot, double rotation);
    void rotated(double degrees);
    void scaled(const krel::point_d& scale);
    void translated(const krel::point_d& translation);
    void prepareForTransform(krel::trans_affine hierarchy);
    void transformCompleted();

public slots:
    void centerPivot();
    void setVisibility(bool value);
    void setValid(bool value);

private:
    bool computeValidity() const;
    void showWhenWanted();
    void emitPivot();
    // The turn since the press about the pivot, or false while the pointer
    // has not left the start direction by a whole unit.
    bool measureRotation(GizmoMouseEvent* event, double* delta) const;
    void redrawWhole();

    bool m_visibilityWanted = false;
    bool m_valid = false;
    bool m_pivotPlaced = false;
    bool m_interacting = false;
    ToolGizmo* m_pressed = nullptr;
    point_d m_pivotStart {0.0, 0.0};
    double m_pivotStartRotation = 0.0;
    point_d m_scale {1.0, 1.0};
    double m_rotationDelta = 0.0;
    ViewportController* m_listened = nullptr;

    CrosshairGizmo* m_pivot = nullptr;
    RingGizmo* m_rotateRing = nullptr;
    RingGizmo* m_pivotRing = nullptr;
    LineGizmo* m_xAxis = nullptr;
    LineGizmo* m_yAxis = nullptr;
    PointGizmo* m_moveX = nullptr;
    PointGizmo* m_moveY = nullptr;
    LineGizmo* m_cornerLine1 = nullptr;
    LineGizmo* m_cornerLine2 = nullptr;
    RectangleGizmo* m_scaleX = nullptr;
    RectangleGizmo* m_scaleY = nullptr;
    RectangleGizmo* m_uniformScale = nullptr;
};

} // namespace krel::shapes
