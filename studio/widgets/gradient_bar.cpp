/*
 * Draws a gradient as a strip and turns mouse work on its handles and knobs into changes of the
 * stops. `updateHandles` lays handles and knobs out from `m_gradient`; during a drag
 * `rebuildGradientFromHandles` goes the other way and writes the stops from the handles. While a
 * drag runs, handles keep their places in the list even when the stops change order, so a handle's
 * `index` can differ from its place until the release brings them into line. Handle and knob
 * positions are in image coordinates, which start `Margin` pixels right of the widget's edge.
 */
#include "studio/widgets/gradient_bar.h"

#include "kernel/graphic/graphic_builder.h"
#include "kernel/raster/raster.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace krel {

namespace {

// The tip is the origin and the body reaches 5 to each side and 15 down, so with `pos` on the
// strip's lower edge at y 40 the handle covers y 40 to 55. `Margin` is 5 as well, which leaves
// room for half a handle at either end.
QPainterPath handleOutline()
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(5, 5);
    path.lineTo(5, 15);
    path.lineTo(-5, 15);
    path.lineTo(-5, 5);
    path.closeSubpath();
    return path;
}

// Two black 3 by 3 squares on opposite corners of a white 6 by 6 tile make a checkerboard when the
// brush repeats the tile.
QBrush barCheckerBrush()
{
    QPixmap tile(6, 6);
    tile.fill(Qt::white);
    QPainter painter(&tile);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRect(0, 0, 3, 3);
    painter.drawRect(3, 3, 3, 3);
    return QBrush(tile);
}

} // namespace

// ---- GradientHandle -----------------------------------------------------------------

GradientHandle::GradientHandle() : outline(handleOutline()) {}

GradientHandle::GradientHandle(const Gradient::StopData& stop, unsigned int stopIndex)
    : outline(handleOutline()), color(stop.color), position(stop.position), midpoint(stop.midpoint), index(stopIndex)
{
}

// Stop positions run from 0 to 1: on an image 490 pixels wide a stop at 0.5 gets x 245. Fractions
// of a pixel are cut off, not rounded.
void GradientHandle::reposition(int width)
{
    pos = QPoint(int(width * position), GradientBar::BarHeight);
}

bool GradientHandle::hitTest(const QPoint& point)
{
    hovered = outline.contains(QPointF(point));
    return hovered;
}

void GradientHandle::paint(QPainter* painter)
{
    painter->setBrush(QColor(color));
    // Selected wins over hovered, so a selected handle under the mouse stays red.
    painter->setPen(selected ? QColor(Qt::red) : (hovered ? QColor(Qt::cyan) : QColor(Qt::white)));
    painter->drawPath(outline);
}

// ---- GradientMidPoint ---------------------------------------------------------------

GradientMidPoint::GradientMidPoint()
{
    // Relative to `pos` the circle covers y 2 to 8, just below the strip, where it can overlap a
    // handle.
    outline.addEllipse(QRectF(-3, 2, 6, 6));
}

bool GradientMidPoint::hitTest(const QPoint& point)
{
    hovered = outline.contains(QPointF(point));
    return hovered;
}

void GradientMidPoint::paint(QPainter* painter)
{
    painter->setPen(hovered ? QColor(Qt::cyan) : QColor(Qt::black));
    painter->drawPath(outline);
}

// ---- GradientBar --------------------------------------------------------------------

