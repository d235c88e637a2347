/*
 * Draws a tiled groove texture and shifts it as the mouse is dragged. A press emits beginEditing
 * and creates a MouseTracker; its position signals run mouseMoved, which moves the stored offsets
 * and passes the delta on, and its end signal runs endTracking, which emits endEditing. The paint
 * code reads only the texture brush and the two offsets, so whatever changes them needs a repaint
 * afterwards. With NoInteraction a press starts no drag.
 */
#include "studio/widgets/spinner_widget.h"

#include "studio/widgets/mouse_tracker.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace krel {

namespace {

Qt::CursorShape dragHandleCursor(int direction)
{
    switch (direction) {
    case SpinnerWidget::AllDirections: return Qt::SizeAllCursor;
    case SpinnerWidget::Vertical: return Qt::SizeVerCursor;
    default: return Qt::SizeHorCursor;
    }
}

// Control speeds a movement up, Alt slows it down.
QPointF dragHandleScaled(QPointF delta, Qt::KeyboardModifiers modifiers)
{
    // Control is tested first, so it wins when both keys are held.
    if (modifiers & Qt::ControlModifier)
        return delta * 4.0;
    if (modifiers & Qt::AltModifier)
        return delta * 0.25;
    return delta;
}

// Halves go away from zero.
int dragHandleRound(double value)
{
    // A delta of 2 with Alt gives 0.5 and moves the texture by 1; -2 gives -1, so both directions
    // run alike.
    return static_cast<int>(std::round(value));
}

} // namespace

struct SpinnerWidget::Impl {
    QBrush texture;
    InteractionDirection direction = Horizontal;
    int offsetX = 0;
    int offsetY = 0;
};

SpinnerWidget::SpinnerWidget(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    buildTexture();
}

SpinnerWidget::~SpinnerWidget() = default;

void SpinnerWidget::setDirection(InteractionDirection direction)
{
    d->direction = direction;
    // The offsets are kept, so the new texture starts where the old one had scrolled to.
    buildTexture();
}

SpinnerWidget::InteractionDirection SpinnerWidget::direction() const
{
    return d->direction;
}

QPoint SpinnerWidget::textureOffset() const
{
    return QPoint(d->offsetX, d->offsetY);
}

void SpinnerWidget::buildTexture()
{
    QPixmap tile(10, 10);
    tile.fill(QColor(75, 75, 75));
    QPainter painter(&tile);
    const QColor light(90, 90, 90);
    switch (d->direction) {
    // Eight light columns and two dark ones: repeated, the dark pairs form upright grooves 10
    // pixels apart. Vertical does the same with rows.
    case Horizontal: painter.fillRect(QRect(0, 0, 8, 10), light); break;
    case Vertical: painter.fillRect(QRect(0, 0, 10, 8), light); break;
    default:
        for (const QRect& square : {QRect(0, 0, 4, 4), QRect(6, 0, 4, 4), QRect(0, 6, 4, 4), QRect(6, 6, 4, 4)})
            painter.fillRect(square, light);
        break;
    }
    // Painting has to be finished before the brush takes the tile.
    painter.end();
    d->texture = QBrush(tile);
}

void SpinnerWidget::mousePressEvent(QMouseEvent* event)
{
    // This tests the buttons held, not the one just pressed, so a left press while the middle
    // button is down also goes to the base class.
    if (event->buttons() & Qt::MiddleButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (d->direction == NoInteraction)
        return;
    // Sent before the tracker exists, so that it precedes the first valueChanged of the drag.
    emit beginEditing();
    auto* tracker = new MouseTracker(false, true);
    connect(tracker, &MouseTracker::positionChanged, this, &SpinnerWidget::mouseMoved);
    connect(tracker, &MouseTracker::trackingEnded, this, &SpinnerWidget::endTracking);
    if (tracker->supportsInfinite())
        setCursor(Qt::BlankCursor);
}

void SpinnerWidget::enterEvent(QEvent* event)
{
    Q_UNUSED(event)
    if (d->direction != NoInteraction) {
        setCursor(dragHandleCursor(d->direction));
        update();
    }
}

void SpinnerWidget::leaveEvent(QEvent* event)
{
    Q_UNUSED(event)
    update();
}

void SpinnerWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    QBrush brush = d->texture;
    // The tile repeats every 10 pixels, so the offsets may grow without wrapping: 12 looks the
    // same as 2.
    brush.setTransform(QTransform::fromTranslate(d->offsetX, d->offsetY));
    painter.fillRect(event->rect(), brush);
}

void SpinnerWidget::mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers)
{
    if (d->direction == NoInteraction)
        return;
    const QPointF scaled = dragHandleScaled(delta, modifiers);
    d->offsetX += dragHandleRound(scaled.x());
    d->offsetY += dragHandleRound(scaled.y());
    // The modifiers change how fast the texture runs, not what is reported.
    emit valueChanged(delta);
    update();
}

void SpinnerWidget::endTracking()
{
    if (d->direction == NoInteraction)
        return;
    // Brings back a visible cursor after the blank one; the direction's own cursor returns at the
    // next enter event.
    setCursor(Qt::ArrowCursor);
    clearFocus();
    update();
    emit endEditing();
}

} // namespace krel
