/*
 * Shows a width and a height as two spin boxes or as one point edit, and turns typing and dragging
 * back into parameter values. Stored numbers pass through toShown on their way to the widgets and
 * through toStored on their way back, so the widgets and the running drag value are in the display
 * unit. Layout creates the widgets, fills them and only then connects them. A drag runs from
 * spinnerBegan through spinnerChanged to spinnerEnded or spinnerCancelled.
 */
#include "studio/parameter_views/size_d_parameter_view.h"

#include "studio/parameters/size_d_parameter.h"
#include "studio/parameters/variant_value.h"
#include "studio/parameter_views/number_pair_widgets.h"


namespace krel {

// A size, or a point taken as (x, y) = (width, height); anything else
// converted where Qt can, else (0, 0).
static size_d sizeOfVariant(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<point_d>()) {
        const point_d p = value.value<point_d>();
        return size_d(p.x, p.y);
    }
    return variantAs(value, size_d(0.0, 0.0));
}

// Length units are the bits 1 (pixel) to 128 (point).
static bool isSizeLengthUnit(Unit unit)
{
    // Tests the low byte only: 128 & 0xFF is 128, so a length, while 256 & 0xFF is 0, so none. A
    // unit with no bits set is no length either.
    return (int(unit) & 0xFF) != 0;
}

struct SizeDParameterView::Impl
{
    SizeDParameter* parameter = nullptr;
    // Either width and height are set or edit is. The other methods tell the layout in use from
    // which of them are null.
    ParameterDoubleSpinBox* width = nullptr;
    ParameterDoubleSpinBox* height = nullptr;
    PointDEdit* edit = nullptr;
    // In the display unit.
    size_d start = size_d(0.0, 0.0);

    void createWidgets(bool expanded)
    {
        // Cleared first, so that after a change of layout the pointers of the previous one read as
        // null and not as widgets that are gone.
        width = nullptr;
        height = nullptr;
        edit = nullptr;
        if (expanded) {
            width = createSizeField();
            height = createSizeField();
        } else {
            edit = new PointDEdit(nullptr);
            GeometricParameterView::styleEdit(edit);
            edit->setLabelText(QStringLiteral("W"), QStringLiteral("H"));
        }
    }

    static ParameterDoubleSpinBox* createSizeField()
    {
        // No range: the field keeps the spin box's own.
        ParameterDoubleSpinBox* field = GeometricParameterView::createField();
        field->setMinimumHeight(24);
        // Holds only until metadataDidUpdate sets it again from the unit.
        field->setScaleWithViewport(true);
        field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        return field;
    }
};

SizeDParameterView::SizeDParameterView(AbstractParameterModel* model, SizeDParameter* parameter, int flags,
                                       QWidget* parent)
    : GeometricParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    // The parameter has to be stored before this call, which reads the link state from it. Called
    // from a constructor, it runs this class's layoutView even when a derived class overrides it.
    layoutView();
}

SizeDParameterView::~SizeDParameterView() = default;

ParameterDoubleSpinBox* SizeDParameterView::widthField() const
{
    return d->width;
}

ParameterDoubleSpinBox* SizeDParameterView::heightField() const
{
    return d->height;
}

PointDEdit* SizeDParameterView::sizeEdit() const
{
    return d->edit;
}

void SizeDParameterView::layoutView()
{
    prepareLayout();
    ParameterView::layoutView();
    d->createWidgets(isExpanded());

    // Collapsed, width and height are null here; expanded, edit is.
    setLayout(layoutNumberPair(QStringLiteral("Width: "), d->width, QStringLiteral("Height: "), d->height, d->edit));

    valueDidUpdate(value());
    metadataDidUpdate();

    connectNumberPair(this, d->width, d->height, d->edit);
}

void SizeDParameterView::valueDidUpdate(const QVariant& value)
{
    const size_d stored = sizeOfVariant(value);
    const size_d shown(toShown(stored.width), toShown(stored.height));
    if (d->width && d->height) {
        // The blockers last to the end of the branch, so a number that comes from the model is not
        // announced by the fields as a change of their own.
        const QSignalBlocker widthBlocker(d->width);
        const QSignalBlocker heightBlocker(d->height);
        d->width->setValue(shown.width);
        d->height->setValue(shown.height);
        markShown(d->width);
        markShown(d->height);
    } else if (d->edit) {
        const QSignalBlocker blocker(d->edit);
        d->edit->setSuffix(UnitManager::unitSuffix(unit()));
        d->edit->setValue(point_d(shown.width, shown.height));
        markShown(d->edit);
    }
}

