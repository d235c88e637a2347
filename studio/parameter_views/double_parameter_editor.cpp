/*
 * Lays out a form with a switch, a number field and an inclusive box for each end of a range. The
 * constructor does all the work, and no signal is connected, so the fields start with their widget
 * defaults.
 */
#include "studio/parameter_views/double_parameter_editor.h"

#include "studio/widgets/krel_spin_box.h"

#include <QCheckBox>
#include <QFormLayout>

namespace krel {

namespace {

// Returns the widget with its own type, so creating, styling and assigning it fit in one
// expression.
template <class W>
W* limitsField(W* widget)
{
    widget->setProperty("styleClass", QStringLiteral("parameterField"));
    return widget;
}

} // namespace

DoubleParameterEditor::DoubleParameterEditor(DoubleParameter* parameter, QWidget* parent)
    : QWidget(parent), m_parameter(parameter)
{
    // Constructed on this widget, the form makes each field added below its child, which settles
    // their ownership.
    m_form = new QFormLayout(this);
    m_form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    m_hasMinimum = limitsField(new QCheckBox());
    m_minimum = limitsField(new KrelDoubleSpinBox());
    m_minimumInclusive = limitsField(new QCheckBox());
    m_hasMaximum = limitsField(new QCheckBox());
    m_maximum = limitsField(new KrelDoubleSpinBox());
    m_maximumInclusive = limitsField(new QCheckBox());
    m_form->addRow(QStringLiteral("Min"), m_hasMinimum);
    m_form->addRow(QStringLiteral("Min"), m_minimum);
    m_form->addRow(QStringLiteral("Inclusive"), m_minimumInclusive);
    m_form->addRow(QStringLiteral("Max"), m_hasMaximum);
    m_form->addRow(QStringLiteral("Max"), m_maximum);
    m_form->addRow(QStringLiteral("Inclusive"), m_maximumInclusive);
}

DoubleParameterEditor::~DoubleParameterEditor() = default;

} // namespace krel
