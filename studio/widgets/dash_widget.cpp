/*
 * Edits one dash and gap pair of a stroke in a row with two number fields and two buttons. A
 * change in either field goes out as dashUpdated together with the row's index, and the buttons
 * ask for a row to be added or removed without doing it themselves. From the first change until
 * editing finishes, setDash is ignored, so an answer to the edit cannot overwrite what is being
 * typed. Lengths are shown in pixels or, in relative mode, in percent.
 */
#include "studio/widgets/dash_widget.h"

#include "studio/widgets/interactive_spin_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>

namespace krel {

// The fields and buttons are Qt children of the widget, which deletes them; the pointers here own
// nothing.
struct DashWidget::Impl
{
    QWidget* row = nullptr;
    InteractiveDoubleSpinBox* dashField = nullptr;
    InteractiveDoubleSpinBox* gapField = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    unsigned index = 0;
    bool editing = false;
    bool relative = false;

    void setSuffixes()
    {
        // Spaced like the unit suffixes of the parameter views.
        const QString suffix = relative ? QStringLiteral(" %") : QStringLiteral(" px");
        dashField->setSuffix(suffix);
        gapField->setSuffix(suffix);
    }
};

namespace {

InteractiveDoubleSpinBox* makeDashField(QWidget* parent)
{
    // Values outside 0 to 99999 are clamped by the spin box, also when they are set from code.
    auto* field = new InteractiveDoubleSpinBox(parent);
    field->setMinimum(0.0);
    field->setMaximum(99999.0);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return field;
}

// Relative lengths are stored as fractions and shown as percent: 0.5 becomes 50. dash() does the
// reverse.
double shownLength(double stored, bool relative)
{
    return relative ? stored * 100.0 : stored;
}

} // namespace

DashWidget::DashWidget(const Stroke::Dash& dash, unsigned index, bool relative, QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<Impl>())
{
    d->row = this;
    d->index = index;
    d->relative = relative;
    d->dashField = makeDashField(this);
    d->gapField = makeDashField(this);
    d->addButton = new QPushButton(QStringLiteral("+"), this);
    d->removeButton = new QPushButton(QStringLiteral("-"), this);
    d->setSuffixes();
    // Filled before the signals are connected, so building a row neither emits dashUpdated nor
    // marks it as being edited.
    d->dashField->setValue(shownLength(dash.dash, relative));
    d->gapField->setValue(shownLength(dash.gap, relative));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Dash"), this));
    layout->addWidget(d->dashField);
    layout->addWidget(new QLabel(QStringLiteral("Gap"), this));
    layout->addWidget(d->gapField);
    layout->addWidget(d->addButton);
    layout->addWidget(d->removeButton);

    connect(d->dashField, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &DashWidget::dashChangeSlot);
    connect(d->gapField, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &DashWidget::gapChangeSlot);
    connect(d->dashField, &QAbstractSpinBox::editingFinished, this, &DashWidget::editingEnded);
    connect(d->gapField, &QAbstractSpinBox::editingFinished, this, &DashWidget::editingEnded);
    connect(d->addButton, &QPushButton::clicked, this, &DashWidget::addClicked);
    connect(d->removeButton, &QPushButton::clicked, this, &DashWidget::removeClicked);
}

// The Impl behind d is destroyed before the base class deletes the children, so a late
// editingFinished would run a slot on a dead object.
DashWidget::~DashWidget()
{
    // Children still report while the widget base tears them down; by then
    // this object is no longer one of ours to receive them.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

double DashWidget::dashLength() const
{
    return d->dashField->value();
}

double DashWidget::gapLength() const
{
    return d->gapField->value();
}

unsigned DashWidget::index() const
{
    return d->index;
}

void DashWidget::setIndex(unsigned index)
{
    d->index = index;
}

bool DashWidget::isRelative() const
{
    return d->relative;
}

void DashWidget::setIsRelative(bool relative, double thickness)
{
    // Converting twice would distort the lengths, so a call with the current unit changes nothing.
    if (d->relative == relative)
        return;
    // The unit switches even if the thickness turns out to be unusable below; the numbers then
    // stay as they are.
    d->relative = relative;
    d->setSuffixes();
    // A thickness of 0 (or a broken one) gives no factor between the units;
    // dividing by it would put infinite or NaN lengths into the stroke.
    if (!(thickness > 0.0) || !std::isfinite(thickness))
        return;
    // Unblocked, the first setValue would send out a pair with one length converted and the other
    // not, and would set the editing flag.
    const QSignalBlocker blockDash(d->dashField);
    const QSignalBlocker blockGap(d->gapField);
    if (relative) {
        // At a thickness of 4, a gap of 8 px becomes 200 %, and the other branch turns 200 % back
        // into 8 px.
        d->gapField->setValue(d->gapField->value() / thickness * 100.0);
        d->dashField->setValue(d->dashField->value() / thickness * 100.0);
    } else {
        d->gapField->setValue(d->gapField->value() / 100.0 * thickness);
        d->dashField->setValue(d->dashField->value() / 100.0 * thickness);
    }
}

// Changes the unit and leaves the numbers alone, so 50 px turns into 50 %. The other overload
// keeps the drawn length instead.
void DashWidget::setIsRelative(bool relative)
{
    d->relative = relative;
    d->setSuffixes();
}

void DashWidget::setAllowAdd(bool allow)
{
    d->addButton->setEnabled(allow);
}

void DashWidget::setAllowRemove(bool allow)
{
    d->removeButton->setEnabled(allow);
}

Stroke::Dash DashWidget::dash() const
{
    // Takes percent back to the stored fraction: 50 gives 0.5, while pixel lengths pass through
    // unchanged.
    const double scale = d->relative ? 100.0 : 1.0;
    return Stroke::Dash{d->dashField->value() / scale, d->gapField->value() / scale};
}

void DashWidget::setDash(const Stroke::Dash& dash)
{
    if (d->editing)
        return;
    // Values set from outside must not come back as edits, which would emit dashUpdated and raise
    // the editing flag.
    const QSignalBlocker blockDash(d->dashField);
    const QSignalBlocker blockGap(d->gapField);
    d->dashField->setValue(shownLength(dash.dash, d->relative));
    d->gapField->setValue(shownLength(dash.gap, d->relative));
}

bool DashWidget::isEditing() const
{
    return d->editing;
}

void DashWidget::dashChangeSlot(double value)
{
    // Raised before the signal goes out, so a listener that answers at once with setDash is
    // already ignored.
    d->editing = true;
    emit dashUpdated(d->index, Stroke::Dash{value, d->gapField->value()});
}

void DashWidget::gapChangeSlot(double value)
{
    d->editing = true;
    emit dashUpdated(d->index, Stroke::Dash{d->dashField->value(), value});
}

void DashWidget::editingBegan()
{
    d->editing = true;
}

// Both fields share this flag, so finishing in either one lets setDash through again.
void DashWidget::editingEnded()
{
    d->editing = false;
}

void DashWidget::addClicked()
{
    // The index is read at the time of the click, so a row renumbered by setIndex reports its
    // current place.
    emit addDash(d->index);
}

void DashWidget::removeClicked()
{
    emit removeDash(d->index);
}

} // namespace krel
