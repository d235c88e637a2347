/*
 * The handle, knob and grab rectangles are computed in one place from the slider's value, range
 * and page step, then cached for painting and hit testing. A mouse press picks a drag mode that
 * lasts until release. Handle drags and presses on the empty track go on to QScrollBar, which does
 * the scrolling. Knob drags bypass it, so the value stays put and only pixel steps are emitted.
 * Hover and pressed states affect colours alone.
 */
#include "studio/widgets/advanced_scroll_bar.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace krel {

struct AdvancedScrollBar::Impl
{
    enum MouseState : int { Normal = 0, Hover = 1, Pressed = 2 };
    enum DragMode : int { NoDrag = 0, HandleDrag = 1, StartKnobDrag = 2, EndKnobDrag = 3 };

    explicit Impl(AdvancedScrollBar* o) : owner(o) {}

    AdvancedScrollBar* owner;
    QRect handle;
    QRect startKnob;
    QRect endKnob;
    // The grab areas are 14 pixels long against 8 for the painted knobs, which makes the knobs
    // easier to hit.
    QRect startKnobHit;
    QRect endKnobHit;
    // Meaningful only during a knob drag: the press sets it and each move advances it.
    QPoint lastPosition{0, 0};
    MouseState handleState = Normal;
    MouseState startKnobState = Normal;
    MouseState endKnobState = Normal;
    bool allowScaling = false;
    int dragMode = NoDrag;

    static QColor accent()
    {
        // Without settings the pressed colour falls back to a fixed blue.
        if (Settings* settings = core::settings())
            return settings->accentColor();
        return QColor(0, 122, 255);
    }
    static QColor handleColor(MouseState s)
    {
        return s == Pressed ? accent() : s == Hover ? QColor(140, 140, 140) : QColor(120, 120, 120);
    }
    static QColor knobColor(MouseState s)
    {
        return s == Pressed ? accent() : s == Hover ? QColor(255, 255, 255) : QColor(200, 200, 200);
    }

    // Each state repaints only its own element, and only on a change.
    void setState(MouseState& state, MouseState value, const QRect& area)
    {
        if (state == value)
            return;
        state = value;
        owner->update(area);
    }
    void setHandleState(MouseState s) { setState(handleState, s, handle); }
    void setStartKnobState(MouseState s) { setState(startKnobState, s, startKnob); }
    void setEndKnobState(MouseState s) { setState(endKnobState, s, endKnob); }

    void updateGeometry()
    {
        int range = owner->maximum() - owner->minimum();
        // An empty range would divide by zero below. Treated as 1, with a page step of 10, it
        // gives a handle of 10/11 of the free length.
        if (range <= 0)
            range = 1;
        const double fraction = double(owner->value() - owner->minimum()) / range;
        const QRect r = owner->rect();
        const bool horizontal = owner->orientation() == Qt::Horizontal;
        // Leaves 15 pixels at each end of the track: a 230 pixel bar has 229 - 29 = 200 free.
        const int free = horizontal ? r.right() - r.left() - 29 : r.bottom() - r.top() - 29;
        const int page = owner->pageStep();
        // Page plus range is the full extent of the content, so the handle takes the visible share
        // of the track. With 200 free, a range of 100 and a page step of 100, the length is 100;
        // at the middle value the offset is 0.5 * (200 - 100) = 50.
        const int length = int(double(page) / double(page + range) * free);
        const int offset = int(fraction * (free - length));
        // Takes each corner as the position along the bar, then the one across it, and swaps them
        // for a vertical bar, so the numbers below serve both orientations.
        auto rect = [horizontal](int a1, int b1, int a2, int b2) {
            return horizontal ? QRect(QPoint(a1, b1), QPoint(a2, b2)) : QRect(QPoint(b1, a1), QPoint(b2, a2));
        };
        const int across = (horizontal ? owner->height() : owner->width()) - 1;
        // In the example above the handle covers 65 to 164, both included. At the maximum value it
        // covers 115 to 214, which leaves 15 pixels up to the bar's end at 229.
        handle = rect(offset + 15, 0, offset + length + 14, across);
        startKnob = rect(offset + 17, 2, offset + 24, 9);
        endKnob = rect(offset + length + 4, 2, offset + length + 11, 9);
        // The grab areas start one pixel outside the handle, but presses and hovering test the
        // handle first, so that pixel has no effect. In a handle of 26 pixels or less the two
        // areas overlap.
        startKnobHit = rect(offset + 14, -1, offset + 27, 12);
        endKnobHit = rect(offset + length + 1, -1, offset + length + 14, 12);
    }

    void hoverAt(const QPoint& p)
    {
        if (handle.contains(p)) {
            setHandleState(Hover);
            // Knob states follow the pointer even while scaling is off; painting then leaves the
            // knobs out.
            setStartKnobState(startKnobHit.contains(p) ? Hover : Normal);
            setEndKnobState(endKnobHit.contains(p) ? Hover : Normal);
        } else {
            setHandleState(Normal);
            setStartKnobState(Normal);
            setEndKnobState(Normal);
        }
    }
};

AdvancedScrollBar::AdvancedScrollBar(QWidget* parent) : QScrollBar(parent), d(std::make_unique<Impl>(this)) {}