GradientBar::GradientBar(const Gradient& gradient, QWidget* parent)
    : QWidget(parent), m_gradient(gradient), m_checker(barCheckerBrush())
{
    // Without tracking, Qt sends move events only while a button is down, and hovering would
    // highlight nothing.
    setMouseTracking(true);
    setMinimumSize(100, 60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_material.setFill(GradientFill);
    m_material.setStrokeFill(NoFill);
    {
        // This rectangle serves until the first `resizeEvent`, which clears the graphic and draws
        // one as wide as the real strip.
        GraphicBuilder builder(&m_graphic);
        builder.drawRect(0.0, 0.0, 100.0, double(BarHeight));
        builder.endGraphic();
    }
    updateHandles();
}

GradientBar::~GradientBar() = default;

// Before the first rendering there is no image, so the width comes from the widget: 100 pixels
// give 90. Afterwards the image's own width counts, which keeps the handles aligned with what is
// drawn.
int GradientBar::imageWidth() const
{
    return m_image.isNull() ? std::max(0, width() - 2 * Margin) : m_image.width();
}

QPoint GradientBar::barPoint(const QPointF& widgetPoint) const
{
    // Only x is shifted, since the image is drawn at y 0: widget x 104.6 rounds to 105 and becomes
    // 100.
    return QPoint(int(std::lround(widgetPoint.x())) - Margin, int(std::lround(widgetPoint.y())));
}

void GradientBar::setGradient(const Gradient& gradient)
{
    m_gradient = gradient;
    updateHandles();
    redrawGradient();
    update();
}

// Makes handle i and knob i stand for stop i again. The hovered and selected flags of the handles
// that remain are left alone, so a change of colour keeps the selection; if the selected place no
// longer exists, the selection is dropped.
void GradientBar::updateHandles()
{
    const int count = int(m_gradient.stops.size());
    m_handles.resize(count);
    m_midPoints.resize(count);
    const int w = imageWidth();
    for (int i = 0; i < count; ++i) {
        const Gradient::StopData& stop = m_gradient.stops[size_t(i)];
        GradientHandle& handle = m_handles[i];
        handle.color = stop.color;
        handle.position = stop.position;
        handle.midpoint = stop.midpoint;
        handle.reposition(w);
        handle.index = unsigned(i);
        handle.kept = true;
        GradientMidPoint& knob = m_midPoints[i];
        knob.index = unsigned(i);
        knob.value = stop.midpoint;
        knob.visible = true;
    }
    // No segment ends at the first stop, so a gradient of three stops shows two knobs.
    if (count > 0)
        m_midPoints[0].visible = false;
    if (m_selected >= count)
        m_selected = -1;
    updateMidPointHandles();
}

void GradientBar::updateMidPointHandles()
{
    const int count = std::min(int(m_gradient.stops.size()), std::min(m_midPoints.size(), m_handles.size()));
    for (int i = 0; i < count; ++i) {
        const int x = m_handles[i].pos.x();
        const int previous = i > 0 ? m_handles[i - 1].pos.x() : 0;
        GradientMidPoint& knob = m_midPoints[i];
        // With neighbouring handles at x 100 and 300 and a value of 0.25, the knob lands at x 150.
        knob.pos = QPoint(int((x - previous) * knob.value + previous), BarHeight);
    }
}

void GradientBar::rebuildGradientFromHandles()
{
    m_gradient.stops.clear();
    // `addColor` inserts after every stop at or below the position, so the
    // kept handles end up in the order of a stable sort by position; a
    // handle's index is its place in that order, not the index the call
    // returned when later insertions moved it along.
    QVector<int> order;
    for (int i = 0; i < m_handles.size(); ++i) {
        const GradientHandle& handle = m_handles[i];
        if (!handle.kept)
            continue;
        m_gradient.addColor(handle.color, handle.position, handle.midpoint);
        order.append(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return m_handles[a].position < m_handles[b].position; });
    for (int rank = 0; rank < order.size(); ++rank)
        m_handles[order[rank]].index = unsigned(rank);
}

void GradientBar::redrawGradient()
{
    // A widget no wider than its two margins still gets an image one pixel wide.
    const int w = std::max(1, width() - 2 * Margin);
    if (m_image.size() != QSize(w, BarHeight))
        m_image = QImage(w, BarHeight, QImage::Format_ARGB32);
    {
        // The checkerboard is painted anew each time because the gradient is rendered over it, and
        // it would otherwise mix with the previous colours wherever stops are translucent. The
        // scope ends the painter before the renderer writes to the image's memory.
        QPainter painter(&m_image);
        painter.fillRect(m_image.rect(), m_checker);
    }
    // The bar shows the colours left to right whatever the gradient's
    // layout: clamped, linear, unrotated.
    Gradient strip = m_gradient;
    strip.overshoot = Gradient::Clamp;
    strip.type = Gradient::Linear;
    strip.rotation = 0.0;
    m_material.setFillGradient(strip);
    m_graphic.setMaterial(m_material);
    row_accessor<unsigned char> rows(m_image.bits(), unsigned(std::min(m_image.width(), MaxColumns)),
                                     unsigned(std::min(m_image.height(), BarHeight)), m_image.bytesPerLine());
    m_renderer.render(rows, &m_graphic, trans_affine(), bounds_d());
    ++m_renderCount;
}

void GradientBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(Margin, 0, m_image);
    painter.translate(Margin, 0);
    for (GradientHandle& handle : m_handles) {
        if (!handle.kept)
            continue;
        painter.save();
        // Outlines are built around the origin, so the painter moves to each handle; the restore
        // also undoes the pen and brush that `paint` sets.
        painter.translate(handle.pos);
        handle.paint(&painter);
        painter.restore();
    }
    if (m_gradient.interpolation == Gradient::BezierInterpolation) {
        painter.setBrush(Qt::white);
        for (GradientMidPoint& knob : m_midPoints) {
            if (!knob.visible)
                continue;
            painter.save();
            painter.translate(knob.pos);
            knob.paint(&painter);
            painter.restore();
        }
    }
}

void GradientBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = std::max(1, width() - 2 * Margin);
    m_graphic.clear();
    {
        GraphicBuilder builder(&m_graphic);
        builder.drawRect(0.0, 0.0, double(w), double(BarHeight));
        builder.endGraphic();
    }
    // The gradient's unit axis spans the strip.
    m_graphic.setFillTransform(trans_affine::scaling(double(w), double(w)));
    // Rendering comes first: it gives `m_image` its new width, from which `updateHandles` then
    // places the handles.
    redrawGradient();
    updateHandles();
}

// `handle` must be -1 or a valid place in `m_handles`, as only the old selection is range-checked.
// No signal is sent here; that is left to the caller.
void GradientBar::selectHandle(int handle)
{
    if (m_selected >= 0 && m_selected < m_handles.size())
        m_handles[m_selected].selected = false;
    m_selected = handle;
    if (handle >= 0) {
        m_handles[handle].selected = true;
        m_reportedIndex = int(m_handles[handle].index);
    } else {
        m_reportedIndex = -1;
    }
}

void GradientBar::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::MiddleButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    emit beginEditing();
    m_draggedKnob = -1;
    m_handleDragged = false;
    const QPoint p = barPoint(event->localPos());

    // Knobs are tried before handles, so where the two overlap the press goes to the knob.
    for (int i = 0; i < m_midPoints.size(); ++i) {
        GradientMidPoint& knob = m_midPoints[i];
        if (!knob.visible)
            continue;
        // The hit test stands first in the condition so that every visible knob refreshes its
        // hovered flag, even after one has been found.
        if (knob.hitTest(p - knob.pos) && m_draggedKnob < 0)
            m_draggedKnob = i;
    }
    if (m_draggedKnob >= 0)
        return;

    for (int i = 0; i < m_handles.size(); ++i) {
        if (!m_handles[i].hitTest(p - m_handles[i].pos))
            continue;
        // Pressing the handle that is already selected reports nothing new, but a drag can still
        // start from it.
        if (i != m_selected) {
            selectHandle(i);
            updateMidPointHandles();
            emit stopSelected(m_handles[i].index);
        }
        update();
        return;
    }

    if (m_selected >= 0) {
        selectHandle(-1);
        emit stopDeselected();
    }
    const int w = imageWidth();
    if (p.x() >= 0 && p.x() < w && p.y() >= 0 && p.y() < BarHeight && w > 0) {
        // A click at x 245 of 490 puts the new stop at 0.5, with the colour the gradient already
        // has there. The gradient is announced before the index, because the editor looks the
        // index up in its own copy of the stops.
        const double u = double(p.x()) / double(w);
        const Color color = m_gradient.colorAtPosition(u);
        const unsigned index = m_gradient.addColor(color, u, 0.5);
        updateHandles();
        emit gradientChanged(m_gradient);
        emit stopSelected(index);
    }
    update();
}

