/*
 * Shows a pair of coordinates that can be dragged with the mouse or typed. A press starts a
 * MouseTracker, whose movements reach mouseMoved as steps; endTracking then decides whether it was
 * a drag or a plain click. Only a click unlocks the fields for typing, and commit locks them again
 * when focus leaves. d->value holds the pair and the fields display it; wheeled and commit go the
 * other way and read the fields back.
 */
#include "studio/widgets/point_edit.h"

#include "studio/widgets/drag_field_private.h"

#include "studio/core/core.h"
#include "studio/core/help_manager.h"
#include "studio/widgets/mouse_tracker.h"
#include "studio/widgets/parameter_spin_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>
#include <limits>

namespace krel {

namespace {

// Finds the line edit inside the spin box by searching its children. Callers use the result
// without a null check, so a field must have one.
QLineEdit* pointEditLine(FriendlySpin* field)
{
    return field->findChild<QLineEdit*>();
}

} // namespace

// `movement` sums the steps of the current drag to tell it from a click. `activeLineEdit` is the
// line edit pressed last, which gets the focus when typing begins; commit clears it. `editing` is
// true from a plain click until commit, and presses then go to the line edit and start no drag.
struct PointDEdit::Impl {
    QString xName = QStringLiteral("x");
    QString yName = QStringLiteral("y");
    QString suffix;
    QLabel* xLabel = nullptr;
    QLabel* yLabel = nullptr;
    FriendlySpin* xField = nullptr;
    FriendlySpin* yField = nullptr;
    QLineEdit* activeLineEdit = nullptr;
    QPushButton* linkButton = nullptr;
    QPointF movement;
    point_d value;
    bool editing = false;
    bool allowEditing = true;
    bool scaleWithViewport = true;
    bool shiftModifiesValue = false;
};

PointDEdit::PointDEdit(QWidget* parent) : QFrame(parent), d(std::make_unique<Impl>())
{
    auto makeLabel = [this] {
        auto* label = new QLabel(this);
        label->setStyleSheet(QStringLiteral("padding-top:1px;"));
        label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
        return label;
    };
    auto makeField = [this] {
        auto* field = new FriendlySpin(this);
        field->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
        field->setMaximumHeight(24);
        return field;
    };
    d->xLabel = makeLabel();
    d->xField = makeField();
    d->yLabel = makeLabel();
    d->yField = makeField();
    d->linkButton = new QPushButton(createIcon("krel.core.lock_icon", QSize()), QString(), this);
    d->linkButton->setStyleSheet(QStringLiteral("border:0px;"));
    d->linkButton->setCheckable(true);
    d->linkButton->setMaximumWidth(20);
    d->linkButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    d->linkButton->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(d->xLabel);
    layout->addWidget(d->xField);
    layout->addWidget(d->yLabel);
    layout->addWidget(d->yField);
    layout->addWidget(d->linkButton);

    // The filter sits on the inner line edits as well as on the fields, because a press lands on
    // the line edit first. Without focus and with the fields read-only, they act as drag handles
    // until endTracking unlocks them.
    for (FriendlySpin* field : {d->xField, d->yField}) {
        QLineEdit* line = pointEditLine(field);
        line->installEventFilter(this);
        line->setFocusPolicy(Qt::NoFocus);
        line->setCursor(Qt::SizeAllCursor);
    }
    d->xField->installEventFilter(this);
    d->yField->installEventFilter(this);
    d->xField->setReadOnly(true);
    d->yField->setReadOnly(true);
    setCursor(Qt::SizeAllCursor);

    connect(d->xField, &FriendlySpin::wheeled, this, &PointDEdit::wheeled);
    connect(d->yField, &FriendlySpin::wheeled, this, &PointDEdit::wheeled);
    connect(d->linkButton, &QPushButton::toggled, this, &PointDEdit::lockToggled);
}

// Defined here, where Impl is a complete type, as its deletion requires.
PointDEdit::~PointDEdit() = default;

point_d PointDEdit::value() const
{
    return d->value;
}

// d->value keeps exactly what was passed in, whatever a field does to it for display. The labels
// are written here too, so this is also what makes new names visible.
void PointDEdit::setValue(const point_d& value)
{
    d->value = value;
    d->xLabel->setText(QStringLiteral("<font color='#aaaaaa'>") + d->xName + QStringLiteral(":</font>"));
    d->yLabel->setText(QStringLiteral("<font color='#aaaaaa'>") + d->yName + QStringLiteral(":</font>"));
    d->xField->setValue(value.x);
    d->yField->setValue(value.y);
}

// Only stores the names; they appear with the next setValue.
void PointDEdit::setLabelText(const QString& x, const QString& y)
{
    d->xName = x;
    d->yName = y;
}

void PointDEdit::setSuffix(const QString& suffix)
{
    d->suffix = suffix;
    d->xField->setSuffix(suffix);
    d->yField->setSuffix(suffix);
}

void PointDEdit::setMinimum(double minimum)
{
    d->xField->setMinimum(minimum);
    d->yField->setMinimum(minimum);
}

void PointDEdit::setMaximum(double maximum)
{
    d->xField->setMaximum(maximum);
    d->yField->setMaximum(maximum);
}

// Always leaves the pair unlinked, so call setIsLinked after it.
void PointDEdit::setCanLink(bool canLink)
{
    d->linkButton->setVisible(canLink);
    d->linkButton->setChecked(false);
}

void PointDEdit::setIsLinked(bool linked)
{
    d->linkButton->setChecked(linked);
    d->yField->setEnabled(!linked);
    emit linkToggled(linked);
}

void PointDEdit::lockToggled(bool linked)
{
    d->yField->setEnabled(!linked);
    emit linkToggled(linked);
}

void PointDEdit::setAllowEditing(bool allow)
{
    d->allowEditing = allow;
    pointEditLine(d->xField)->setEnabled(allow);
    // While linked, y follows x and must not be typed into, even when editing is allowed.
    pointEditLine(d->yField)->setEnabled(allow && !d->linkButton->isChecked());
    const Qt::CursorShape shape = allow ? Qt::SizeAllCursor : Qt::ArrowCursor;
    pointEditLine(d->xField)->setCursor(shape);
    pointEditLine(d->yField)->setCursor(shape);
    setCursor(shape);
}

bool PointDEdit::allowEditing() const
{
    return d->allowEditing;
}

void PointDEdit::setScaleWithViewport(bool scale)
{
    d->scaleWithViewport = scale;
}

bool PointDEdit::scaleWithViewport() const
{
    return d->scaleWithViewport;
}

void PointDEdit::setShiftModifiesValue(bool modifies)
{
    d->shiftModifiesValue = modifies;
}

bool PointDEdit::isEditing() const
{
    return d->editing;
}

FriendlySpin* PointDEdit::xField() const
{
    return d->xField;
}

FriendlySpin* PointDEdit::yField() const
{
    return d->yField;
}

QLabel* PointDEdit::xLabel() const
{
    return d->xLabel;
}

QLabel* PointDEdit::yLabel() const
{
    return d->yLabel;
}

QPushButton* PointDEdit::linkButton() const
{
    return d->linkButton;
}

// The wheel changes a field directly and bypasses d->value, so the pair is read back here before
// it is reported.
void PointDEdit::wheeled()
{
    d->value = point_d(d->xField->value(), d->yField->value());
    emit editingFinished();
}

bool PointDEdit::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The middle button is left to others, and a locked editor starts no drag. Returning false
        // lets the event go on to its target.
        if ((mouse->buttons() & Qt::MiddleButton) || !d->allowEditing) {
            event->ignore();
            return false;
        }
        if (auto* line = qobject_cast<QLineEdit*>(watched))
            d->activeLineEdit = line;
        if (d->editing)
            return false;
        startDrag();
        event->accept();
        // Swallowing the press keeps the line edit from placing a cursor or selecting text while a
        // drag may be starting.
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->buttons() & Qt::MiddleButton)
            event->ignore();
        return false;
    case QEvent::MouseMove:
        if (static_cast<QMouseEvent*>(event)->buttons() & Qt::MiddleButton) {
            event->ignore();
            return false;
        }
        if (d->editing)
            return false;
        event->accept();
        return true;
    case QEvent::FocusOut:
        commit();
        return false;
    case QEvent::Enter:
        showDragFieldHint();
        return false;
    case QEvent::Leave:
        core::clearHint();
        return false;
    default:
        return false;
    }
}

