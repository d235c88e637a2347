#pragma once
// A gizmo layer that frames the viewport's current selection with a box:
// its corners and edges resize the box, its centre mark moves, and two
// small arcs turn it. It reports the resulting affine transform through
// signals, for a tool that applies it to what is selected; it changes
// nothing itself. No tool of this plug-in adds it to a viewport.
//
// Ownership: the layer owns its gizmos.
//
// Threading: GUI thread only.

#include "studio/tools/transform.h"
#include "studio/viewport/gizmo_layer.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

namespace krel {
class CrosshairGizmo;
class PointGizmo;
class RectangleGizmo;
class RingGizmo;
} // namespace krel

namespace krel::standard {

class BoundingTransformLayer : public GizmoLayer
{
    Q_OBJECT
public:
    explicit BoundingTransformLayer(QObject* parent = nullptr);
    ~BoundingTransformLayer() override;

    bounds_d startBounds() const { return m_startBounds; }
    bounds_d currentBounds() const { return m_bounds; }
    trans_affine currentTransform() const { return m_current; }
    trans_affine lastCompletedTransform() const { return m_completed; }
    bool isInteracting() const { return m_interacting; }

    RectangleGizmo* box() const { return m_box; }
    RectangleGizmo* topEdge() const { return m_top; }
    RectangleGizmo* leftEdge() const { return m_left; }
    RectangleGizmo* bottomEdge() const { return m_bottom; }
    RectangleGizmo* rightEdge() const { return m_right; }
    CrosshairGizmo* centreMark() const { return m_centre; }
    PointGizmo* cornerX1Y1() const { return m_x1y1; }
    PointGizmo* cornerX2Y1() const { return m_x2y1; }
    PointGizmo* cornerX1Y2() const { return m_x1y2; }
    PointGizmo* cornerX2Y2() const { return m_x2y2; }
    RingGizmo* rotationArc1() const { return m_arc1; }
    RingGizmo* rotationArc2() const { return m_arc2; }

    void becameEnabled() override;
    void removedFromViewport(ViewportController* controller) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void addedToViewport(ViewportController* controller) override;
    void layoutGizmos() override;
    void interactionBegan(ToolGizmo* gizmo) override;
    void interactionFinished() override;
    void gizmoModified(GizmoMouseEvent* event) override;

signals:
    void prepareForTransform(krel::trans_affine transform);
    void performTransform(krel::trans_affine transform);
    void transformCompleted(krel::trans_affine transform);

public slots:
    void updateSelection();
    void resetBoundingBox();
    void setBoundingBox(krel::bounds_d bounds);

private:
    void reset();
    void computeCurrent();

    bounds_d m_startBounds;
    bounds_d m_bounds {0.0, 0.0, 100.0, 100.0};
    trans_affine m_start;
    trans_affine m_current;
    trans_affine m_completed;
    Transform m_builder;
    double m_lastRotation = 0.0;
    bool m_interacting = false;
    bool m_report = true;
    ViewportController* m_listened = nullptr;

    RectangleGizmo* m_box = nullptr;
    RectangleGizmo* m_top = nullptr;
    RectangleGizmo* m_left = nullptr;
    RectangleGizmo* m_bottom = nullptr;
    RectangleGizmo* m_right = nullptr;
    CrosshairGizmo* m_centre = nullptr;
    PointGizmo* m_x1y1 = nullptr;
    PointGizmo* m_x2y1 = nullptr;
    PointGizmo* m_x1y2 = nullptr;
    PointGizmo* m_x2y2 = nullptr;
    RingGizmo* m_arc1 = nullptr;
    RingGizmo* m_arc2 = nullptr;
};

} // namespace krel::standard
