#include "studio/parameter_views/parameter_view_group.h"

#include "studio/core/logging.h"
#include "studio/parameters/abstract_parameter_model.h"

#include <QDebug>

namespace krel {

ParameterViewGroup::ParameterViewGroup(AbstractParameterModel* model, const QString& title, QWidget* parent)
    : QWidget(parent), m_model(model), m_title(title)
{
}

ParameterViewGroup::~ParameterViewGroup() = default;

void ParameterViewGroup::addParameter(Parameter* parameter)
{
    if (!parameter) {
        qCWarning(lcParameterViews) << "Parameter does not exist.";
        return;
    }
    m_ids.append(parameter->id());
}

void ParameterViewGroup::addParameter(const unsigned int& id)
{
    addParameter(m_model ? m_model->parameter(id) : nullptr);
}

void ParameterViewGroup::expandGroup(bool animated)
{
    Q_UNUSED(animated)
    m_expanded = true;
}

void ParameterViewGroup::contractGroup(bool animated)
{
    Q_UNUSED(animated)
    m_expanded = false;
}

} // namespace krel
