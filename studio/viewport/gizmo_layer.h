#pragma once
// The viewport layer of on-canvas handles (gizmos) for tools and nodes. It
// owns an ordered list of gizmos (first = bottom, last = top), paints them
// above the scene at a constant size on screen, hit-tests them from the top
// down, routes presses, drags, releases, double-clicks and hover to the
// gizmo under the pointer and tells its subclass about each step through
// the hooks below. Plug-in layers derive from it (or from NodeGizmoLayer),
// create their gizmos in the constructor and place them in layoutGizmos;
// the hook order is what they rely on.
//
// Redraws: a gizmo asks for its own small rectangle on every change; while
// a gizmo is dragged the layer's whole area is redrawn at most once per
// 60 ms.
//
// Ownership: the layer owns its gizmos and deletes those still listed when
// it goes; removeGizmo hands one back to the caller.
//
// Threading: GUI thread only.

#include "studio/viewport/viewport_layer.h"

#include <QElapsedTimer>

#include <memory>

namespace krel {

class GizmoMouseEvent;
class ToolGizmo;

class GizmoLayer : public ViewportLayer
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    // A drag redraws the layer's whole area only when more than this many
    // milliseconds have passed since the press or the last such redraw.
    // Tests set it to see the pacing without a clock.
    static qint64 dragRedrawIntervalMs;

    enum InsertPosition : int {
        // Painted last, hit first.
        OnTop = 0,
        // Painted first, hit last.
        AtBottom = 1,
    };

    explicit GizmoLayer(const QByteArray& layerId = TypeName, QObject* parent = nullptr);
    ~GizmoLayer() override;

    // Gizmo-layer space to viewport pixels: the scene transform.
    virtual trans_affine gizmoLayerTransform() const;
    // Offered by the controller after the selection layer; 0 declines.
    virtual int mousePressAfterSelectionEvent(ViewportMouseEvent* event);
    virtual void layoutGizmos();
    // Called on a press that hits the gizmo, before the press reaches it.
    virtual void interactionBegan(ToolGizmo* gizmo);
    // Called on every release, and for each gizmo a press tried and missed.
    virtual void interactionFinished();
    virtual void gizmoPressed(ToolGizmo* gizmo, GizmoMouseEvent* event);
    // Called after the gizmo handled a press, move, release or double-click.
    virtual void gizmoModified(GizmoMouseEvent* event);

    // The layer takes the gizmo over.
    void addGizmo(ToolGizmo* gizmo, InsertPosition position = OnTop);
    // Gives the gizmo back; it keeps this layer as its parent layer.
    void removeGizmo(ToolGizmo* gizmo);
    QList<ToolGizmo*> gizmos() const;

    // Gizmo-layer units per screen pixel.
    double invertedScale() const;
    void setInvertedRotation(double radians);
    double invertedRotation() const;
    trans_affine invertedTransform() const;
    trans_affine scaleTransform() const;
    // The rectangle in gizmo-layer units, redrawn in viewport pixels.
    void updateGizmoRect(const bounds_i& rect);
    void updateAllGizmos();
    bool interactionInProgress() const;
    // The topmost interactive, visible gizmo at the point (gizmo-layer
    // space), or null.
    ToolGizmo* gizmoAt(const point_d& point) const;
    // The turn in radians about `centre` (scene) from where the drag was
    // pressed to where the pointer is now, both taken to whole scene units
    // from the centre; false while the pointer stays in the press's unit.
    bool dragTurn(const GizmoMouseEvent* event, const point_d& centre, double* radians) const;

    bounds_i bounds() const override;
    bool contains(const point_i& point) const override;
    void becameEnabled() override;
    bool isInteractive() const override;
    int category() const override;
    void setCursor(const QCursor& cursor) override;
    QCursor cursor(CursorStyle style) const override;
    int mousePressEvent(ViewportMouseEvent* event) override;
    int mouseDoubleClickEvent(ViewportMouseEvent* event) override;
    int mouseMoveEvent(ViewportMouseEvent* event) override;
    int mouseReleaseEvent(ViewportMouseEvent* event) override;
    int hoverEnterEvent(ViewportMouseEvent* event) override;
    int hoverMoveEvent(ViewportMouseEvent* event) override;
    int hoverLeaveEvent(ViewportMouseEvent* event) override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;
    void sceneTransformUpdated(const trans_affine& transform) override;
    void addedToViewport(ViewportController* controller) override;

private:
    int hover(ViewportMouseEvent* event);
    void recalculateGizmoBounds();
    void redrawAll();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
