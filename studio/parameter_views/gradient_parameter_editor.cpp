/*
 * Puts a gradient editor into a form and stores every gradient it reports in the parameter at
 * once; gradientOf supplies the starting gradient and also reads values for the gradient parameter
 * view.
 */
#include "studio/parameter_views/gradient_parameter_editor.h"

#include "studio/widgets/gradient_editor.h"

#include <QFormLayout>

namespace krel {

Gradient GradientParameterEditor::gradientOf(const QVariant& value)
{
    const int type = qMetaTypeId<Gradient>();
    if (value.userType() == type)
        return value.value<Gradient>();
    // convert changes the variant it is called on and can fail even after canConvert said yes, so
    // it works on a copy and a failure falls through to the default gradient.
    QVariant converted = value;
    if (converted.canConvert(type) && converted.convert(type))
        return converted.value<Gradient>();
    return Gradient();
}

GradientParameterEditor::GradientParameterEditor(AbstractParameterModel* model, GradientParameter* parameter)
    : BaseParameterEditor(model, parameter), m_parameter(parameter)
{
    auto* form = new QFormLayout();
    m_editor = new GradientEditor(gradientOf(parameter ? parameter->value() : QVariant()), GradientEditor::NoTypes);
    form->addRow(QStringLiteral("Gradient"), m_editor);
    addLayout(form);
    connect(m_editor, &GradientEditor::gradientChanged, this, &GradientParameterEditor::gradientUpdated);
}

GradientParameterEditor::~GradientParameterEditor() = default;

void GradientParameterEditor::gradientUpdated(const Gradient& gradient)
{
    if (m_parameter)
        m_parameter->setValue(QVariant::fromValue(gradient));
}

} // namespace krel
