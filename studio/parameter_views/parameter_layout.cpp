#include "studio/parameter_views/parameter_layout.h"

#include "studio/parameter_views/parameter_view_group.h"

#include <QVBoxLayout>

namespace krel {

ParameterLayout::ParameterLayout(const QByteArray& id, QWidget* parent)
    : QWidget(parent), m_id(id), m_layout(new QVBoxLayout(this))
{
    setProperty("styleClass", QStringLiteral("parameterSheet"));
    m_layout->setSpacing(5);
    m_layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
}

ParameterLayout::~ParameterLayout() = default;

void ParameterLayout::addWidget(QWidget* widget)
{
    if (!widget)
        return;
    if (auto* group = qobject_cast<ParameterViewGroup*>(widget))
        m_groups.append(group);
    m_layout->addWidget(widget);
}

void ParameterLayout::addGroup(ParameterViewGroup* group)
{
    if (!group)
        return;
    m_groups.append(group);
    m_layout->addWidget(group);
}

void ParameterLayout::endLayout()
{
    m_layout->addStretch(0);
}

} // namespace krel
