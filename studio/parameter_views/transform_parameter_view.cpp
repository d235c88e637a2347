/*
 * Shows a layer transform as X and Y fields when expanded, or as translation, pivot, rotation and
 * scale widgets when collapsed. Translation and pivot are converted to the display unit, scale is
 * shown in percent and rotation as it is stored. Typing commits the channels of the widget
 * concerned, while a drag keeps a running transform, shifts it through the parameter and writes it
 * whole at each step. Layout creates the widgets, fills them and connects them last.
 */
#include "studio/parameter_views/transform_parameter_view.h"

#include "studio/parameters/transform_parameter.h"
#include "studio/parameters/variant_value.h"
#include "studio/widgets/parameter_spin_box.h"
#include "studio/widgets/point_edit.h"

#include <QBoxLayout>
#include <QLabel>

namespace krel {

// The channel indices of the parameter's values.
enum TransformChannel : int { ChannelTx = 0, ChannelTy, ChannelSx, ChannelSy, ChannelRot, ChannelPx, ChannelPy };

// Anything that is no layer transform counts as the identity.
static LayerTransform transformOfVariant(const QVariant& value)
{
    return variantAs(value, LayerTransform());
}

struct TransformParameterView::Impl
{
    TransformParameter* parameter = nullptr;
    // x and y exist only in the expanded layout, which has fields for the translation alone; the
    // four widgets after them exist only in the collapsed one. The null pointers tell the other
    // methods which layout is in use.
    ParameterDoubleSpinBox* x = nullptr;
    ParameterDoubleSpinBox* y = nullptr;
    PointDEdit* translate = nullptr;
    PointDEdit* pivot = nullptr;
    ParameterDoubleSpinBox* rotation = nullptr;
    PointDEdit* scale = nullptr;
    // The running value of a drag, with lengths in stored units and scale in factors. It is set
    // when the drag begins and moves on with each step.
    LayerTransform start;

    void createWidgets(bool expanded)
    {
        // Cleared first, so that no pointer of the previous layout outlives a change between
        // expanded and collapsed.
        x = y = rotation = nullptr;
        translate = pivot = scale = nullptr;
        if (expanded) {
            x = createTransformField();
            y = createTransformField();
        } else {
            translate = createEdit(QStringLiteral("TX"), QStringLiteral("TY"));
            pivot = createEdit(QStringLiteral("PX"), QStringLiteral("PY"));
            rotation = createTransformField();
            scale = createEdit(QStringLiteral("SX"), QStringLiteral("SY"));
        }
    }

    ParameterDoubleSpinBox* createTransformField() const
    {
        ParameterDoubleSpinBox* field = GeometricParameterView::createField();
        // Without a parameter the field keeps the range it got from createField.
        if (parameter)
            field->setRange(parameter->minimum(), parameter->maximum());
        field->setMinimumHeight(24);
        field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        return field;
    }

    static PointDEdit* createEdit(const QString& xName, const QString& yName)
    {
        auto* edit = new PointDEdit(nullptr);
        GeometricParameterView::styleEdit(edit);
        edit->setLabelText(xName, yName);
        return edit;
    }
};

TransformParameterView::TransformParameterView(AbstractParameterModel* model, TransformParameter* parameter,
                                               int flags, QWidget* parent)
    : GeometricParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    // Comes after the parameter is stored, because the fields take their range from it as they are
    // created.
    layoutView();
}

TransformParameterView::~TransformParameterView() = default;

ParameterDoubleSpinBox* TransformParameterView::xField() const
{
    return d->x;
}

ParameterDoubleSpinBox* TransformParameterView::yField() const
{
    return d->y;
}

PointDEdit* TransformParameterView::translateEdit() const
{
    return d->translate;
}

PointDEdit* TransformParameterView::pivotEdit() const
{
    return d->pivot;
}

PointDEdit* TransformParameterView::scaleEdit() const
{
    return d->scale;
}

ParameterDoubleSpinBox* TransformParameterView::rotationField() const
{
    return d->rotation;
}

