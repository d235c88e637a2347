/*
 * Builds a form for a decimal parameter's limits, value and unit, and writes each field back as it
 * is committed. The rows live in an inner widget that relayout empties and fills again from the
 * parameter, while an outer widget keeps its place in the base editor. Field edits go to the
 * parameter and then through testLimits, which keeps the shown value between the two limit boxes.
 * Switching a limit on or off stores a new limit first and rebuilds the form shortly after, so the
 * parameter is what carries the state across a rebuild.
 */
#include "studio/parameter_views/double_editor.h"

#include "studio/core/qdrawing_utils.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/double_parameter.h"
#include "studio/widgets/krel_spin_box.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace krel {

// The two ends of the double range stand for "no limit". lowest() is needed for the lower end
// because numeric_limits<double>::min() is the smallest positive normal value, not the most
// negative one.
static constexpr double kDoubleLowest = std::numeric_limits<double>::lowest();
static constexpr double kDoubleHighest = std::numeric_limits<double>::max();

// The inner and outer widgets last as long as the editor; relayout replaces the form, buttons,
// boxes and combo.
struct DoubleEditor::Impl
{
    QFormLayout* form = nullptr;
    DoubleParameter* parameter = nullptr;
    QWidget* inner = nullptr;
    QWidget* outer = nullptr;
    QPushButton* hasMinimum = nullptr;
    QPushButton* hasMaximum = nullptr;
    KrelDoubleSpinBox* minimum = nullptr;
    KrelDoubleSpinBox* maximum = nullptr;
    KrelDoubleSpinBox* value = nullptr;
    QComboBox* unit = nullptr;
};

static KrelDoubleSpinBox* makeDecimalBox(QWidget* parent, double value)
{
    auto* box = new KrelDoubleSpinBox(parent);
    // The range comes before the value, since a Qt spin box clamps to its current range and starts
    // with 0 to 99.99: a value of 250 set first would be cut to 99.99.
    box->setRange(kDoubleLowest, kDoubleHighest);
    box->setValue(value);
    box->setProperty("styleClass", QStringLiteral("parameterField"));
    box->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    return box;
}

DoubleEditor::DoubleEditor(AbstractParameterModel* model, DoubleParameter* parameter)
    : BaseParameterEditor(model, parameter), d(std::make_unique<Impl>())
{
    d->parameter = parameter;
    d->inner = new QWidget();
    d->outer = new QWidget();
    auto* outerLayout = new QVBoxLayout(d->outer);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    outerLayout->setSpacing(0);
    outerLayout->addWidget(d->inner);
    // The stretch takes up spare height, so the form stays at the top.
    outerLayout->addStretch();
    addWidget(d->outer);
    relayout();
}

DoubleEditor::~DoubleEditor() = default;

void DoubleEditor::relayout()
{
    // The old rows and layout have to be gone first, because Qt does not install a new layout on a
    // widget that still has one.
    QDrawingUtils::clearWidget(d->inner);
    d->form = new QFormLayout();
    d->form->setContentsMargins(0, 0, 0, 0);
    d->form->setSpacing(2);
    d->form->setHorizontalSpacing(4);
    d->form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    DoubleParameter* p = d->parameter;
    const double minimum = p ? p->minimum() : kDoubleLowest;
    const double maximum = p ? p->maximum() : kDoubleHighest;

    // No separate flag is stored: a limit counts as present when it differs from the end of the
    // range. A minimum of 0 shows the button checked; with no parameter both buttons are off.
    d->hasMinimum = createLimitButton(d->inner, minimum > kDoubleLowest);
    connect(d->hasMinimum, &QPushButton::toggled, this, &DoubleEditor::toggleMin);
    d->minimum = makeDecimalBox(d->inner, minimum);
    connect(d->minimum, &QAbstractSpinBox::editingFinished, this, &DoubleEditor::setMin);
    d->hasMaximum = createLimitButton(d->inner, maximum < kDoubleHighest);
    connect(d->hasMaximum, &QPushButton::toggled, this, &DoubleEditor::toggleMax);
    d->maximum = makeDecimalBox(d->inner, maximum);
    connect(d->maximum, &QAbstractSpinBox::editingFinished, this, &DoubleEditor::setMax);
    d->value = makeDecimalBox(d->inner, p ? p->value().toDouble() : 0.0);
    connect(d->value, &QAbstractSpinBox::editingFinished, this, &DoubleEditor::setValue);

    d->form->addRow(QStringLiteral("Has Minimum"), d->hasMinimum);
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

    static const struct
    {
        const char* name;
        int unit;
    } units[] = {{"None", NoUnit},   {"Percent", Percent}, {"Pixel", Pixel}, {"Point", Point},
                 {"Inch", Inch},     {"Feet", Feet},       {"Yard", Yard},   {"Cm", Centimeter},
                 {"Mm", Millimeter},         {"Meter", Meter},     {"Degree", Degree}, {"Radian", Radian}};
    d->unit = new QComboBox(d->inner);
    int current = 0;
    for (const auto& entry : units) {
        // count() is read before the item is added, so it equals the index the item will get. For
        // Pixel, two entries are already in, and current becomes 2. A unit outside the table, or
        // no parameter, leaves the first entry selected.
        if (p && int(p->unit()) == entry.unit)
            current = d->unit->count();
        d->unit->addItem(QString::fromLatin1(entry.name), entry.unit);
    }
    d->unit->setCurrentIndex(current);
    // Connected after the initial selection, so building the form does not write the unit back.
    connect(d->unit, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DoubleEditor::unitChanged);
    d->form->addRow(QStringLiteral("Unit"), d->unit);

    d->inner->setLayout(d->form);
}

