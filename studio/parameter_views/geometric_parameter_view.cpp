/*
 * Carries typed edits and spinner drags of a composite number value to the model, channel by
 * channel. A typed field passes through commitField or commitPointEdit, which compare its text
 * with the one remembered in m_shown, and then commitChannels, which merges the new numbers into
 * the current value. A drag opens with dragBegan, stores its steps with setValue and closes with
 * dragEnded. FourChannelParameterView builds its widgets in layoutView and sends both kinds of
 * input through slots that differ in their index. Code that fills a field must call markShown
 * afterwards, or the next loss of focus counts as an edit.
 */
#include "studio/parameter_views/geometric_parameter_view.h"

#include "studio/parameters/double_parameter.h"
#include "studio/widgets/parameter_spin_box.h"
#include "studio/widgets/point_edit.h"
#include "studio/widgets/spinner_widget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointF>

namespace krel {

GeometricParameterView::GeometricParameterView(AbstractParameterModel* model, DoubleParameter* parameter, int flags)
    : ParameterView(model, parameter, flags), m_parameter(parameter)
{
}

GeometricParameterView::~GeometricParameterView()
{
    // The fields go with QWidget's destructor, after this view's members;
    // a focused field finishing its edit then would commit through a view
    // that is half gone. A view being destroyed commits nothing.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

Unit GeometricParameterView::unit() const
{
    return displayUnit(m_parameter ? m_parameter->unit() : NoUnit);
}

// The converter sees stored numbers as NoUnit. toStored is the same conversion with the units
// swapped and the same resolution, so the two must be changed together.
double GeometricParameterView::toShown(double stored) const
{
    return UnitManager::convertValue(stored, NoUnit, unit(), resolution());
}

double GeometricParameterView::toStored(double shown) const
{
    return UnitManager::convertValue(shown, unit(), NoUnit, resolution());
}

ParameterDoubleSpinBox* GeometricParameterView::createField()
{
    auto* field = new ParameterDoubleSpinBox(nullptr);
    field->setAlignment(Qt::AlignLeft);
    // Three decimals are all the text keeps: without a unit conversion, 0.33333 shows as 0.333,
    // and reading the field back would store 0.333. Edits are therefore judged by text, in
    // isUnchanged, and not by number.
    field->setDecimals(3);
    field->setMinimumWidth(40);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setProperty("styleClass", QStringLiteral("parameterField"));
    return field;
}

void GeometricParameterView::styleEdit(PointDEdit* edit)
{
    // Equal limits fix the height at 24 pixels, whatever the vertical size policy below says.
    edit->setMinimumHeight(24);
    edit->setMaximumHeight(24);
    edit->setMinimumWidth(40);
    edit->setProperty("styleClass", QStringLiteral("parameterField"));
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// The remembered text includes the suffix, so this has to run after suffix, range and value are
// all set.
void GeometricParameterView::markShown(QAbstractSpinBox* field)
{
    if (field)
        m_shown.insert(field, field->text());
}

void GeometricParameterView::markShown(PointDEdit* edit)
{
    if (!edit)
        return;
    markShown(edit->xField());
    markShown(edit->yField());
}

// A field that was never marked counts as changed, so its commit goes through.
bool GeometricParameterView::isUnchanged(QAbstractSpinBox* field) const
{
    const auto it = m_shown.constFind(field);
    return it != m_shown.constEnd() && field->text() == it.value();
}

// The keys are plain addresses. A new field created where a deleted one stood would otherwise
// inherit the old field's text and could have a real edit ignored.
void GeometricParameterView::forgetShown()
{
    m_shown.clear();
}

bool GeometricParameterView::commitChannels(const QList<QPair<int, double>>& channels)
{
    // The early return comes before beganEditing, so listeners get beganEditing and
    // finishedEditing as a pair or not at all.
    if (!model() || !m_parameter || channels.isEmpty())
        return false;
    emit beganEditing();
    // Starts from the model's value, not from the rounded texts of the other fields: with 1, 2, 3,
    // 4 stored and the pair (2, 9) given, 1, 2, 9, 4 is committed. An index outside the value is
    // skipped.
    QList<double> values = m_parameter->variantToValues(value());
    for (const auto& channel : channels)
        if (channel.first >= 0 && channel.first < values.size())
            values[channel.first] = channel.second;
    // A refused value is shown again from the model.
    const bool changed = commitEdit(m_parameter->valuesToVariant(values));
    emit finishedEditing();
    return changed;
}

// The caller has already converted the number, but for an untouched field it is only the rounded
// display, so the text check drops it here.
void GeometricParameterView::commitField(QAbstractSpinBox* field, int channel, double stored)
{
    if (!field || isUnchanged(field))
        return;
    if (commitChannels({{channel, stored}}))
        // The field reports the commit again when it loses focus.
        markShown(field);
}

// Both fields are gathered into one list, so a change of x and y together is a single commit. If
// only y was retyped, the list holds the y channel alone; if neither was, it is empty and
// commitChannels returns false. The function pointer lets the caller choose how a number becomes
// its stored form.
void GeometricParameterView::commitPointEdit(PointDEdit* edit, int xChannel, int yChannel,
                                             double (*toStoredForm)(const GeometricParameterView*, double))
{
    if (!edit)
        return;
    // A field whose text is the one shown keeps its channel at full
    // precision (with the link on, the edit rewrote y itself).
    const point_d typed = edit->value();
    QList<QPair<int, double>> channels;
    if (!isUnchanged(edit->xField()))
        channels.append({xChannel, toStoredForm(this, typed.x)});
    if (!isUnchanged(edit->yField()))
        channels.append({yChannel, toStoredForm(this, typed.y)});
    if (commitChannels(channels))
        markShown(edit);
}

// Has the signature that commitPointEdit takes; being static, it receives the view as an argument
// in place of this.
double GeometricParameterView::storedLength(const GeometricParameterView* view, double shown)
{
    return view->toStored(shown);
}

void GeometricParameterView::dragBegan()
{
    beginDrag();
}

void GeometricParameterView::dragEnded()
{
    endDrag();
}

void GeometricParameterView::dragCancelled()
{
    cancelDrag();
}

// Has to run before the old widgets go: a spinner deleted in mid-drag could no longer report its
// end, and the gesture would stay open.
void GeometricParameterView::prepareLayout()
{
    if (isInGesture())
        endDrag();
    forgetShown();
}

// --- four channels ---------------------------------------------------------

FourChannelParameterView::FourChannelParameterView(AbstractParameterModel* model, DoubleParameter* parameter,
                                                   int flags)
    : GeometricParameterView(model, parameter, flags), m_parameter(parameter)
{
}

FourChannelParameterView::~FourChannelParameterView() = default;

// Called from the derived constructor, because layoutView needs channelsOf, range and label, which
// are pure virtual and have no body while this class's own constructor runs. The empty variant
// makes m_start the member's fallback value until a drag begins.
void FourChannelParameterView::initialise()
{
    m_start = channelsOf(QVariant());
    layoutView();
}

ParameterDoubleSpinBox* FourChannelParameterView::field(int index) const
{
    return index >= 0 && index < 4 ? m_fields[size_t(index)] : nullptr;
}

SpinnerWidget* FourChannelParameterView::spinner(int index) const
{
    return index >= 0 && index < 4 ? m_spinners[size_t(index)] : nullptr;
}

// The default adds nothing. An override runs after the first setRange, but metadataDidUpdate sets
// the range again, so a range changed here would not last.
void FourChannelParameterView::styleField(ParameterDoubleSpinBox* field) const
{
    Q_UNUSED(field)
}

void FourChannelParameterView::layoutView()
{
    prepareLayout();
    ParameterView::layoutView();
    // Cleared on each rebuild, so that the collapsed layout, which makes no spinners, is not left
    // with pointers from an expanded one.
    m_fields.fill(nullptr);
    m_spinners.fill(nullptr);
    for (int i = 0; i < 4; ++i) {
        ParameterDoubleSpinBox* field = createField();
        const QPair<double, double> limits = range(i);
        field->setRange(limits.first, limits.second);
        styleField(field);
        m_fields[size_t(i)] = field;
    }
    // The spinners belong to the expanded layout only: collapsed, they
    // would be neither placed nor shown.
    if (isExpanded()) {
        for (int i = 0; i < 4; ++i) {
            auto* spinner = new SpinnerWidget(nullptr);
            spinner->setMinimumWidth(20);
            spinner->setDirection(SpinnerWidget::Horizontal);
            m_spinners[size_t(i)] = spinner;
        }
        auto* grid = new QGridLayout();
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(2);
        for (int i = 0; i < 4; ++i) {
            grid->addWidget(new QLabel(label(i)), i, 0);
            grid->addWidget(m_fields[size_t(i)], i, 1);
            grid->addWidget(m_spinners[size_t(i)], i, 2);
        }
        setLayout(grid);
    } else {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        row->addWidget(m_fields[0]);
        row->addWidget(m_fields[1]);
        // The wider gap separates the first pair of channels from the second.
        row->addSpacing(6);
        row->addWidget(m_fields[2]);
        row->addWidget(m_fields[3]);
        setLayout(row);
    }

    valueDidUpdate(value());
    metadataDidUpdate();

    // The three tables are in channel order: entry i must be the slot that passes i to typed or
    // shifted, or a field would write to another field's channel.
    void (FourChannelParameterView::*typedSlots[4])() = {
        &FourChannelParameterView::uiUpdatedX, &FourChannelParameterView::uiUpdatedY,
        &FourChannelParameterView::uiUpdatedX2, &FourChannelParameterView::uiUpdatedY2};
    void (FourChannelParameterView::*beganSlots[4])() = {
        &FourChannelParameterView::xSpinnerBegan, &FourChannelParameterView::ySpinnerBegan,
        &FourChannelParameterView::x2SpinnerBegan, &FourChannelParameterView::y2SpinnerBegan};
    void (FourChannelParameterView::*changedSlots[4])(QPointF) = {
        &FourChannelParameterView::xSpinnerChanged, &FourChannelParameterView::ySpinnerChanged,
        &FourChannelParameterView::x2SpinnerChanged, &FourChannelParameterView::y2SpinnerChanged};
    for (size_t i = 0; i < 4; ++i) {
        connect(m_fields[i], &QAbstractSpinBox::editingFinished, this, typedSlots[i]);
        if (SpinnerWidget* spinner = m_spinners[i]) {
            connect(spinner, &SpinnerWidget::valueChanged, this, changedSlots[i]);
            connect(spinner, &SpinnerWidget::beginEditing, this, beganSlots[i]);
            // One slot serves all four spinners, since ending a drag needs no index.
            connect(spinner, &SpinnerWidget::endEditing, this, &FourChannelParameterView::spinnersEnded);
        }
    }
}

void FourChannelParameterView::valueDidUpdate(const QVariant& value)
{
    const Channels channels = channelsOf(value);
    for (size_t i = 0; i < 4; ++i) {
        ParameterDoubleSpinBox* field = m_fields[i];
        if (!field)
            continue;
        const QSignalBlocker blocker(field);
        field->setValue(toShown(channels[i]));
        // setValue rounds and may clamp to the range. Remembering the text that results keeps such
        // a display from being committed when the field merely loses focus.
        markShown(field);
    }
}

void FourChannelParameterView::metadataDidUpdate()
{
    const Channels channels = channelsOf(value());
    const QString suffix = UnitManager::unitSuffix(unit());
    for (size_t i = 0; i < 4; ++i) {
        ParameterDoubleSpinBox* field = m_fields[i];
        if (!field)
            continue;
        const QSignalBlocker blocker(field);
        field->setSuffix(suffix);
        const QPair<double, double> limits = range(int(i));
        field->setRange(limits.first, limits.second);
        // Set anew because the unit may have changed and setRange may have clamped the old number.
        // markShown comes last, to remember the text with the new suffix.
        field->setValue(toShown(channels[i]));
        field->setEnabled(!isLocked());
        field->setAllowEditing(!isReadOnly());
        markShown(field);
    }
}

void FourChannelParameterView::typed(int index)
{
    // The explicit this-> is needed: the local pointer named field already hides the method inside
    // its own initialiser.
    if (ParameterDoubleSpinBox* field = this->field(index))
        commitField(field, index, toStored(field->value()));
}

void FourChannelParameterView::uiUpdatedX()
{
    typed(0);
}

void FourChannelParameterView::uiUpdatedY()
{
    typed(1);
}

void FourChannelParameterView::uiUpdatedX2()
{
    typed(2);
}

void FourChannelParameterView::uiUpdatedY2()
{
    typed(3);
}

void FourChannelParameterView::began()
{
    if (!model())
        return;
    dragBegan();
    // Taken afresh at each press, so a drag starts from the current value and not from where the
    // last one stopped.
    m_start = channelsOf(value());
}

void FourChannelParameterView::xSpinnerBegan()
{
    began();
}

void FourChannelParameterView::ySpinnerBegan()
{
    began();
}

void FourChannelParameterView::x2SpinnerBegan()
{
    began();
}

void FourChannelParameterView::y2SpinnerBegan()
{
    began();
}

void FourChannelParameterView::shifted(int index, const QPointF& delta)
{
    // One pixel of movement is one stored unit: no drag scale, no unit.
    if (!model() || !isInGesture() || !m_parameter || index < 0 || index > 3)
        return;
    // The shifted result goes back into m_start, so each step builds on the one before and not on
    // what the model made of it. A step outside a gesture, such as after a rebuild ended the drag,
    // has already been dropped above.
    m_start = channelsOf(m_parameter->shiftValue(variantOf(m_start), point_d(delta.x(), delta.y()),
                                                 shiftSelector(index)));
    // Only the dragged channel comes from the drag; a change made elsewhere
    // meanwhile keeps the others.
    Channels current = channelsOf(value());
    // With index 1, a drag at 0, 12, 0, 0 and a model that now holds 5, 10, 0, 0, the stored value
    // is 5, 12, 0, 0.
    current[size_t(index)] = m_start[size_t(index)];
    setValue(variantOf(current));
}

void FourChannelParameterView::xSpinnerChanged(QPointF delta)
{
    shifted(0, delta);
}

void FourChannelParameterView::ySpinnerChanged(QPointF delta)
{
    shifted(1, delta);
}

void FourChannelParameterView::x2SpinnerChanged(QPointF delta)
{
    shifted(2, delta);
}

void FourChannelParameterView::y2SpinnerChanged(QPointF delta)
{
    shifted(3, delta);
}

void FourChannelParameterView::spinnersEnded()
{
    dragEnded();
}

} // namespace krel
