/*
 * Keeps one stored rectangle and two alternative sets of widgets in step. The layout pass builds
 * either four fields or two point edits, fills them from the model's value and connects their
 * signals to the slots. Typed input goes back one component or one pair at a time through the base
 * class's commit functions, while a drag keeps a running rectangle and writes it whole at each
 * step. Values pass through toShown on the way to the widgets and through a stored conversion when
 * typed values return. Which widget pointers are null tells the update methods which layout is in
 * place.
 */
#include "studio/parameter_views/rect_d_parameter_view.h"

#include "studio/parameters/rect_d_parameter.h"
#include "studio/parameters/variant_value.h"
#include "studio/widgets/parameter_spin_box.h"
#include "studio/widgets/point_edit.h"

#include <QBoxLayout>
#include <QLabel>

#include <array>

namespace krel {

// A value that is no rectangle counts as the zero rectangle.
static rect_d rectOfVariant(const QVariant& value)
{
    return variantAs(value, rect_d(0.0, 0.0, 0.0, 0.0));
}

struct RectDParameterView::Impl
{
    RectDParameter* parameter = nullptr;
    std::array<ParameterDoubleSpinBox*, 4> fields {};
    PointDEdit* position = nullptr;
    PointDEdit* size = nullptr;
    // The running rectangle of a drag, in stored units: taken from the model when the drag begins
    // and replaced by the result of each step.
    rect_d start = rect_d(0.0, 0.0, 0.0, 0.0);

    void createWidgets(bool expanded)
    {
        // Both sets are cleared first, because the update methods and accessors take a non-null
        // pointer to mean that its layout is in place. A pointer left from the previous layout
        // would send them to the wrong widgets.
        fields.fill(nullptr);
        position = nullptr;
        size = nullptr;
        if (expanded) {
            for (ParameterDoubleSpinBox*& field : fields) {
                field = GeometricParameterView::createField();
                // Set before the first value arrives, since a spin box clamps a value to the range
                // it has at that moment.
                if (parameter)
                    field->setRange(parameter->minimum(), parameter->maximum());
            }
        } else {
            position = new PointDEdit(nullptr);
            GeometricParameterView::styleEdit(position);
            size = new PointDEdit(nullptr);
            GeometricParameterView::styleEdit(size);
            size->setLabelText(QStringLiteral("w"), QStringLiteral("h"));
        }
    }
};

RectDParameterView::RectDParameterView(AbstractParameterModel* model, RectDParameter* parameter, int flags,
                                       QWidget* parent)
    : GeometricParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    // Comes after the parameter is stored, because building the expanded fields reads its minimum
    // and maximum.
    layoutView();
}

RectDParameterView::~RectDParameterView() = default;

ParameterDoubleSpinBox* RectDParameterView::field(int index) const
{
    // The bounds are tested before the cast, which would turn -1 into a huge index. In the
    // collapsed layout a valid index still gives null.
    return index >= 0 && index < 4 ? d->fields[size_t(index)] : nullptr;
}

PointDEdit* RectDParameterView::positionEdit() const
{
    return d->position;
}

PointDEdit* RectDParameterView::sizeEdit() const
{
    return d->size;
}

static QHBoxLayout* rectViewRow()
{
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    return row;
}

void RectDParameterView::layoutView()
{
    prepareLayout();
    ParameterView::layoutView();
    // Every pass makes new widgets, so filling and connecting them below has to be repeated on
    // every pass too.
    d->createWidgets(isExpanded());

    if (isExpanded()) {
        auto* column = new QVBoxLayout();
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        static const char* const labels[] = {"X: ", "Y: ", "Width: ", "Height: "};
        for (size_t i = 0; i < 4; ++i) {
            QHBoxLayout* row = rectViewRow();
            row->addWidget(new QLabel(QString::fromLatin1(labels[i])));
            row->addWidget(d->fields[i]);
            column->addLayout(row);
        }
        setLayout(column);
    } else {
        QHBoxLayout* row = rectViewRow();
        row->addWidget(d->position);
        row->addWidget(d->size);
        setLayout(row);
    }

    valueDidUpdate(value());
    metadataDidUpdate();

    if (isExpanded()) {
        // The fields' shift signals stay unconnected: dragging on a field
        // changes nothing.
        connect(d->fields[0], &QAbstractSpinBox::editingFinished, this, &RectDParameterView::uiUpdatedX);
        connect(d->fields[1], &QAbstractSpinBox::editingFinished, this, &RectDParameterView::uiUpdatedY);
        connect(d->fields[2], &QAbstractSpinBox::editingFinished, this, &RectDParameterView::uiUpdatedX2);
        connect(d->fields[3], &QAbstractSpinBox::editingFinished, this, &RectDParameterView::uiUpdatedY2);
    } else {
        connect(d->position, &PointDEdit::beginShifting, this, &RectDParameterView::spinnerBegan);
        connect(d->position, &PointDEdit::valueShifted, this, &RectDParameterView::positionSpinnerChanged);
        connect(d->position, &PointDEdit::endShifting, this, &RectDParameterView::spinnerEnded);
        connect(d->position, &PointDEdit::editingFinished, this, &RectDParameterView::positionSpinnerUpdated);
        connect(d->size, &PointDEdit::beginShifting, this, &RectDParameterView::spinnerBegan);
        connect(d->size, &PointDEdit::valueShifted, this, &RectDParameterView::sizeSpinnerChanged);
        connect(d->size, &PointDEdit::endShifting, this, &RectDParameterView::spinnerEnded);
        connect(d->size, &PointDEdit::editingFinished, this, &RectDParameterView::sizeSpinnerUpdated);
    }
}