void SizeDParameterView::metadataDidUpdate()
{
    const Unit u = unit();
    const QString suffix = UnitManager::unitSuffix(u);
    const bool length = isSizeLengthUnit(u);
    if (d->width && d->height) {
        for (ParameterDoubleSpinBox* field : {d->width, d->height}) {
            const QSignalBlocker blocker(field);
            field->setSuffix(suffix);
            field->setScaleWithViewport(length);
            // A lock disables the field altogether, while a read-only parameter leaves it enabled
            // and only stops the editing.
            field->setEnabled(!isLocked());
            field->setAllowEditing(!isReadOnly());
            markShown(field);
        }
    } else if (d->edit) {
        // Blocked, setting the link state does not come back as a toggle.
        const QSignalBlocker blocker(d->edit);
        d->edit->setSuffix(suffix);
        d->edit->setScaleWithViewport(length);
        // The link toggle belongs to the point edit, so the expanded fields have no counterpart to
        // this step.
        if (d->parameter) {
            d->edit->setCanLink(d->parameter->canLinkValues());
            d->edit->setIsLinked(d->parameter->isValuesLinked());
        }
        d->edit->setEnabled(!isLocked());
        d->edit->setAllowEditing(!isReadOnly());
        markShown(d->edit);
    }
}

void SizeDParameterView::linkToggled(bool value)
{
    // The link state is the parameter's own and no undoable edit.
    if (d->parameter)
        d->parameter->setIsValuesLinked(value);
}

// The index is the channel, 0 for the width and 1 for the height. The field is null in the
// collapsed layout, and then nothing is committed.
void SizeDParameterView::typed(ParameterDoubleSpinBox* field, int index)
{
    if (field)
        commitField(field, index, toStored(field->value()));
}

void SizeDParameterView::xViewUpdated()
{
    typed(d->width, 0);
}

void SizeDParameterView::yViewUpdated()
{
    typed(d->height, 1);
}

void SizeDParameterView::spinnerUpdated()
{
    // Channels 0 and 1 are the width and the height; storedLength is handed along as the
    // conversion from the shown numbers.
    commitPointEdit(d->edit, 0, 1, &GeometricParameterView::storedLength);
}

void SizeDParameterView::spinnerBegan()
{
    if (!model())
        return;
    dragBegan();
    // The drag goes on from the numbers shown, in the display unit.
    if (d->width && d->height)
        d->start = size_d(d->width->value(), d->height->value());
    else if (d->edit)
        d->start = size_d(d->edit->xField()->value(), d->edit->yField()->value());
}

void SizeDParameterView::spinnerChanged(point_d delta)
{
    // A step that arrives outside a gesture is dropped, and so is one without a model or a
    // parameter to shift.
    if (!model() || !isInGesture() || !d->parameter)
        return;
    const double scale = dragScale();
    // The result becomes the starting point of the next step, so each delta counts from the step
    // before and not from the press. At a drag scale of 0.5 a delta of (4, 0) reaches shiftValue
    // as (2, 0).
    d->start = sizeOfVariant(d->parameter->shiftValue(QVariant::fromValue(d->start),
                                                      point_d(delta.x * scale, delta.y * scale), 0));
    // Only the written copy is converted to stored units; d->start stays in the display unit for
    // the next step.
    setValue(QVariant::fromValue(size_d(toStored(d->start.width), toStored(d->start.height))));
}

void SizeDParameterView::xSpinnerChanged(double value)
{
    // The height gets a delta of 0, but both channels still pass through shiftValue and are
    // written again.
    spinnerChanged(point_d(value, 0.0));
}

void SizeDParameterView::ySpinnerChanged(double value)
{
    spinnerChanged(point_d(0.0, value));
}

void SizeDParameterView::spinnerEnded()
{
    dragEnded();
}

void SizeDParameterView::spinnerCancelled()
{
    dragCancelled();
}

} // namespace krel
