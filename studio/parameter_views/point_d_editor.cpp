/*
 * Fills four spin boxes from a point parameter once, in the constructor, then carries changes one
 * way, from box to parameter. The boxes are connected only after they hold their first values, so
 * building the editor writes nothing back. The limit slots set one number each, while the X and Y
 * slots reread the stored point and replace a single channel of it.
 */
#include "studio/parameter_views/point_d_editor.h"

#include "studio/parameters/point_d_parameter.h"
#include "studio/widgets/krel_spin_box.h"

#include <QFormLayout>

#include <limits>

namespace krel {

struct PointDEditor::Impl
{
    KrelDoubleSpinBox* minimum = nullptr;
    KrelDoubleSpinBox* maximum = nullptr;
    KrelDoubleSpinBox* x = nullptr;
    KrelDoubleSpinBox* y = nullptr;
};

// The stored point, or the origin when the value is not a point.
static point_d editedPointOf(const Parameter* parameter)
{
    const QVariant value = parameter ? parameter->value() : QVariant();
    // The type is checked first because the cast below reads the variant's raw storage as a point.
    if (value.userType() != qMetaTypeId<point_d>() || !value.constData())
        return point_d(0.0, 0.0);
    return *static_cast<const point_d*>(value.constData());
}

static KrelDoubleSpinBox* makePointEditorBox(double value)
{
    auto* box = new KrelDoubleSpinBox(nullptr);
    // The range must come before the value: a QDoubleSpinBox starts with 0 to 99.99 and clamps, so
    // 250 would end up as 99.99.
    box->setRange(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
    box->setValue(value);
    return box;
}

PointDEditor::PointDEditor(AbstractParameterModel* model, PointDParameter* parameter)
    : BaseParameterEditor(model, parameter), d(std::make_unique<Impl>())
{
    const point_d point = editedPointOf(parameter);
    // Without a parameter the limit boxes show the widest double range and the point boxes show 0.
    d->minimum = makePointEditorBox(parameter ? parameter->minimum() : std::numeric_limits<double>::lowest());
    d->maximum = makePointEditorBox(parameter ? parameter->maximum() : std::numeric_limits<double>::max());
    d->x = makePointEditorBox(point.x);
    d->y = makePointEditorBox(point.y);

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Minimum"), d->minimum);
    form->addRow(QStringLiteral("Maximum"), d->maximum);
    form->addRow(QStringLiteral("X Value"), d->x);
    form->addRow(QStringLiteral("Y Value"), d->y);
    addLayout(form);

    const auto changed = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    connect(d->minimum, changed, this, &PointDEditor::setMin);
    connect(d->maximum, changed, this, &PointDEditor::setMax);
    connect(d->x, changed, this, &PointDEditor::setXValue);
    connect(d->y, changed, this, &PointDEditor::setYValue);
}

// Defined here, where Impl is complete, as the unique_ptr needs in order to delete it.
PointDEditor::~PointDEditor() = default;

KrelDoubleSpinBox* PointDEditor::minimumBox() const
{
    return d->minimum;
}

KrelDoubleSpinBox* PointDEditor::maximumBox() const
{
    return d->maximum;
}

KrelDoubleSpinBox* PointDEditor::xBox() const
{
    return d->x;
}

KrelDoubleSpinBox* PointDEditor::yBox() const
{
    return d->y;
}

void PointDEditor::setMin(double value)
{
    if (auto* p = static_cast<PointDParameter*>(parameter()))
        p->setMinimum(value);
}

void PointDEditor::setMax(double value)
{
    if (auto* p = static_cast<PointDParameter*>(parameter()))
        p->setMaximum(value);
}

void PointDEditor::setXValue(double value)
{
    Parameter* p = parameter();
    if (!p)
        return;
    // Read afresh so that the other channel survives: with (3, 7) stored, 5 in the X box writes
    // (5, 7). A stored value that is not a point counts as (0, 0), so Y then becomes 0.
    const point_d point = editedPointOf(p);
    p->setValue(QVariant::fromValue(point_d(value, point.y)));
}

void PointDEditor::setYValue(double value)
{
    Parameter* p = parameter();
    if (!p)
        return;
    const point_d point = editedPointOf(p);
    p->setValue(QVariant::fromValue(point_d(point.x, value)));
}

} // namespace krel