// The rectangle's x2 and y2 carry width and height, not the far corner. With equal shown and
// stored units, (10, 20, 30, 40) shows position 10, 20 and size 30, 40. Signals are blocked while
// the widgets are filled, so a value coming from the model is not taken for an edit and written
// back. markShown follows setValue so that it meets the widget with its new value.
void RectDParameterView::valueDidUpdate(const QVariant& value)
{
    const rect_d r = rectOfVariant(value);
    const std::array<double, 4> shown = {toShown(r.x1), toShown(r.y1), toShown(r.x2), toShown(r.y2)};
    if (d->fields[0]) {
        for (size_t i = 0; i < 4; ++i) {
            const QSignalBlocker blocker(d->fields[i]);
            d->fields[i]->setValue(shown[i]);
            markShown(d->fields[i]);
        }
    } else if (d->position && d->size) {
        const QSignalBlocker positionBlocker(d->position);
        const QSignalBlocker sizeBlocker(d->size);
        d->position->setValue(point_d(shown[0], shown[1]));
        d->size->setValue(point_d(shown[2], shown[3]));
        markShown(d->position);
        markShown(d->size);
    }
}

void RectDParameterView::metadataDidUpdate()
{
    const QString suffix = UnitManager::unitSuffix(unit());
    if (d->fields[0]) {
        for (ParameterDoubleSpinBox* field : d->fields) {
            const QSignalBlocker blocker(field);
            field->setSuffix(suffix);
            if (d->parameter)
                field->setRange(d->parameter->minimum(), d->parameter->maximum());
            field->setEnabled(!isLocked());
            field->setAllowEditing(!isReadOnly());
        }
    } else if (d->position && d->size) {
        for (PointDEdit* edit : {d->position, d->size}) {
            const QSignalBlocker blocker(edit);
            edit->setSuffix(suffix);
            edit->setEnabled(!isLocked());
            edit->setAllowEditing(!isReadOnly());
        }
    }
    // The value is shown again because a new unit changes the converted numbers and a new range
    // may have clamped what a field held.
    valueDidUpdate(value());
}

// The index names both the field and the rectangle component it commits. In the collapsed layout
// there is no field, and the call does nothing.
void RectDParameterView::typed(int index)
{
    if (ParameterDoubleSpinBox* field = this->field(index))
        commitField(field, index, toStored(field->value()));
}

void RectDParameterView::uiUpdatedX()
{
    typed(0);
}

void RectDParameterView::uiUpdatedY()
{
    typed(1);
}

void RectDParameterView::uiUpdatedX2()
{
    typed(2);
}

void RectDParameterView::uiUpdatedY2()
{
    typed(3);
}

// Commits two neighbouring components: first 0 gives 0 and 1, the position; first 2 gives 2 and 3,
// the size. The conversion to stored units is passed along as a function instead of being applied
// here.
void RectDParameterView::editUpdated(PointDEdit* edit, int first)
{
    commitPointEdit(edit, first, first + 1, &GeometricParameterView::storedLength);
}

void RectDParameterView::positionSpinnerUpdated()
{
    editUpdated(d->position, 0);
}

void RectDParameterView::sizeSpinnerUpdated()
{
    editUpdated(d->size, 2);
}

void RectDParameterView::spinnerBegan()
{
    if (!model())
        return;
    dragBegan();
    // Later steps build on this copy, so it must be taken before the first shift arrives.
    d->start = rectOfVariant(value());
}

// Each delta is a step from the previous result, not a distance from the start of the drag. At a
// scale of 0.5, two deltas of (4, 0) each pass (2, 0) to shiftValue, the second applied to the
// rectangle the first produced. Selector 0 stands for a drag on the position edit, 1 for one on
// the size edit. Steps outside a gesture are ignored, as the running rectangle would be stale.
void RectDParameterView::shifted(const point_d& delta, int selector)
{
    if (!model() || !isInGesture() || !d->parameter)
        return;
    const double scale = dragScale();
    d->start = rectOfVariant(
        d->parameter->shiftValue(QVariant::fromValue(d->start), point_d(delta.x * scale, delta.y * scale), selector));
    // The whole running rectangle: a change made elsewhere during the drag
    // is overwritten by the next step.
    setValue(QVariant::fromValue(d->start));
}

void RectDParameterView::positionSpinnerChanged(point_d delta)
{
    shifted(delta, 0);
}

void RectDParameterView::sizeSpinnerChanged(point_d delta)
{
    shifted(delta, 1);
}

void RectDParameterView::spinnerEnded()
{
    dragEnded();
}

} // namespace krel
