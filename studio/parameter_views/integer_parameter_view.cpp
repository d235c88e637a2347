/*
 * Shows one channel of an integer parameter in a spin box and carries edits back to the model.
 * Values reach the field through valueDidUpdate, converted from NoUnit to the display unit. They
 * return by two routes: a finished entry goes through viewUpdated as one commit, while a drag runs
 * spinnerBegan, then spinnerChanged per step, then spinnerEnded. The drag keeps its running value
 * in Impl, so spinnerBegan must come before the steps.
 */
#include "studio/parameter_views/integer_parameter_view.h"

#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/widgets/parameter_spin_box.h"

#include <QHBoxLayout>

namespace krel {

struct IntegerParameterView::Impl
{
    ParameterSpinBox* field = nullptr;
    IntegerParameter* parameter = nullptr;
    unsigned int channel = 0;
    // The drag's value so far, in the unit value() uses and not the display unit; spinnerBegan
    // resets it.
    double running = 0.0;
};

IntegerParameterView::IntegerParameterView(AbstractParameterModel* model, IntegerParameter* parameter, int flags,
                                           unsigned int channel, QWidget* parent)
    : ParameterView(model, parameter, flags, parent), d(std::make_unique<Impl>())
{
    d->parameter = parameter;
    d->channel = channel;

    auto* field = new ParameterSpinBox(nullptr);
    d->field = field;
    field->setAlignment(Qt::AlignLeft);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The range goes in before the first value, because a spin box clamps what it is given to its
    // range.
    if (parameter)
        field->setRange(parameter->minimum(), parameter->maximum());
    field->setProperty("styleClass", QStringLiteral("parameterField"));
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    field->setMinimumWidth(50);

    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(field);
    setLayout(layout);

    valueDidUpdate(value());
    metadataDidUpdate();

    // Connected after the first fill, so setting up the field runs none of these slots. Qt emits
    // editingFinished on Return and also on loss of focus, so viewUpdated can run with nothing
    // typed.
    connect(field, &QAbstractSpinBox::editingFinished, this, &IntegerParameterView::viewUpdated);
    connect(field, &ParameterSpinBox::valueShifted, this, &IntegerParameterView::spinnerChanged);
    connect(field, &ParameterSpinBox::beginShifting, this, &IntegerParameterView::spinnerBegan);
    connect(field, &ParameterSpinBox::endShifting, this, &IntegerParameterView::spinnerEnded);
}

// Defined here because the unique_ptr needs the complete Impl to delete it.
IntegerParameterView::~IntegerParameterView() = default;

ParameterSpinBox* IntegerParameterView::field() const
{
    return d->field;
}

Unit IntegerParameterView::unit() const
{
    return displayUnit(d->parameter ? d->parameter->unit() : NoUnit);
}

void IntegerParameterView::valueDidUpdate(const QVariant& value)
{
    if (!d->parameter)
        return;
    // Blocked so that a value coming from the model is not announced by the field as an edit.
    const QSignalBlocker blocker(d->field);
    const QVariant shown = UnitManager::convertVariant(value, NoUnit, unit(), resolution());
    const QList<double> channels = d->parameter->variantToValues(shown);
    // A channel beyond the parameter's list leaves the field as it is. The cast drops any fraction
    // left by the unit conversion: 2.9 shows as 2.
    if (int(d->channel) < channels.size())
        d->field->setValue(int(channels.at(int(d->channel))));
}

void IntegerParameterView::metadataDidUpdate()
{
    // A narrower range can clamp the field's number, which would otherwise send a change signal.
    const QSignalBlocker blocker(d->field);
    d->field->setAllowEditing(!isReadOnly());
    d->field->setSuffix(UnitManager::unitSuffix(unit()));
    if (d->parameter)
        d->field->setRange(d->parameter->minimum(), d->parameter->maximum());
    d->field->setEnabled(!isLocked());
}

void IntegerParameterView::viewUpdated()
{
    if (!model() || !d->parameter)
        return;
    emit beganEditing();
    QList<double> channels = d->parameter->variantToValues(value());
    if (int(d->channel) < channels.size())
        channels[int(d->channel)] = d->field->value();
    const QVariant typed = d->parameter->valuesToVariant(channels);
    // The number was typed in the display unit, so it is converted back to NoUnit before the
    // commit. The value signal depends on commitEdit's result; finishedEditing follows either way
    // and closes the beganEditing above.
    if (commitEdit(UnitManager::convertVariant(typed, unit(), NoUnit, resolution())))
        emit valueChanged();
    emit finishedEditing();
}

void IntegerParameterView::spinnerBegan()
{
    if (!model())
        return;
    beginDrag();
    d->running = value().toDouble();
}

void IntegerParameterView::spinnerChanged(int delta)
{
    // Unbound, or the drag already ended for a view that lost its model.
    if (!model() || !isInGesture() || !d->parameter)
        return;
    const double scale = dragScale();
    // Each result is the input of the next step. With a delta of 3 and a scale of 0.5 the
    // parameter is shifted by 1.5 horizontally and 0 vertically.
    d->running = d->parameter->shiftValue(QVariant(d->running), point_d(delta * scale, 0.0), 0).toDouble();
    setValue(QVariant(d->running));
}

void IntegerParameterView::spinnerEnded()
{
    if (!isInGesture())
        return;
    endDrag();
    emit valueChanged();
    emit finishedEditing();
}

} // namespace krel