// Takes the presses that the filter does not see, such as those on the labels or in the gaps
// between the fields.
void PointDEdit::mousePressEvent(QMouseEvent* event)
{
    QFrame::mousePressEvent(event);
    if ((event->buttons() & Qt::MiddleButton) || d->editing || !d->allowEditing)
        return;
    startDrag();
}

void PointDEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
}

void PointDEdit::focusOutEvent(QFocusEvent* event)
{
    QFrame::focusOutEvent(event);
}

void PointDEdit::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        const bool enabled = isEnabled();
        d->xField->setEnabled(enabled);
        // Enabling the whole widget again must not free the y field while the link is on.
        d->yField->setEnabled(enabled && !d->linkButton->isChecked());
    }
}

void PointDEdit::startDrag()
{
    emit beginShifting();
    d->movement = QPointF();
    auto* tracker = new MouseTracker(d->scaleWithViewport, true);
    connect(tracker, &MouseTracker::positionChanged, this, &PointDEdit::mouseMoved);
    connect(tracker, &MouseTracker::trackingEnded, this, &PointDEdit::endTracking);
}

void PointDEdit::mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers)
{
    QPointF step = delta;
    if (d->linkButton->isChecked()) {
        // Only the horizontal movement counts; y follows so that the ratio
        // of the two coordinates stays.
        double ratio = d->value.x / d->value.y;
        // With x at 0 the ratio says nothing about y, so both coordinates move by the same amount.
        // Otherwise, at (100, 50) the ratio is 2, and a movement of 4 gives a step of (4, 2) and
        // the pair (104, 52).
        if (ratio == 0.0)
            ratio = 1.0;
        // With y at 0 and x not, the ratio is infinite and y stays at 0. With both at 0 it is not
        // a number, and the check below puts in a step of (1, 1) so that the value stays numeric.
        step = QPointF(delta.x(), delta.x() / ratio);
        if (std::isnan(step.x()) || std::isnan(step.y()))
            step = QPointF(1.0, 1.0);
    }
    // Summed before the modifiers are applied, since endTracking only asks whether there was
    // movement. Control then makes the step four times as large and Alt a quarter, so (4, 2)
    // becomes (16, 8) or (1, 0.5).
    d->movement += step;
    if (modifiers & Qt::ControlModifier)
        step *= 4.0;
    else if (modifiers & Qt::AltModifier)
        step *= 0.25;
    emit valueShifted(point_d(step.x(), step.y()));
    // Without this setting the field only reports the step, and its numbers change when the owner
    // calls setValue.
    if (d->shiftModifiesValue)
        setValue(point_d(d->value.x + step.x(), d->value.y + step.y()));
}