void TransformParameterView::layoutView()
{
    prepareLayout();
    ParameterView::layoutView();
    d->createWidgets(isExpanded());

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (isExpanded()) {
        for (auto row : {qMakePair(QStringLiteral("X: "), d->x), qMakePair(QStringLiteral("Y: "), d->y)}) {
            auto* line = new QHBoxLayout();
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(2);
            line->addWidget(new QLabel(row.first));
            line->addWidget(row.second);
            column->addLayout(line);
        }
    } else {
        column->addWidget(d->translate);
        column->addWidget(d->pivot);
        column->addWidget(d->rotation);
        column->addWidget(d->scale);
    }
    // Makes the view the parent of the widgets in the column.
    setLayout(column);

    valueDidUpdate(value());
    metadataDidUpdate();

    // Begin, end and cancel lead to the same slots for every spin box. Only the slots for typing
    // and for a drag step differ, and through them each field is tied to its channel.
    auto connectField = [this](ParameterDoubleSpinBox* field, void (TransformParameterView::*typed)(),
                               void (TransformParameterView::*step)(double)) {
        connect(field, &QAbstractSpinBox::editingFinished, this, typed);
        connect(field, &ParameterDoubleSpinBox::valueShifted, this, step);
        connect(field, &ParameterDoubleSpinBox::beginShifting, this, &TransformParameterView::spinnerBegan);
        connect(field, &ParameterDoubleSpinBox::endShifting, this, &TransformParameterView::spinnerEnded);
        connect(field, &ParameterDoubleSpinBox::cancelShifting, this, &TransformParameterView::spinnerCancelled);
    };
    // The same scheme for the point edits, whose steps carry a movement in both directions at
    // once.
    auto connectEdit = [this](PointDEdit* edit, void (TransformParameterView::*typed)(),
                              void (TransformParameterView::*step)(point_d)) {
        connect(edit, &PointDEdit::beginShifting, this, &TransformParameterView::spinnerBegan);
        connect(edit, &PointDEdit::endShifting, this, &TransformParameterView::spinnerEnded);
        connect(edit, &PointDEdit::valueShifted, this, step);
        connect(edit, &PointDEdit::editingFinished, this, typed);
    };
    if (isExpanded()) {
        connectField(d->x, &TransformParameterView::xViewUpdated, &TransformParameterView::xSpinnerChanged);
        connectField(d->y, &TransformParameterView::yViewUpdated, &TransformParameterView::ySpinnerChanged);
    } else {
        connectEdit(d->translate, &TransformParameterView::positionUpdated, &TransformParameterView::positionChanged);
        connectEdit(d->scale, &TransformParameterView::scaleUpdated, &TransformParameterView::scaleChanged);
        connectEdit(d->pivot, &TransformParameterView::pivotUpdated, &TransformParameterView::pivotChanged);
        connectField(d->rotation, &TransformParameterView::rotateViewUpdated,
                     &TransformParameterView::rotateSpinnerChanged);
    }
}

void TransformParameterView::valueDidUpdate(const QVariant& value)
{
    const LayerTransform t = transformOfVariant(value);
    // The expanded layout is finished here; scale, rotation and pivot have no widget to update.
    if (d->x && d->y) {
        const QSignalBlocker xBlocker(d->x);
        const QSignalBlocker yBlocker(d->y);
        d->x->setValue(toShown(t.tx));
        d->y->setValue(toShown(t.ty));
        markShown(d->x);
        markShown(d->y);
        return;
    }
    // Null as long as neither set of widgets has been created.
    if (!d->translate)
        return;
    const QString suffix = UnitManager::unitSuffix(unit());
    // All four are blocked until the method returns, so showing a value from the model starts no
    // edit.
    const QSignalBlocker translateBlocker(d->translate);
    const QSignalBlocker pivotBlocker(d->pivot);
    const QSignalBlocker scaleBlocker(d->scale);
    const QSignalBlocker rotationBlocker(d->rotation);
    d->translate->setSuffix(suffix);
    d->translate->setValue(point_d(toShown(t.tx), toShown(t.ty)));
    // The pivot lies in the translation's space: the same unit both ways.
    d->pivot->setSuffix(suffix);
    d->pivot->setValue(point_d(toShown(t.px), toShown(t.py)));
    // Factors become percent: a stored 0.5 shows as 50, and storedScaleFactor turns a typed 50
    // back into 0.5.
    d->scale->setValue(point_d(t.sx * 100.0, t.sy * 100.0));
    // Shown as stored, without toShown, because the display unit applies to lengths only.
    // rotateViewUpdated leaves out the conversion back for the same reason.
    d->rotation->setValue(t.rot);
    markShown(d->translate);
    markShown(d->pivot);
    markShown(d->scale);
    markShown(d->rotation);
}

void TransformParameterView::metadataDidUpdate()
{
    const QString suffix = UnitManager::unitSuffix(unit());
    if (d->x && d->y) {
        for (ParameterDoubleSpinBox* field : {d->x, d->y}) {
            const QSignalBlocker blocker(field);
            field->setSuffix(suffix);
            // The range is set anew, as the parameter's limits may have changed since the field
            // was created.
            if (d->parameter)
                field->setRange(d->parameter->minimum(), d->parameter->maximum());
            field->setEnabled(!isLocked());
            field->setAllowEditing(!isReadOnly());
        }
    } else if (d->translate) {
        for (PointDEdit* edit : {d->translate, d->pivot, d->scale}) {
            const QSignalBlocker blocker(edit);
            // The scale is in percent whatever unit the parameter has; translation and pivot carry
            // the parameter's own suffix.
            edit->setSuffix(edit == d->scale ? UnitManager::unitSuffix(Percent) : suffix);
            edit->setEnabled(!isLocked());
            edit->setAllowEditing(!isReadOnly());
        }
        const QSignalBlocker blocker(d->rotation);
        // Fixed to degrees, independent of the parameter's unit.
        d->rotation->setSuffix(UnitManager::unitSuffix(Degree));
        d->rotation->setEnabled(!isLocked());
        d->rotation->setAllowEditing(!isReadOnly());
    }
    // The values go in again last, because a spin box clamps its number to its range. With a
    // maximum of 100 a value of 150 shows as 100, and raising the maximum to 200 alone would leave
    // the 100 standing.
    valueDidUpdate(value());
}

