#pragma once
// One on-canvas handle of a gizmo layer. A gizmo is placed by a Transform
// in its parent gizmo's space (or the layer's when it has no parent), plus
// an offset in screen pixels that the layer's inverted scale keeps the same
// on screen at every zoom. Shapes override boundingRect, contains and paint;
// the layer hit-tests, paints and routes mouse steps to them as gizmo mouse
// events that carry the pointer in every space a handle needs.
//
// Ownership: the gizmo layer owns its gizmos. A gizmo owns nothing: the
// parent and child links are plain pointers that the layer's ownership
// keeps alive together.
//
// Threading: GUI thread only.

#include "studio/tools/transform.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

#include <QColor>
#include <QCursor>
#include <QString>

#include <memory>

class QPainter;

namespace krel {

class GizmoLayer;
class GizmoMouseEvent;
class ViewportMouseEvent;

class ToolGizmo
{
public:
    enum CoordinateSpace : int {
        // Sizes in screen pixels: constant size at every zoom.
        PixelSpace = 0,
        // Sizes follow the view's zoom.
        ZoomSpace = 1,
    };
    enum ConstrainMode : int {
        // Shift holds drags to lines at multiples of 45 degrees.
        ConstrainToAngles = 0,
        NoConstraint = 1,
    };

    explicit ToolGizmo(GizmoLayer* layer = nullptr);
    ToolGizmo(const ToolGizmo&) = delete;
    ToolGizmo& operator=(const ToolGizmo&) = delete;
    virtual ~ToolGizmo();

    // Gizmo space; invalid in the base.
    virtual bounds_d boundingRect() const;
    // Point in gizmo space.
    virtual bool contains(const point_d& point) const;
    // The painter maps gizmo space to the viewport.
    virtual void paint(QPainter* painter);
    virtual bool mousePressEvent(GizmoMouseEvent* event);
    virtual bool mouseDoubleClickEvent(GizmoMouseEvent* event);
    virtual bool mouseMoveEvent(GizmoMouseEvent* event);
    virtual bool mouseReleaseEvent(GizmoMouseEvent* event);
    virtual void hoverEnterEvent(GizmoMouseEvent* event);
    virtual void hoverMoveEvent(GizmoMouseEvent* event);
    virtual void hoverLeaveEvent();

    void setParentLayer(GizmoLayer* layer);
    GizmoLayer* parentLayer() const;

    void setPosition(const point_d& position);
    point_d position() const;
    // Radians.
    void setRotation(double radians);
    double rotation() const;
    void setPivot(const point_d& pivot);
    point_d pivot() const;
    // Screen pixels, applied after the transform.
    void setOffset(point_d offset);
    point_d offset() const;
    void setParentGizmo(ToolGizmo* parent);
    ToolGizmo* parentGizmo() const;

    void setIsInteractive(bool interactive);
    bool isInteractive() const;
    void setVisible(bool visible);
    bool visible() const;
    void setSnapToCursor(bool snap);
    bool snapToCursor() const;
    void setUseViewportSnap(bool use);
    bool useViewportSnap() const;
    void setConstrainMode(ConstrainMode mode);
    ConstrainMode constrainMode() const;
    void setCoordinateSpace(CoordinateSpace space);
    CoordinateSpace coordinateSpace() const;

    void setDefaultColor(const QColor& color);
    void setHoverColor(const QColor& color);
    void setHighlightColor(const QColor& color);
    QColor defaultColor() const;
    QColor hoverColor() const;
    QColor highlightColor() const;
    QColor paintColor() const;

    void setCursor(const QCursor& cursor);
    QCursor cursor() const;
    void setTooltip(const QString& tooltip);
    QString tooltip() const;

    // Gizmo space to gizmo-layer space, parents included.
    trans_affine globalTransform() const;
    // This gizmo's own matrix and pixel offset, without the parents.
    trans_affine localTransform() const;
    bounds_d globalRect() const;
    bounds_d globalFamilyRect() const;

    // Asks the layer to redraw the rectangle (gizmo-layer space); an empty
    // one stands for the gizmo's own global rectangle.
    void update(const bounds_d& rect = bounds_d());

protected:
    void setPaintColor(const QColor& color);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One mouse step as a gizmo sees it, built on the stack by the layer.
class GizmoMouseEvent
{
public:
    // start and last are viewport pixels; snap applies the viewport's
    // snapping when the gizmo uses it.
    GizmoMouseEvent(ToolGizmo* gizmo, ViewportMouseEvent* event, point_d start, point_d last, bool snap);
    GizmoMouseEvent(const GizmoMouseEvent&) = delete;
    GizmoMouseEvent& operator=(const GizmoMouseEvent&) = delete;
    ~GizmoMouseEvent();

    int type() const;
    int button() const;
    int buttons() const;
    int modifiers() const;
    ToolGizmo* gizmo() const;
    point_d layerPosition() const;
    point_d layerPositionStart() const;
    point_d scenePosition() const;
    point_d gizmoPosition() const;
    point_d parentPosition() const;
    point_d delta() const;
    point_d deltaTotal() const;
    point_d sceneDelta() const;
    point_d sceneDeltaTotal() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
