#include "studio/parameter_views/double_parameter_view.h"

#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/double_parameter.h"
#include "studio/widgets/parameter_spin_box.h"

#include <QHBoxLayout>

#include <limits>

namespace krel {

struct DoubleParameterView::Impl
{
    ParameterDoubleSpinBox* field = nullptr;
    DoubleParameter* parameter = nullptr;
    unsigned int channel = 0;
    QString dragStartText;
    double running = 0.0;
};

// Length units are the bits 1 (pixel) to 128 (point).
static bool isLengthUnit(Unit unit)
{
    return unit >= Pixel && unit <= Point;
}

static void setFieldLimits(ParameterDoubleSpinBox* field)
{
    // The field never limits; limits are the parameter's business. Setting
    // the same range again is skipped: Qt formats both ends as text each
    // time, which for these ends costs more than the rest of a row.
    const double most = std::numeric_limits<double>::max();
    if (field->minimum() != -most || field->maximum() != most)
        field->setRange(-most, most);
}

DoubleParameterView::DoubleParameterView(AbstractParameterModel* model, DoubleParameter* parameter, int flags,
                                         unsigned int channel, QWidget* parent)
    : ParameterView(model, parameter, flags, nullptr), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    d->channel = channel;

    auto* field = new ParameterDoubleSpinBox(nullptr);
    d->field = field;
    field->setAlignment(Qt::AlignLeft);
    field->setDecimals(3);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setProperty("styleClass", QStringLiteral("parameterField"));
    field->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    field->setMinimumWidth(50);
    setFieldLimits(field);
    field->setEnabled(!isLocked());

    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(field);
    setMaximumHeight(28);

    valueDidUpdate(value());
    setLayout(layout);
    metadataDidUpdate();

    if (flags & 2) {
        field->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        field->setMaximumWidth(50);
    }

    connect(field, &QAbstractSpinBox::editingFinished, this, &DoubleParameterView::viewUpdated);
    connect(field, &ParameterDoubleSpinBox::valueShifted, this, &DoubleParameterView::spinnerChanged);
    connect(field, &ParameterDoubleSpinBox::beginShifting, this, &DoubleParameterView::spinnerBegan);
    connect(field, &ParameterDoubleSpinBox::endShifting, this, &DoubleParameterView::spinnerEnded);
    connect(field, &ParameterDoubleSpinBox::cancelShifting, this, &DoubleParameterView::spinnerCancelled);
}

DoubleParameterView::~DoubleParameterView() = default;

ParameterDoubleSpinBox* DoubleParameterView::field() const
{
    return d->field;
}

Unit DoubleParameterView::unit() const
{
    return displayUnit(d->parameter ? d->parameter->unit() : NoUnit);
}

int DoubleParameterView::dpi() const
{
    return resolution();
}

void DoubleParameterView::valueDidUpdate(const QVariant& value)
{
    const QSignalBlocker blocker(d->field);
    const QVariant shown = UnitManager::convertVariant(value, NoUnit, unit(), dpi());
    const QList<double> channels = d->parameter ? d->parameter->variantToValues(shown) : QList<double>();
    if (int(d->channel) < channels.size())
        d->field->setValue(channels.at(int(d->channel)));
}

void DoubleParameterView::metadataDidUpdate()
{
    const Unit u = unit();
    d->field->setAllowEditing(!isReadOnly());
    d->field->setSuffix(UnitManager::unitSuffix(u));
    d->field->setScaleWithViewport(isLengthUnit(u));
    setFieldLimits(d->field);
    d->field->setEnabled(!isLocked());
}

void DoubleParameterView::spinnerBegan()
{
    if (!model())
        return;
    beginGesture(true);
    d->running = value().toDouble();
    d->dragStartText = d->field->text();
}

void DoubleParameterView::spinnerChanged(double delta)
{
    // Unbound, or the gesture already ended for a view that lost its model.
    if (!model() || !isInGesture() || !d->parameter)
        return;
    double scale = dragScale();
    if (isLengthUnit(unit()))
        scale = scale * dpi() / 72.0;
    const QVariant shifted = d->parameter->shiftValue(QVariant(d->running), point_d(scale * delta, 0.0), 0);
    d->running = shifted.toDouble();
    setValue(QVariant(d->running));
}

void DoubleParameterView::spinnerEnded()
{
    if (!endGesture())
        return;
    emit valueChanged();
    emit finishedEditing();
}

void DoubleParameterView::spinnerCancelled()
{
    cancelGesture();
    // The field goes to text entry: whatever is committed there is an edit,
    // also the text it shows now. The field reformats typed text to the
    // shown form before it reports the commit, so comparing with this text
    // would swallow every retyped value.
    d->dragStartText = QString();
}

void DoubleParameterView::viewUpdated()
{
    // Nothing happened since the last drag began or the last commit (the
    // field reports a commit again when it loses focus after Return).
    if (!d->dragStartText.isNull() && d->field->text() == d->dragStartText)
        return;
    if (!model() || !d->parameter)
        return;
    emit beganEditing();
    beginGesture(false);
    const Unit u = unit();
    const int resolution = dpi();
    QList<double> channels = d->parameter->variantToValues(value());
    if (int(d->channel) < channels.size())
        channels[int(d->channel)] = d->field->value();
    const QVariant typed = d->parameter->valuesToVariant(channels);
    const QVariant stored = UnitManager::convertVariant(typed, u, NoUnit, resolution);
    if (setValue(stored)) {
        endGesture();
        emit valueChanged();
    } else {
        valueDidUpdate(value());
        cancelGesture();
    }
    d->dragStartText = d->field->text();
    emit finishedEditing();
}

} // namespace krel
