/*
 * Shows a stored point in the display unit and turns typing and dragging back into base-unit
 * values. Each layout builds either two fields or one combined edit, so the code below tests which
 * of them exists. Stored values reach the widgets through valueDidUpdate, with signals blocked. A
 * drag runs from spinnerBegan through shiftBy to spinnerEnded and builds on a running point, while
 * typed values are committed through commitEdit between beganEditing and finishedEditing.
 */
#include "studio/parameter_views/point_d_parameter_view.h"

#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameter_views/number_pair_widgets.h"


#include <limits>

namespace krel {

// The value as a point; another type is converted where Qt can, else the
// origin.
static point_d pointOfVariant(const QVariant& value)
{
    const int pointType = qMetaTypeId<point_d>();
    if (value.userType() == pointType && value.constData())
        return *static_cast<const point_d*>(value.constData());
    // QVariant::convert works in place and can clear the value when it fails, so a copy is
    // converted.
    QVariant converted = value;
    if (converted.isValid() && converted.convert(pointType) && converted.constData())
        return *static_cast<const point_d*>(converted.constData());
    return point_d(0.0, 0.0);
}

// Length units are the bits 1 (pixel) to 128 (point).
static bool isPointLengthUnit(Unit unit)
{
    // A range test, so it relies on the length units staying together between Pixel and Point in
    // the enum.
    return unit >= Pixel && unit <= Point;
}

struct PointDParameterView::Impl
{
    PointDParameter* parameter = nullptr;
    ParameterDoubleSpinBox* x = nullptr;
    ParameterDoubleSpinBox* y = nullptr;
    PointDEdit* edit = nullptr;
    // The last dragged or typed point, in the display unit. Drag steps add up here and not in the
    // fields, which keep three decimals: steps of 0.0004 read back from a field would be rounded
    // away one by one.
    point_d running = point_d(0.0, 0.0);

    // Leaves either both fields or the edit set and the rest null. The previous widgets are only
    // forgotten here, not deleted.
    void createWidgets(bool expanded)
    {
        x = nullptr;
        y = nullptr;
        edit = nullptr;
        if (expanded) {
            x = createField();
            y = createField();
        } else {
            edit = new PointDEdit(nullptr);
            edit->setMinimumHeight(25);
            edit->setMaximumHeight(25);
            edit->setMinimumWidth(40);
            edit->setProperty("styleClass", QStringLiteral("parameterField"));
            edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        }
    }