// The scale edit shows percent.
static double storedScaleFactor(const GeometricParameterView* view, double shown)
{
    // The view is not needed for percent; the argument is there so that the function can be passed
    // to commitPointEdit in the place of storedLength. A shown 150 gives 1.5.
    Q_UNUSED(view)
    return shown / 100.0;
}

void TransformParameterView::positionUpdated()
{
    // Names the two translation channels only; the other parts of the transform are not handed
    // over.
    commitPointEdit(d->translate, ChannelTx, ChannelTy, &GeometricParameterView::storedLength);
}

void TransformParameterView::pivotUpdated()
{
    // Uses the length conversion like the translation, which matches how valueDidUpdate shows the
    // pivot.
    commitPointEdit(d->pivot, ChannelPx, ChannelPy, &GeometricParameterView::storedLength);
}

void TransformParameterView::scaleUpdated()
{
    // The channels take factors, so the percent conversion stands here in the place of the length
    // conversion.
    commitPointEdit(d->scale, ChannelSx, ChannelSy, &storedScaleFactor);
}

void TransformParameterView::rotateViewUpdated()
{
    // Null in the expanded layout, where there is no rotation to commit.
    if (d->rotation)
        commitField(d->rotation, ChannelRot, d->rotation->value());
}

void TransformParameterView::xViewUpdated()
{
    // Null in the collapsed layout, where positionUpdated commits the translation.
    if (d->x)
        commitField(d->x, ChannelTx, toStored(d->x->value()));
}

void TransformParameterView::yViewUpdated()
{
    if (d->y)
        commitField(d->y, ChannelTy, toStored(d->y->value()));
}

void TransformParameterView::spinnerBegan()
{
    if (!model())
        return;
    dragBegan();
    // Taken from the value and not from the widgets: those round to their decimals, and when
    // expanded they lack scale, rotation and pivot, which each step writes back as well.
    d->start = transformOfVariant(value());
}

// The common step behind all the drag slots. The component names the part to move: 0 translation,
// 1 scale, 2 rotation, 3 pivot. These are not channel indices, as the scale is component 1 but
// starts at channel 2.
void TransformParameterView::shifted(const point_d& delta, int component)
{
    // Steps outside a gesture are dropped, so d->start is not shifted before spinnerBegan has set
    // it.
    if (!model() || !isInGesture() || !d->parameter)
        return;
    // The shifted transform is kept as the base of the next step, so each delta is the movement
    // since the last one.
    d->start = transformOfVariant(d->parameter->shiftValue(QVariant::fromValue(d->start), delta, component));
    // The whole running transform: a change made elsewhere during the drag
    // is overwritten by the next step.
    setValue(QVariant::fromValue(d->start));
}

void TransformParameterView::positionChanged(point_d delta)
{
    const double s = dragScale();
    // At a drag scale of 0.5 a movement of (10, 4) is passed on as (5, 2).
    shifted(point_d(delta.x * s, delta.y * s), 0);
}

void TransformParameterView::xSpinnerChanged(double value)
{
    // A field moves one axis, so the other gets 0; both the X and the Y field use the translation
    // component.
    shifted(point_d(value * dragScale(), 0.0), 0);
}

void TransformParameterView::ySpinnerChanged(double value)
{
    shifted(point_d(0.0, value * dragScale()), 0);
}

void TransformParameterView::scaleChanged(point_d delta)
{
    // Percent on screen: a tenth of the movement in factors.
    const double s = dragScale() * 0.1;
    // At a drag scale of 1 a movement of 2 is passed on as 0.2, which is 20 on the percent
    // display.
    shifted(point_d(delta.x * s, delta.y * s), 1);
}

void TransformParameterView::rotateSpinnerChanged(double value)
{
    // Rotation is a single number: it travels in the x of the point, and y stays 0.
    shifted(point_d(value * dragScale(), 0.0), 2);
}

void TransformParameterView::pivotChanged(point_d delta)
{
    const double s = dragScale();
    // Scaled like the translation, without the tenth that the scale needs, because the pivot is a
    // length too.
    shifted(point_d(delta.x * s, delta.y * s), 3);
}

void TransformParameterView::spinnerEnded()
{
    dragEnded();
}

void TransformParameterView::spinnerCancelled()
{
    dragCancelled();
}

} // namespace krel
