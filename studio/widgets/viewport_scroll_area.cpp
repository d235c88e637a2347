/*
 * Keeps two scroll bars in step with the pan offset of a viewport content and turns mouse, wheel
 * and pinch input into calls on it. The content holds the scale and offset; its signals come back
 * to offsetWasSet and scaleWasSet, which refresh the bars. A bar moved by the user takes the other
 * way, through scrollContentsBy to the content's setOffset. Wheel and pinch zoom go through
 * zoomAbout, which corrects the offset after the scale, while setZoom and the bars' own scaling
 * change the scale alone.
 */
#include "studio/widgets/viewport_scroll_area.h"
#include "studio/core/core.h"

#include "studio/widgets/advanced_scroll_bar.h"
#include "studio/widgets/viewport_content.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QPinchGesture>
#include <QTransform>
#include <QWheelEvent>

#include <cmath>

namespace krel {

// `content` must not be null; the constructor already reads its bounds.
ViewportScrollArea::ViewportScrollArea(ViewportContent* content, QWidget* parent)
    : QAbstractScrollArea(parent), m_content(content)
{
    m_horizontal = new AdvancedScrollBar(Qt::Horizontal);
    m_vertical = new AdvancedScrollBar(Qt::Vertical);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grabGesture(Qt::PinchGesture);
    setProperty("styleClass", QStringLiteral("viewport"));
    m_horizontal->setAllowScaling(true);
    m_vertical->setAllowScaling(true);
    // The scroll area takes ownership of the bars here, so they are created without a parent.
    setVerticalScrollBar(m_vertical);
    setHorizontalScrollBar(m_horizontal);
    m_content->setParent(viewport());
    m_content->show();
    updateScrollbars();
    viewport()->setMouseTracking(true);
    connect(m_content, &ViewportContent::offsetWasSet, this, &ViewportScrollArea::offsetWasSet);
    connect(m_content, &ViewportContent::scaleWasSet, this, &ViewportScrollArea::scaleWasSet);
    connect(m_horizontal, &AdvancedScrollBar::scaleScrollbar, this, &ViewportScrollArea::scrollbarScaled);
    connect(m_vertical, &AdvancedScrollBar::scaleScrollbar, this, &ViewportScrollArea::scrollbarScaled);
}

ViewportScrollArea::~ViewportScrollArea() = default;

ViewportContent* ViewportScrollArea::content() const
{
    return m_content;
}

void ViewportScrollArea::updateScrollbars()
{
    const bounds_d image = m_content->bounds();
    if (!image.isValid()) {
        m_horizontal->setRange(0, 0);
        m_vertical->setRange(0, 0);
        return;
    }
    const int iw = int(image.x2 - image.x1);
    const int ih = int(image.y2 - image.y1);
    const double s = m_content->scale();
    // Only the size of this rectangle matters below: divided by the scale, it tells how many image
    // pixels the area can show.
    const QRect area(-(width() / 2), -(height() / 2), width(), height());
    const QRectF visible = QTransform::fromScale(s, s).inverted().mapRect(QRectF(area));
    // An axis on which the whole image fits gets an empty range, which scrollContentsBy takes as a
    // sign to leave that axis alone.
    if (visible.height() > ih) {
        m_vertical->setRange(0, 0);
    } else {
        // The range is symmetric because offset zero means centred. With height 410, scale 2 and
        // an image 400 high, u = (200 + 400) / 2 = 300.
        const int u = int(((height() - 10) / s + ih) * 0.5);
        m_vertical->setRange(-u, u);
        m_vertical->setPageStep(int(visible.height()));
    }
    if (visible.width() > iw) {
        m_horizontal->setRange(0, 0);
    } else {
        const int u = int(((width() - 10) / s + iw) * 0.5);
        m_horizontal->setRange(-u, u);
        m_horizontal->setPageStep(int(visible.width()));
    }
}

void ViewportScrollArea::centerViewport()
{
    m_horizontal->setValue(0);
    m_vertical->setValue(0);
}

void ViewportScrollArea::setZoom(double zoom)
{
    m_content->setScale(zoom);
}

void ViewportScrollArea::contentChanged()
{
    m_horizontal->setValue(0);
    m_vertical->setValue(0);
    m_content->setScale(1.0);
    // Needed even after setScale, which emits nothing when the scale was already 1.
    updateScrollbars();
}

void ViewportScrollArea::offsetWasSet(const point_d& offset)
{
    // Without the block, setValue would call scrollContentsBy and write the bars' whole numbers
    // back over the content's fractional offset: 3.7 would return as 3.
    const bool h = m_horizontal->blockSignals(true);
    const bool v = m_vertical->blockSignals(true);
    m_horizontal->setValue(int(-offset.x));
    m_vertical->setValue(int(-offset.y));
    updateScrollbars();
    m_horizontal->blockSignals(h);
    m_vertical->blockSignals(v);
}

void ViewportScrollArea::scaleWasSet(double scale)
{
    Q_UNUSED(scale)
    updateScrollbars();
}

void ViewportScrollArea::scrollbarScaled(int delta)
{
    // The step is added to the scale itself, not to its root: a delta of 10 adds 0.25. The content
    // clamps the result.
    m_content->setScale(m_content->scale() + delta / 40.0);
}

void ViewportScrollArea::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx)
    Q_UNUSED(dy)
    point_d offset = m_content->offset();
    // The bars' absolute values are used, not the deltas. A bar with an empty range always stands
    // at zero, so reading it would throw away the offset the content has on that axis.
    if (m_horizontal->minimum() != m_horizontal->maximum())
        offset.x = -m_horizontal->value();
    if (m_vertical->minimum() != m_vertical->maximum())
        offset.y = -m_vertical->value();
    m_content->setOffset(offset);
}