    static ParameterDoubleSpinBox* createField()
    {
        auto* field = new ParameterDoubleSpinBox(nullptr);
        field->setAlignment(Qt::AlignLeft);
        field->setDecimals(3);
        field->setMinimumHeight(24);
        field->setMinimumWidth(40);
        field->setScaleWithViewport(true);
        field->setProperty("styleClass", QStringLiteral("parameterField"));
        field->setButtonSymbols(QAbstractSpinBox::NoButtons);
        field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        // The field never limits; limits are the parameter's business.
        const double most = std::numeric_limits<double>::max();
        field->setRange(-most, most);
        return field;
    }
};

PointDParameterView::PointDParameterView(AbstractParameterModel* model, PointDParameter* parameter, int flags,
                                         QWidget* parent)
    : ParameterView(model, parameter, flags, parent), d(std::make_unique<Impl>())
{
    // Must be set before layoutView, which reads the parameter for the unit, the suffix and the
    // link state.
    d->parameter = parameter;
    layoutView();
}

PointDParameterView::~PointDParameterView() = default;

ParameterDoubleSpinBox* PointDParameterView::xField() const
{
    return d->x;
}

ParameterDoubleSpinBox* PointDParameterView::yField() const
{
    return d->y;
}

PointDEdit* PointDParameterView::pointEdit() const
{
    return d->edit;
}

Unit PointDParameterView::unit() const
{
    return displayUnit(d->parameter ? d->parameter->unit() : NoUnit);
}

void PointDParameterView::layoutView()
{
    // A drag in the old widgets ends with them.
    if (isInGesture())
        endDrag();
    ParameterView::layoutView();
    d->createWidgets(isExpanded());

    setLayout(layoutNumberPair(QStringLiteral("X: "), d->x, QStringLiteral("Y: "), d->y, d->edit));

    // The new widgets are filled before they are connected below, so their first values cannot
    // come back as edits.
    valueDidUpdate(value());
    metadataDidUpdate();

    connectNumberPair(this, d->x, d->y, d->edit);
}

void PointDParameterView::valueDidUpdate(const QVariant& value)
{
    const Unit u = unit();
    const point_d stored = pointOfVariant(value);
    // NoUnit stands for the base unit in these conversions. The paths that store a value pass the
    // same two units the other way round.
    const point_d shown(UnitManager::convertValue(stored.x, NoUnit, u, resolution()),
                        UnitManager::convertValue(stored.y, NoUnit, u, resolution()));
    if (d->x && d->y) {
        // Without the blockers, setting a field would look like a user's edit and write the
        // converted, rounded number back.
        const QSignalBlocker xBlocker(d->x);
        const QSignalBlocker yBlocker(d->y);
        d->x->setValue(shown.x);
        d->y->setValue(shown.y);
    } else if (d->edit) {
        const QSignalBlocker blocker(d->edit);
        d->edit->setSuffix(UnitManager::unitSuffix(u));
        d->edit->setValue(shown);
    }
}

void PointDParameterView::metadataDidUpdate()
{
    const Unit u = unit();
    const QString suffix = UnitManager::unitSuffix(u);
    const bool length = isPointLengthUnit(u);
    if (d->x && d->y) {
        for (ParameterDoubleSpinBox* field : {d->x, d->y}) {
            const QSignalBlocker blocker(field);
            field->setSuffix(suffix);
            // Replaces the true set in createField: a field scales with the viewport only while
            // its unit is a length.
            field->setScaleWithViewport(length);
            // Locked disables the whole field, while read-only leaves it enabled and only stops
            // editing.
            field->setEnabled(!isLocked());
            field->setAllowEditing(!isReadOnly());
        }
    } else if (d->edit) {
        const QSignalBlocker blocker(d->edit);
        d->edit->setSuffix(suffix);
        d->edit->setScaleWithViewport(length);
        if (d->parameter) {
            d->edit->setCanLink(d->parameter->canLinkValues());
            // Set while signals are blocked, so that showing the parameter's link state is not
            // taken for a user's toggle.
            d->edit->setIsLinked(d->parameter->isValuesLinked());
        }
        d->edit->setEnabled(!isLocked());
        d->edit->setAllowEditing(!isReadOnly());
    }
}

void PointDParameterView::spinnerBegan()
{
    if (!model())
        return;
    beginDrag();
    // The drag starts from the numbers on screen, which are already in the display unit, so
    // shiftBy can add its steps without converting first.
    if (d->x && d->y)
        d->running = point_d(d->x->value(), d->y->value());
    else if (d->edit)
        d->running = d->edit->value();
}

// Moves the running point by one drag step and stores the result. With (10, 20) running, a delta
// of (2, 0) and a drag scale of 0.5, the parameter is asked to shift by (1, 0). If it answers (11,
// 20), the next step goes on from 11.
void PointDParameterView::shiftBy(const point_d& delta)
{
    // Unbound, or the drag already ended for a view that lost its model.
    if (!model() || !isInGesture() || !d->parameter)
        return;
    const double s = dragScale();
    const QVariant shifted = d->parameter->shiftValue(QVariant::fromValue(d->running),
                                                      point_d(delta.x * s, delta.y * s), 0);
    // The parameter's answer is kept, not the plain sum, so whatever it did to the shifted value
    // also holds for the next step.
    d->running = pointOfVariant(shifted);
    const Unit u = unit();
    // The shift was done in the display unit; only the copy to be stored is converted.
    const point_d stored(UnitManager::convertValue(d->running.x, u, NoUnit, resolution()),
                         UnitManager::convertValue(d->running.y, u, NoUnit, resolution()));
    setValue(QVariant::fromValue(stored));
}

void PointDParameterView::spinnerChanged(point_d delta)
{
    shiftBy(delta);
}

void PointDParameterView::xSpinnerChanged(double delta)
{
    shiftBy(point_d(delta, 0.0));
}

void PointDParameterView::ySpinnerChanged(double delta)
{
    shiftBy(point_d(0.0, delta));
}

void PointDParameterView::spinnerEnded()
{
    // layoutView may have ended the drag already. A release that comes after that emits nothing.
    if (!isInGesture())
        return;
    endDrag();
    emit valueChanged();
    emit finishedEditing();
}

void PointDParameterView::spinnerCancelled()
{
    cancelDrag();
}

// Commits one typed number and leaves the other channel as stored, not as displayed. If no unit
// conversion applies, a stored Y of 1.23456 shows as 1.235 and is still 1.23456 after X is typed.
void PointDParameterView::typedChannel(int channel, double shown)
{
    if (!model() || !d->parameter)
        return;
    emit beganEditing();
    QList<double> channels = d->parameter->variantToValues(value());
    if (channel == 0)
        d->running.x = shown;
    else
        d->running.y = shown;
    // The list comes from the parameter and may be shorter than two, so the index is checked
    // before the write.
    if (channel < channels.size())
        channels[channel] = UnitManager::convertValue(shown, unit(), NoUnit, resolution());
    // valueChanged is emitted only when commitEdit reports true, but finishedEditing follows every
    // beganEditing.
    if (commitEdit(d->parameter->valuesToVariant(channels)))
        emit valueChanged();
    emit finishedEditing();
}

void PointDParameterView::xViewUpdated()
{
    if (d->x)
        typedChannel(0, d->x->value());
}

void PointDParameterView::yViewUpdated()
{
    if (d->y)
        typedChannel(1, d->y->value());
}

void PointDParameterView::spinnerUpdated()
{
    if (!model() || !d->parameter || !d->edit)
        return;
    emit beganEditing();
    // Both channels are taken from the edit, unlike in typedChannel, which keeps the other one
    // from the stored value.
    d->running = d->edit->value();
    const Unit u = unit();
    const QList<double> channels{UnitManager::convertValue(d->running.x, u, NoUnit, resolution()),
                                 UnitManager::convertValue(d->running.y, u, NoUnit, resolution())};
    if (commitEdit(d->parameter->valuesToVariant(channels)))
        emit valueChanged();
    emit finishedEditing();
}

void PointDParameterView::linkToggled(bool linked)
{
    // Goes straight to the parameter and not through commitEdit or setValue.
    if (d->parameter)
        d->parameter->setIsValuesLinked(linked);
}

} // namespace krel
