#pragma once
// The strip on which the gradient editor edits a gradient's stops: the
// gradient over a checkerboard, a handle under each stop and, for Bezier
// interpolation, a mid-point knob between neighbouring stops. A click on
// the strip adds a stop, dragging a handle moves its stop, dragging it off
// the bar removes it, and pressing a handle selects it. The bar keeps its
// own copy of the gradient and reports every change as the whole gradient;
// each press-to-release is bracketed by `beginEditing` and `endEditing`.
//
// The strip is rendered only on resize, `setGradient` and during a drag;
// hovering only repaints.
//
// Threading: GUI thread only.

#include "kernel/graphic/graphic.h"
#include "kernel/paint/gradient.h"
#include "kernel/paint/material.h"
#include "kernel/raster/color.h"
#include "kernel/render/graphic_renderer.h"

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QVector>
#include <QWidget>

class QPainter;

namespace krel {

// One stop's handle: a pentagon whose tip sits at the handle's position.
class GradientHandle
{
public:
    GradientHandle();
    GradientHandle(const Gradient::StopData& stop, unsigned int index);

    // Places the handle under its stop on a bar image `width` pixels wide.
    void reposition(int width);
    // The point is relative to the handle's position; the result is also
    // stored as the hovered flag.
    bool hitTest(const QPoint& point);
    void paint(QPainter* painter);

    QPainterPath outline;
    Color color;
    double position = 0.0;
    double midpoint = 0.5;
    QPoint pos;
    unsigned int index = 0;
    bool hovered = false;
    bool selected = false;
    // False while the handle is dragged off the bar: its stop is left out.
    bool kept = true;
};

// The knob of the segment that ends at the stop of the same index.
class GradientMidPoint
{
public:
    GradientMidPoint();

    bool hitTest(const QPoint& point);
    void paint(QPainter* painter);

    QPainterPath outline;
    QPoint pos;
    double value = 0.5;
    unsigned int index = 0;
    bool hovered = false;
    bool visible = true;
};

class GradientBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Margin = 5;
    static constexpr int BarHeight = 40;
    // The widest strip the bar renders.
    static constexpr int MaxColumns = 16384;

    explicit GradientBar(const Gradient& gradient, QWidget* parent = nullptr);
    ~GradientBar() override;

    Gradient gradient() const { return m_gradient; }
    const QImage& image() const { return m_image; }
    const QVector<GradientHandle>& handles() const { return m_handles; }
    const QVector<GradientMidPoint>& midPoints() const { return m_midPoints; }
    // The selected handle's position in `handles()`, or -1.
    int selectedHandle() const { return m_selected; }
    // How often the strip has been rendered.
    int renderCount() const { return m_renderCount; }

    void updateHandles();
    void updateMidPointHandles();
    void rebuildGradientFromHandles();
    void redrawGradient();

public slots:
    void setGradient(const krel::Gradient& gradient);

signals:
    void gradientChanged(const krel::Gradient& gradient);
    void stopSelected(unsigned int stopIndex);
    void stopDeselected();
    void beginEditing();
    void endEditing();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int imageWidth() const;
    QPoint barPoint(const QPointF& widgetPoint) const;
    void selectHandle(int handle);
    void resyncAfterDrag();

    Gradient m_gradient;
    QBrush m_checker;
    QImage m_image;
    GraphicRenderer m_renderer;
    Graphic m_graphic;
    Material m_material;
    QVector<GradientHandle> m_handles;
    QVector<GradientMidPoint> m_midPoints;
    int m_selected = -1;
    int m_draggedKnob = -1;
    // The stop index last reported for the selected handle, so that a drag
    // past a neighbour reports the stop's new place once.
    int m_reportedIndex = -1;
    bool m_handleDragged = false;
    int m_renderCount = 0;
};

} // namespace krel
