/*
 * Turns a drag on an icon into a stream of offsets. A press emits beginEditing and starts a
 * MouseTracker, whose movements pass through mouseMoved to valueChanged and whose end passes
 * through endTracking to endEditing. With NoInteraction a press starts nothing and the label is
 * just an icon.
 */
#include "studio/widgets/icon_label.h"

#include "studio/widgets/mouse_tracker.h"

#include <QMouseEvent>
#include <QPainter>

namespace krel {

namespace {

Qt::CursorShape iconLabelCursor(int direction)
{
    switch (direction) {
    case IconLabel::AllDirections: return Qt::SizeAllCursor;
    case IconLabel::Vertical: return Qt::SizeVerCursor;
    default: return Qt::SizeHorCursor;
    }
}

} // namespace

IconLabel::IconLabel(const QIcon& icon, const QString& toolTip, const QSize& size, QWidget* parent)
    : QWidget(parent), m_size(size), m_icon(icon)
{
    setMinimumSize(size);
    setToolTip(toolTip);
}

IconLabel::~IconLabel() = default;

void IconLabel::setDirection(InteractionDirection direction)
{
    m_direction = direction;
}

IconLabel::InteractionDirection IconLabel::direction() const
{
    return m_direction;
}

void IconLabel::mousePressEvent(QMouseEvent* event)
{
    // QWidget's handler ignores the event, so a middle press travels on to the parent; other
    // presses stop here, even with NoInteraction.
    if (event->buttons() & Qt::MiddleButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (m_direction == NoInteraction)
        return;
    emit beginEditing();
    // The pointer stays hidden over the label for the rest of the drag.
    setCursor(Qt::BlankCursor);
    auto* tracker = new MouseTracker(false, true);
    tracker->scaleWithViewport(false);
    connect(tracker, &MouseTracker::positionChanged, this, &IconLabel::mouseMoved);
    connect(tracker, &MouseTracker::trackingEnded, this, &IconLabel::endTracking);
}

void IconLabel::enterEvent(QEvent* event)
{
    Q_UNUSED(event)
    if (m_direction != NoInteraction) {
        setCursor(iconLabelCursor(m_direction));
        update();
    }
}

void IconLabel::leaveEvent(QEvent* event)
{
    Q_UNUSED(event)
    update();
}

void IconLabel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_icon.pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off));
}

void IconLabel::mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers)
{
    if (m_direction == NoInteraction)
        return;
    // Both axes are reported whatever the direction. Ctrl wins when Alt is held too: (2, 0) is
    // sent as (8, 0) with Ctrl and as (0.5, 0) with Alt alone. A zero movement is not sent.
    QPointF scaled = delta;
    if (modifiers & Qt::ControlModifier)
        scaled *= 4.0;
    else if (modifiers & Qt::AltModifier)
        scaled *= 0.25;
    if (!scaled.isNull())
        emit valueChanged(scaled);
}

void IconLabel::endTracking()
{
    if (m_direction == NoInteraction)
        return;
    // Ends the blank cursor set by the press; the next enterEvent brings back the direction's own
    // shape.
    setCursor(Qt::ArrowCursor);
    clearFocus();
    update();
    emit endEditing();
}

} // namespace krel
