/*
 * Adds a colour swatch below the base editor's form and stores the colours picked in it. The
 * swatch is filled from the parameter before colorChanged is connected, so opening the editor
 * stores nothing.
 */
#include "studio/parameter_views/color_editor.h"

#include "studio/parameter_views/color_parameter_view.h"
#include "studio/parameters/color_parameter.h"
#include "studio/widgets/color_wheel_swatch.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace krel {

ColorEditor::ColorEditor(AbstractParameterModel* model, ColorParameter* parameter)
    : BaseParameterEditor(model, parameter), m_parameter(parameter)
{
    m_swatch = new ColorWheelSwatch(Color(0, 0, 0, 0, 1));
    // colorOf also accepts a value held as another type. Without a parameter the swatch keeps its
    // starting colour and setValue does nothing.
    if (parameter)
        m_swatch->setColor(ColorParameterView::colorOf(parameter->value()));
    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Value"), m_swatch);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(form);
    column->addStretch();
    addLayout(column);
    connect(m_swatch, &ColorWheelSwatch::colorChanged, this, &ColorEditor::setValue);
}

ColorEditor::~ColorEditor() = default;

void ColorEditor::setValue(const Color& color)
{
    if (m_parameter)
        m_parameter->setValue(QVariant::fromValue(color));
}

} // namespace krel
