#pragma once
// The on-canvas selection gesture: a left-button drag draws a rectangle,
// lasso, ellipse or paint brush in view pixels and, on release, hands the
// finished shape to one of the virtual selection operations with the
// keyboard modifiers and the tolerance flag. This base selects nothing;
// subclasses (the component selection layer, plug-in handle overlays)
// override the operations and turn view pixels into scene space.
//
// Threading: GUI thread only.

#include "studio/viewport/selected_nodes_layer.h"

#include "kernel/geometry/primitives.h"

#include <QPolygonF>

#include <memory>

namespace krel {

// The shape a selection drag draws.
enum MarqueeMode : int {
    RectangleMarquee = 0,
    LassoMarquee = 1,
    EllipseMarquee = 2,
    PaintMarquee = 3,
};

class ViewportSelectionLayer : public SelectedNodesLayer
{
    Q_OBJECT
public:
    explicit ViewportSelectionLayer(const QByteArray& layerId, QObject* parent = nullptr);
    ~ViewportSelectionLayer() override;

    // Scene units; the base has nothing selected (empty bounds).
    virtual bounds_d selectionBounds() const;
    // Shapes and points are in view pixels.
    virtual bool makeRectSelect(const rect_d& rect, const Qt::KeyboardModifiers& modifiers, bool tolerant);
    virtual bool makeEllipseSelect(const rect_d& rect, const Qt::KeyboardModifiers& modifiers, bool tolerant);
    virtual bool makePolygonSelect(const QPolygonF& polygon, const Qt::KeyboardModifiers& modifiers, bool tolerant);
    virtual bool commitPaintSelect(const Qt::KeyboardModifiers& modifiers);
    virtual bool makePaintPreview(const QPointF& point, unsigned int radius, const Qt::KeyboardModifiers& modifiers);

    bounds_i bounds() const override;
    bool isInteractive() const override;
    int category() const override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool keyReleaseEvent(QKeyEvent* event) override;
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
    void nodeModified(SceneNodeCache* cache) override;
    void selectionDidChange() override;

    // The controller's last word on a press nobody took.
    bool mousePressAfterEvent(ViewportMouseEvent* event);
    bool hasSelection() const;

    // The gesture's state, for subclasses and tests.
    point_i pressPoint() const;
    point_i currentPoint() const;
    int paintRadius() const;
    rect_i marqueeRect() const;
    QPolygonF lasso() const;
    MarqueeMode marqueeMode() const;
    bool isTolerant() const;
    bool isPainting() const;
    bool isAdjustingRadius() const;
    bool isDragging() const;

public slots:
    void marqueeModeChanged(int mode);
    void tolerenceChanged(bool tolerant);
    void paintSelectionRadiusChanged(uint radius);

private:
    struct Impl;
    std::unique_ptr<Impl> m_d;
};

} // namespace krel