void DoubleEditor::testLimits()
{
    // The upper limit is applied first and the lower one last, so the minimum wins if the two
    // cross. With limits 0 and 100, 150 becomes 100 and -5 becomes 0.
    d->value->setValue(std::max(d->minimum->value(), std::min(d->maximum->value(), d->value->value())));
}

void DoubleEditor::setMin()
{
    if (d->parameter)
        d->parameter->setMinimum(d->minimum->value());
    testLimits();
}

void DoubleEditor::setMax()
{
    if (d->parameter)
        d->parameter->setMaximum(d->maximum->value());
    testLimits();
}

void DoubleEditor::setValue()
{
    if (d->parameter) {
        const QVariant typed(d->value->value());
        // A parameter that belongs to a model is changed through that model; only one without a
        // model is set directly.
        if (AbstractParameterModel* owner = d->parameter->model())
            owner->setParameterValue(d->parameter->id(), typed);
        else
            d->parameter->setValue(typed);
    }
    testLimits();
}

void DoubleEditor::toggleMin(bool on)
{
    // Switching on starts the limit at 0, switching off stores the end of the range, which
    // relayout reads as no limit.
    if (d->parameter)
        d->parameter->setMinimum(on ? 0.0 : kDoubleLowest);
    testLimits();
    // The editor is the timer's context: an editor closed first is never
    // touched.
    QTimer::singleShot(200, Qt::PreciseTimer, this, [this] { relayout(); });
}

void DoubleEditor::toggleMax(bool on)
{
    if (d->parameter)
        d->parameter->setMaximum(on ? 100.0 : kDoubleHighest);
    testLimits();
    // The rebuild replaces the very button whose signal is being handled, so it is put off instead
    // of run here. Two quick toggles queue two rebuilds, and each reads the parameter afresh.
    QTimer::singleShot(200, Qt::PreciseTimer, this, [this] { relayout(); });
}

void DoubleEditor::unitChanged(int index)
{
    // The unit comes from the item's data, so the order of the combo entries need not follow the
    // enum's values.
    const Unit unit = Unit(d->unit->itemData(index).toInt());
    if (d->parameter)
        d->parameter->setUnit(unit);
    const QString suffix = UnitManager::unitSuffix(unit);
    d->minimum->setSuffix(suffix);
    d->maximum->setSuffix(suffix);
    d->value->setSuffix(suffix);
}

// This and the accessors below return widgets of the current form; fetch them again after a
// relayout instead of keeping the pointers.
QFormLayout* DoubleEditor::formLayout() const
{
    return d->form;
}

QPushButton* DoubleEditor::hasMinimumButton() const
{
    return d->hasMinimum;
}

QPushButton* DoubleEditor::hasMaximumButton() const
{
    return d->hasMaximum;
}

KrelDoubleSpinBox* DoubleEditor::minimumBox() const
{
    return d->minimum;
}

KrelDoubleSpinBox* DoubleEditor::maximumBox() const
{
    return d->maximum;
}

KrelDoubleSpinBox* DoubleEditor::valueBox() const
{
    return d->value;
}

QComboBox* DoubleEditor::unitCombo() const
{
    return d->unit;
}

} // namespace krel