void GradientBar::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::MiddleButton) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint p = barPoint(event->localPos());
    const int w = imageWidth();
    const bool left = event->buttons() & Qt::LeftButton;

    if (m_draggedKnob >= 0 && left) {
        const int i = int(m_midPoints[m_draggedKnob].index);
        const double from = i > 0 && i - 1 < m_handles.size() ? m_handles[i - 1].pos.x() : 0.0;
        const double to = i < m_handles.size() ? m_handles[i].pos.x() : 1.0;
        // With the segment running from x 100 to 200, a mouse at x 130 gives 0.3. Two stops at the
        // same x would divide by zero, so they give 0.5. The limits that follow keep the knob off
        // both ends of its segment.
        double value = to != from ? (p.x() - from) / (to - from) : 0.5;
        value = std::clamp(value, 0.05, 0.95);
        if (i < m_handles.size()) {
            m_handles[i].midpoint = value;
            m_midPoints[m_draggedKnob].value = value;
        }
        rebuildGradientFromHandles();
        updateMidPointHandles();
        emit gradientChanged(m_gradient);
        redrawGradient();
        update();
        return;
    }

    if (m_selected >= 0 && left) {
        GradientHandle& handle = m_handles[m_selected];
        const double position = w > 0 ? std::clamp(double(p.x()) / double(w), 0.0, 1.0) : 0.0;
        handle.position = position;
        handle.pos = QPoint(int(position * w), BarHeight);
        // With y below 1 or above 64 the stop is left out, so y 70 drops it and moving back to y
        // 50 restores it. With exactly two handles it is kept wherever the mouse goes.
        handle.kept = (p.y() >= 1 && p.y() <= 64) || m_handles.size() == 2;
        m_handleDragged = true;
        rebuildGradientFromHandles();
        updateMidPointHandles();
        emit gradientChanged(m_gradient);
        // The stop may have passed a neighbour: whoever edits the selected
        // stop's colour must follow it to its new place.
        if (handle.kept && int(handle.index) != m_reportedIndex) {
            // Dragging the first of the stops 0, 0.5 and 1 to 0.7 changes its index from 0 to 1;
            // remembering the 1 keeps further moves from reporting it again.
            m_reportedIndex = int(handle.index);
            emit stopSelected(handle.index);
        }
        redrawGradient();
        update();
        return;
    }

    for (GradientHandle& handle : m_handles)
        handle.hitTest(p - handle.pos);
    for (GradientMidPoint& knob : m_midPoints)
        knob.hitTest(p - knob.pos);
    update();
}

void GradientBar::resyncAfterDrag()
{
    // During the drag the handles kept their order while the stops were
    // re-sorted; from here on handle i is stop i again, so that each knob
    // sits between the stops of its segment.
    const int selectedStop = m_selected >= 0 ? int(m_handles[m_selected].index) : -1;
    // The flags belong to places in the list, and `updateHandles` is about to give those places to
    // other stops, so all are cleared before the dragged stop's new place is marked.
    for (GradientHandle& handle : m_handles)
        handle.selected = false;
    m_selected = -1;
    updateHandles();
    if (selectedStop >= 0 && selectedStop < m_handles.size()) {
        m_selected = selectedStop;
        m_handles[selectedStop].selected = true;
    }
}

void GradientBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::MiddleButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_selected >= 0 && !m_handles[m_selected].kept) {
        // The stop already left the gradient during the drag, so only its handle has to go;
        // `updateHandles` then matches the others to the remaining stops.
        m_handles.remove(m_selected);
        m_selected = -1;
        m_reportedIndex = -1;
        for (GradientHandle& handle : m_handles)
            handle.selected = false;
        updateHandles();
        emit stopDeselected();
    } else if (m_handleDragged) {
        resyncAfterDrag();
    }
    m_handleDragged = false;
    m_draggedKnob = -1;
    update();
    emit endEditing();
}

} // namespace krel