AdvancedScrollBar::AdvancedScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent), d(std::make_unique<Impl>(this))
{
    if (orientation == Qt::Horizontal)
        setMaximumHeight(12);
    else
        setMaximumWidth(12);
    // Without tracking, Qt sends move events only while a button is held, and the hover colours
    // would not follow the pointer.
    setAttribute(Qt::WA_MouseTracking);
}

AdvancedScrollBar::~AdvancedScrollBar() = default;

void AdvancedScrollBar::setAllowScaling(bool allow) { d->allowScaling = allow; }
bool AdvancedScrollBar::allowScaling() const { return d->allowScaling; }
QSize AdvancedScrollBar::sizeHint() const { return QSize(12, 12); }

QRect AdvancedScrollBar::handleRect() const { return d->handle; }
QRect AdvancedScrollBar::startKnobRect() const { return d->startKnob; }
QRect AdvancedScrollBar::endKnobRect() const { return d->endKnob; }
QRect AdvancedScrollBar::startKnobHitRect() const { return d->startKnobHit; }
QRect AdvancedScrollBar::endKnobHitRect() const { return d->endKnobHit; }

void AdvancedScrollBar::sliderChange(QAbstractSlider::SliderChange change)
{
    // The base call schedules a repaint that runs later, by which time the rectangles below are up
    // to date.
    QScrollBar::sliderChange(change);
    d->updateGeometry();
}

void AdvancedScrollBar::hideEvent(QHideEvent* event)
{
    QScrollBar::hideEvent(event);
    d->updateGeometry();
}

void AdvancedScrollBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    d->updateGeometry();
}

void AdvancedScrollBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(event->rect(), QColor(67, 67, 67));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Impl::handleColor(d->handleState));
    // The radius is half the 12 pixel thickness, so the handle's ends are half circles.
    painter.drawRoundedRect(QRectF(d->handle), 6, 6);
    if (d->allowScaling) {
        painter.setBrush(Impl::knobColor(d->startKnobState));
        painter.drawEllipse(d->startKnob);
        painter.setBrush(Impl::knobColor(d->endKnobState));
        painter.drawEllipse(d->endKnob);
    }
}

void AdvancedScrollBar::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    if (d->handle.contains(p)) {
        // Where the two grab areas overlap on a short handle, the start knob wins because it is
        // tested first.
        if (d->allowScaling && d->startKnobHit.contains(p)) {
            d->setStartKnobState(Impl::Pressed);
            d->dragMode = Impl::StartKnobDrag;
            d->lastPosition = p;
        } else if (d->allowScaling && d->endKnobHit.contains(p)) {
            d->setEndKnobState(Impl::Pressed);
            d->dragMode = Impl::EndKnobDrag;
            d->lastPosition = p;
        } else {
            // Only the mode and colour are kept here; QScrollBar, called below, moves the slider.
            d->dragMode = Impl::HandleDrag;
            d->setHandleState(Impl::Pressed);
        }
    }
    // A press outside the handle leaves the mode at NoDrag and also goes to QScrollBar.
    if (d->dragMode == Impl::StartKnobDrag || d->dragMode == Impl::EndKnobDrag)
        QWidget::mousePressEvent(event);
    else
        QScrollBar::mousePressEvent(event);
}

void AdvancedScrollBar::mouseMoveEvent(QMouseEvent* event)
{
    if (d->dragMode != Impl::StartKnobDrag && d->dragMode != Impl::EndKnobDrag) {
        QScrollBar::mouseMoveEvent(event);
        // A pressed handle keeps its accent colour during the drag; hoverAt would replace it with
        // the hover or normal colour.
        if (d->handleState != Impl::Pressed)
            d->hoverAt(event->localPos().toPoint());
        return;
    }
    QWidget::mouseMoveEvent(event);
    const QPoint p = event->localPos().toPoint();
    const QPoint q = d->lastPosition;
    // Advanced on every move, so each signal carries the distance since the last event and not
    // since the press.
    d->lastPosition = p;
    const bool horizontal = orientation() == Qt::Horizontal;
    const int moved = horizontal ? p.x() - q.x() : p.y() - q.y();
    // Positive means the knob moved inwards. Going from x 100 to 103 sends 3 for the start knob
    // and -3 for the end knob.
    emit scaleScrollbar(d->dragMode == Impl::StartKnobDrag ? moved : -moved);
}

void AdvancedScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (d->dragMode != Impl::StartKnobDrag && d->dragMode != Impl::EndKnobDrag) {
        // Ends the pressed colour: the handle turns to hover if the pointer is still over it,
        // otherwise to normal.
        d->hoverAt(event->localPos().toPoint());
        setSliderDown(false);
        QScrollBar::mouseReleaseEvent(event);
    } else {
        d->setStartKnobState(Impl::Normal);
        d->setEndKnobState(Impl::Normal);
        QWidget::mouseReleaseEvent(event);
    }
    // Reset last, because the branch above still needs the mode of the drag that is ending.
    d->dragMode = Impl::NoDrag;
}

void AdvancedScrollBar::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // No more moves arrive once the pointer is outside, so the last hover colour would otherwise
    // remain.
    d->setHandleState(Impl::Normal);
    d->setStartKnobState(Impl::Normal);
    d->setEndKnobState(Impl::Normal);
}

} // namespace krel
