#pragma once
// The layer tool's handles: a pivot, two move handles, three scale handles
// and a rotation arc, shown for the layers of the selected nodes. It turns
// each handle drag into a translation, a per-axis scale factor and a turn
// about its pivot and signals the layer tool, which writes the layers'
// parameters; it never writes them itself. A pivot the user placed follows
// its layer when the layer moves by other means.
//
// Ownership: the layer owns its gizmos; the viewport takes the overlay
// from the tool.
//
// Threading: GUI thread only.

#include "plugins/standard/tools/layer_tool.h"

#include "studio/document/selection_manager.h"
#include "studio/viewport/gizmo_layer.h"
#include "studio/viewport/transform_handles.h"

#include "kernel/geometry/primitives.h"

#include <QList>

namespace krel {
class LayerCache;
} // namespace krel

namespace krel::standard {

class LayerToolOverlay : public GizmoLayer
{
    Q_OBJECT
public:
    explicit LayerToolOverlay(QObject* parent = nullptr);
    ~LayerToolOverlay() override;

    point_d pivot() const;
    point_d translateDelta() const { return m_translateDelta; }
    double rotateDelta() const { return m_rotateDelta; }
    point_d scaleDelta() const { return m_scaleDelta; }

    QList<LayerCache*> trackedCaches() const { return m_caches; }
    LayerTool::ToolCoordinateSpace coordinateSpace() const { return m_space; }
    bool pivotMoved() const { return m_pivotMoved; }
    bool isInteracting() const { return m_interacting; }

    CrosshairGizmo* pivotHandle() const { return m_handles.pivot(); }
    RingGizmo* rotateHandle() const { return m_handles.rotate(); }
    LineGizmo* xAxis() const { return m_handles.xAxis(); }
    LineGizmo* yAxis() const { return m_handles.yAxis(); }
    PointGizmo* moveXHandle() const { return m_handles.moveX(); }
    PointGizmo* moveYHandle() const { return m_handles.moveY(); }
    LineGizmo* boxSide1() const { return m_handles.side1(); }
    LineGizmo* boxSide2() const { return m_handles.side2(); }
    RectangleGizmo* scaleXHandle() const { return m_handles.scaleX(); }
    RectangleGizmo* scaleYHandle() const { return m_handles.scaleY(); }
    RectangleGizmo* uniformScaleHandle() const { return m_handles.uniformScale(); }

    void becameEnabled() override;
    void removedFromViewport(ViewportController* controller) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void addedToViewport(ViewportController* controller) override;
    void layoutGizmos() override;
    void interactionBegan(ToolGizmo* gizmo) override;
    void interactionFinished() override;
    void gizmoModified(GizmoMouseEvent* event) override;

signals:
    void prepareForTransform(krel::standard::LayerToolOverlay* overlay);
    void performTransform(krel::standard::LayerToolOverlay* overlay);
    void transformCompleted(krel::standard::LayerToolOverlay* overlay);

public slots:
    void updateSelection();
    void resetBoundingBox();
    void resetPivot();
    void coordinateSpaceChanged(krel::standard::LayerTool::ToolCoordinateSpace space);
    void togglePixelSelection(bool on);
    void nodeSelectionChanged(krel::SelectionManager::SelectionData data);

private:
    void loadNodes(const QList<Node*>& nodes);
    void resetHandles();
    void forget(LayerCache* cache);

    QList<LayerCache*> m_caches;
    point_d m_pivotStart {0.0, 0.0};
    point_d m_defaultPivot {0.0, 0.0};
    double m_rotationStart = 0.0;
    point_d m_lastTranslation {0.0, 0.0};
    point_d m_translateDelta {0.0, 0.0};
    point_d m_scaleDelta {1.0, 1.0};
    double m_rotateDelta = 0.0;
    LayerTool::ToolCoordinateSpace m_space = LayerTool::PivotSpace;
    ToolGizmo* m_dragged = nullptr;
    bool m_interacting = false;
    bool m_pivotMoved = false;
    TransformHandles m_handles;
};

} // namespace krel::standard
