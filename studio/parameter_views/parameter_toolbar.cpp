#include "studio/parameter_views/parameter_toolbar.h"

#include "studio/parameter_views/parameter_view.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/parameter.h"
#include "studio/parameters/parameter_factory.h"

#include <QHBoxLayout>
#include <QLabel>

namespace krel {

ParameterToolbar::ParameterToolbar(QWidget* parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

ParameterToolbar::~ParameterToolbar() = default;

void ParameterToolbar::addParameter(AbstractParameterModel* model, const unsigned int& id)
{
    Parameter* parameter = model ? model->parameter(id) : nullptr;
    if (!parameter)
        return;
    if (parameter->parameterType() != DataButton
        && model->parameterData(id, Parameter::ViewFlagsRole).toInt() != 1) {
        auto* label = new QLabel(model->parameterData(id, Parameter::NameRole).toString(), this);
        m_layout->addWidget(label);
    }
    if (ParameterView* view = ParameterFactory::current()->createParameterView(model, parameter, 2)) {
        view->setProperty("styleClass", QStringLiteral("parameterToolbar"));
        m_layout->addWidget(view);
    }
}

void ParameterToolbar::addSpacer(int width) { m_layout->addSpacing(width); }

} // namespace krel
