/*
 * Adds a curve editor below the base editor's form and stores each edited spline straight in the
 * parameter, without a model write. The curve is read from the parameter only at construction.
 */
#include "studio/parameter_views/curve_parameter_editor.h"

#include "studio/parameter_views/curve_parameter_view.h"
#include "studio/parameters/curve_parameter.h"
#include "studio/parameters/falloff_curve.h"

#include <QFormLayout>

namespace krel {

CurveParameterEditor::CurveParameterEditor(AbstractParameterModel* model, CurveParameter* parameter)
    : BaseParameterEditor(model, parameter), m_parameter(parameter)
{
    auto* form = new QFormLayout();
    m_editor = new CurveEditor();
    // Set before splineUpdated is connected, so showing the initial curve stores nothing.
    m_editor->setSpline(CurveParameterView::curveOf(parameter ? parameter->value() : QVariant()), Qt::red);
    m_editor->setMinimumHeight(100);
    form->addRow(QStringLiteral("Curve"), m_editor);
    addLayout(form);
    connect(m_editor, &CurveEditor::splineUpdated, this, &CurveParameterEditor::splineUpdated);
}

CurveParameterEditor::~CurveParameterEditor() = default;

void CurveParameterEditor::splineUpdated(UniqueId index)
{
    if (!m_parameter)
        return;
    // The signal carries only an id, so the spline is fetched from the editor and wrapped in a
    // FalloffCurve for storing.
    m_parameter->setValue(QVariant::fromValue(FalloffCurve(m_editor->splineAtIndex(index))));
}

} // namespace krel