void PointDEdit::endTracking()
{
    emit endShifting();
    // Movement means a drag, and the fields stay locked. A sum of zero means a click, which opens
    // them for typing.
    if (d->movement.x() != 0.0 || d->movement.y() != 0.0)
        return;
    d->editing = true;
    for (FriendlySpin* field : {d->xField, d->yField}) {
        field->setReadOnly(false);
        pointEditLine(field)->setFocusPolicy(Qt::ClickFocus);
    }
    // May be null, because a press on a label or the frame does not set it; the fields are then
    // unlocked but none is focused.
    if (d->activeLineEdit) {
        d->activeLineEdit->setFocus(Qt::OtherFocusReason);
        d->activeLineEdit->selectAll();
    }
    setCursor(Qt::IBeamCursor);
    core::clearHint();
}

void PointDEdit::commit()
{
    if (d->activeLineEdit)
        d->activeLineEdit->deselect();
    const double shownX = d->xField->value();
    const double shownY = d->yField->value();
    if (d->linkButton->isChecked()) {
        // A typed x scales y by the same factor; from x = 0 there is no
        // factor, and y keeps what its field shows.
        double newY = shownY;
        // At (100, 50), typing 200 for x gives a ratio of 0.5 and a y of 50 / 0.5 = 100. Typing 0
        // makes the ratio infinite and y 0.
        if (d->value.x != 0.0) {
            const double ratio = d->value.x / shownX;
            newY = shownY / ratio;
        }
        d->value = point_d(shownX, newY);
        d->yField->setValue(newY);
    } else {
        d->value = point_d(shownX, shownY);
    }
    d->activeLineEdit = nullptr;
    d->editing = false;
    // Undoes what endTracking unlocked, so the next press starts a drag again.
    for (FriendlySpin* field : {d->xField, d->yField}) {
        field->setReadOnly(true);
        QLineEdit* line = pointEditLine(field);
        line->setFocusPolicy(Qt::NoFocus);
        line->setCursor(Qt::SizeAllCursor);
    }
    setCursor(Qt::SizeAllCursor);
    emit editingFinished();
}

} // namespace krel