bool ViewportScrollArea::spaceIsDown()
{
    return core::keyIsDown(Qt::Key_Space);
}

void ViewportScrollArea::mousePressEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::MiddleButton) || spaceIsDown()) {
        m_dragging = true;
        m_pressPosition = event->pos();
        m_pressOffset = m_content->offset();
        m_content->setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void ViewportScrollArea::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && ((event->buttons() & Qt::MiddleButton) || spaceIsDown())) {
        const QPoint moved = event->pos() - m_pressPosition;
        const double s = m_content->scale();
        // Measured from the press and not from the previous move, so clamping and rounding do not
        // add up. At scale 2, a drag of 40 pixels shifts the offset by 20.
        m_content->setOffset(point_d(m_pressOffset.x + moved.x() / s, m_pressOffset.y + moved.y() / s));
        m_content->setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ViewportScrollArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging) {
        m_dragging = false;
        if (!spaceIsDown())
            m_content->setCursor(Qt::ArrowCursor);
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

// The caller works out both points before the call, since setScale changes the transform. Changing
// the scale can also narrow the bars' ranges and so pan the content; the last setOffset overrides
// that.
void ViewportScrollArea::zoomAbout(double linear, const point_d& anchor, const point_d& screen)
{
    m_content->setScale(linear * linear);
    m_content->setOffset(point_d(0, 0));
    // With view centre 200, image centre 100 and scale 4, screen point 250 maps back to 112.5. For
    // anchor 150 the offset becomes -37.5, which puts the anchor at 200 + 4 * (150 - 37.5 - 100) =
    // 250.
    const point_d back = m_content->transform().inverted().map(screen);
    m_content->setOffset(point_d(back.x - anchor.x, back.y - anchor.y));
}

void ViewportScrollArea::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::AltModifier) {
        // Some platforms turn an Alt wheel step into a horizontal one.
        const int step = delta.y() != 0 ? delta.y() : delta.x();
        const point_d screen(event->position().x(), event->position().y());
        const point_d anchor = m_content->transform().inverted().map(screen);
        // The step changes the root of the scale: 120 at scale 1 gives 1.12, and so a scale of
        // 1.2544.
        zoomAbout(m_content->linearScale() + step * 0.001, anchor, m_content->transform().map(anchor));
    } else {
        const point_d offset = m_content->offset();
        m_content->setOffset(point_d(offset.x + delta.x(), offset.y + delta.y()));
    }
    event->accept();
}

void ViewportScrollArea::pinchUpdated(Qt::GestureState state, double totalScaleFactor, const QPointF& centre)
{
    // The total factor counts from the start of the gesture, so it multiplies the zoom stored
    // then. Using the current zoom would compound it at each step.
    if (state == Qt::GestureStarted)
        m_pinchStartZoom = m_content->linearScale();
    const point_d anchor = m_content->transform().inverted().map(point_d(centre.x(), centre.y()));
    const point_d screen = m_content->transform().map(anchor);
    zoomAbout(totalScaleFactor * m_pinchStartZoom, anchor, screen);
}

bool ViewportScrollArea::event(QEvent* event)
{
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            // The recogniser gives the centre in screen coordinates.
            const QPointF centre = viewport()->mapFromGlobal(pinch->centerPoint().toPoint());
            pinchUpdated(pinch->state(), pinch->totalScaleFactor(), centre);
            gestures->accept(pinch);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ViewportScrollArea::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Resizing the content first lets its pending first fit set the scale that the ranges depend
    // on.
    m_content->resize(viewport()->size());
    updateScrollbars();
}

} // namespace krel
