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
#include "studio/viewport/transform_handles.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

namespace krel::shapes {

class TransformToolLayer : public GizmoLayer, public SnapSource
{
    Q_OBJECT
public:
    // Scene units from the pivot to the uniform scale handle's corner.
    static constexpr double UniformHandleDistance = TransformHandles::UniformHandleDistance;

    explicit TransformToolLayer(QObject* parent = nullptr);
    ~TransformToolLayer() override;

    void setGizmoVisibility(bool visible);
    void testValidity();
    bool isValid() const { return m_valid; }
    bool visibilityWanted() const { return m_visibilityWanted; }
    bool pivotPlaced() const { return m_pivotPlaced; }
    point_d pivotPosition() const;
    double pivotRotation() const;

    CrosshairGizmo* pivotGizmo() const { return m_handles.pivot(); }
    RingGizmo* rotateRing() const { return m_handles.rotate(); }
    RingGizmo* pivotRing() const { return m_pivotRing; }
    PointGizmo* moveXGizmo() const { return m_handles.moveX(); }
    PointGizmo* moveYGizmo() const { return m_handles.moveY(); }
    RectangleGizmo* scaleXGizmo() const { return m_handles.scaleX(); }
    RectangleGizmo* scaleYGizmo() const { return m_handles.scaleY(); }
    RectangleGizmo* uniformScaleGizmo() const { return m_handles.uniformScale(); }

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

    TransformHandles m_handles;
    // Turns the pivot and the handles without turning what they edit.
    RingGizmo* m_pivotRing = nullptr;
};

} // namespace krel::shapes
