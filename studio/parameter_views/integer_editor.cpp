/*
 * Builds the form for a whole-number parameter's limits and value and writes edits back to the
 * parameter. relayout makes the whole form anew from the parameter, so the parameter and not the
 * widgets holds the state between rebuilds. The box slots write their number and then let
 * testLimits pull the value box between the limit boxes. The toggle slots write a starting limit
 * or the "no limit" number and schedule a relayout, which adds or drops the limit's row.
 */
#include "studio/parameter_views/integer_editor.h"

#include "studio/core/qdrawing_utils.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/widgets/krel_spin_box.h"

#include <QFormLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace krel {

// The two ends of the qint32 range stand for "no limit". A minimum of -2147483648 therefore shows
// as switched off, and so does a maximum of 2147483647.
static constexpr qint32 kIntegerLowest = std::numeric_limits<qint32>::lowest();
static constexpr qint32 kIntegerHighest = std::numeric_limits<qint32>::max();

struct IntegerEditor::Impl
{
    QFormLayout* form = nullptr;
    IntegerParameter* parameter = nullptr;
    QWidget* inner = nullptr;
    QWidget* outer = nullptr;
    QPushButton* hasMinimum = nullptr;
    QPushButton* hasMaximum = nullptr;
    KrelSpinBox* minimum = nullptr;
    KrelSpinBox* maximum = nullptr;
    KrelSpinBox* value = nullptr;
};

static KrelSpinBox* makeWholeBox(QWidget* parent, int value)
{
    auto* box = new KrelSpinBox(parent);
    // The full range lets a limit box hold the "no limit" numbers too. The value is kept between
    // the limits by testLimits, not by its box's range.
    box->setRange(kIntegerLowest, kIntegerHighest);
    box->setValue(value);
    box->setProperty("styleClass", QStringLiteral("parameterField"));
    box->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    return box;
}

IntegerEditor::IntegerEditor(AbstractParameterModel* model, IntegerParameter* parameter)
    : BaseParameterEditor(model, parameter), d(std::make_unique<Impl>())
{
    d->parameter = parameter;
    // relayout empties and refills only the inner widget; the outer one, with the stretch that
    // keeps the form at the top, stays in place.
    d->inner = new QWidget();
    d->outer = new QWidget();
    auto* outerLayout = new QVBoxLayout(d->outer);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    outerLayout->setSpacing(0);
    outerLayout->addWidget(d->inner);
    outerLayout->addStretch();
    addWidget(d->outer);
    relayout();
}

IntegerEditor::~IntegerEditor() = default;

void IntegerEditor::relayout()
{
    // QWidget::setLayout refuses a second layout, so the old one must be gone before the new form
    // is set at the end. The buttons and boxes are made anew too: fetch them from the accessors
    // again after a rebuild.
    QDrawingUtils::clearWidget(d->inner);
    d->form = new QFormLayout();
    d->form->setContentsMargins(0, 0, 0, 0);
    d->form->setSpacing(2);
    d->form->setHorizontalSpacing(4);

    IntegerParameter* p = d->parameter;
    // Without a parameter the form shows no limits and the value 0.
    const qint32 minimum = p ? p->minimum() : kIntegerLowest;
    const qint32 maximum = p ? p->maximum() : kIntegerHighest;

    // The button gets its state before toggled is connected, so building the form does not itself
    // run toggleMin.
    d->hasMinimum = createLimitButton(d->inner, minimum != kIntegerLowest);
    connect(d->hasMinimum, &QPushButton::toggled, this, &IntegerEditor::toggleMin);
    d->minimum = makeWholeBox(d->inner, minimum);
    connect(d->minimum, &QAbstractSpinBox::editingFinished, this, &IntegerEditor::setMin);
    d->hasMaximum = createLimitButton(d->inner, maximum != kIntegerHighest);
    connect(d->hasMaximum, &QPushButton::toggled, this, &IntegerEditor::toggleMax);
    d->maximum = makeWholeBox(d->inner, maximum);
    connect(d->maximum, &QAbstractSpinBox::editingFinished, this, &IntegerEditor::setMax);
    d->value = makeWholeBox(d->inner, p ? p->value().toInt() : 0);
    connect(d->value, &QAbstractSpinBox::editingFinished, this, &IntegerEditor::setValue);

    d->form->addRow(QStringLiteral("Has Minimum"), d->hasMinimum);
    // A box without a row is still made and only hidden, because testLimits reads both limit
    // boxes. Its "no limit" number then holds nothing back.
    if (d->hasMinimum->isChecked())
        d->form->addRow(QStringLiteral("Minimum"), d->minimum);
    else
        d->minimum->hide();
    d->form->addRow(QStringLiteral("Has Maximum"), d->hasMaximum);
    if (d->hasMaximum->isChecked())
        d->form->addRow(QStringLiteral("Maximum"), d->maximum);
    else
        d->maximum->hide();
    d->form->addRow(QStringLiteral("Value"), d->value);

    d->inner->setLayout(d->form);
}

void IntegerEditor::testLimits()
{
    // With limits 0 and 100, a value of 150 gives min(100, 150) = 100, then max(0, 100) = 100. If
    // the limits cross, the minimum wins: with 10 and 5 the result is 10.
    d->value->setValue(std::max(d->minimum->value(), std::min(d->maximum->value(), d->value->value())));
}

void IntegerEditor::setMin()
{
    if (d->parameter)
        d->parameter->setMinimum(d->minimum->value());
    testLimits();
}

void IntegerEditor::setMax()
{
    if (d->parameter)
        d->parameter->setMaximum(d->maximum->value());
    testLimits();
}

void IntegerEditor::setValue()
{
    if (d->parameter) {
        const QVariant typed(int(d->value->value()));
        // A parameter that belongs to a model is written through that model by its id; one without
        // a model is written directly.
        if (AbstractParameterModel* owner = d->parameter->model())
            owner->setParameterValue(d->parameter->id(), typed);
        else
            d->parameter->setValue(typed);
    }
    testLimits();
}

// A minimum switched on starts at 0. The rebuild waits 100 ms, since doing it here would clear
// away the button whose signal is still being handled. Two quick toggles cause two rebuilds, each
// reading the parameter as it then stands.
void IntegerEditor::toggleMin(bool on)
{
    if (d->parameter)
        d->parameter->setMinimum(on ? 0 : kIntegerLowest);
    // The editor is the timer's context: an editor closed first is never
    // touched.
    QTimer::singleShot(100, Qt::PreciseTimer, this, [this] { relayout(); });
}

void IntegerEditor::toggleMax(bool on)
{
    // A maximum switched on starts at 100, and switching it off forgets the number that was set.
    // With no parameter to write to, the rebuild shows the button off again.
    if (d->parameter)
        d->parameter->setMaximum(on ? 100 : kIntegerHighest);
    QTimer::singleShot(100, Qt::PreciseTimer, this, [this] { relayout(); });
}

QFormLayout* IntegerEditor::formLayout() const
{
    return d->form;
}

QPushButton* IntegerEditor::hasMinimumButton() const
{
    return d->hasMinimum;
}

QPushButton* IntegerEditor::hasMaximumButton() const
{
    return d->hasMaximum;
}

KrelSpinBox* IntegerEditor::minimumBox() const
{
    return d->minimum;
}

KrelSpinBox* IntegerEditor::maximumBox() const
{
    return d->maximum;
}

KrelSpinBox* IntegerEditor::valueBox() const
{
    return d->value;
}

} // namespace krel
