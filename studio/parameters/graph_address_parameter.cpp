#include "studio/parameters/graph_address_parameter.h"

#include "studio/parameters/event_code.h"
#include "studio/parameters/abstract_parameter_model.h"

namespace krel {

const QByteArray GraphAddressParameter::TypeName = QByteArrayLiteral("krel.core.parameter.graph_address");

GraphAddressParameter::GraphAddressParameter() = default;

GraphAddressParameter::GraphAddressParameter(unsigned int id, const GraphAddress& rootAddress,
                                             const QVector<QByteArray>& allowedTypes,
                                             const GraphAddress& value, unsigned int dirty)
    : Parameter(id, QVariant::fromValue(value), dirty, 0, DataGraphAddress),
      m_allowedTypes(allowedTypes),
      m_rootAddress(rootAddress)
{
}

void GraphAddressParameter::copyFrom(Parameter& other)
{
    Parameter::copyFrom(other);
    if (auto* o = dynamic_cast<GraphAddressParameter*>(&other)) {
        m_allowedTypes = o->m_allowedTypes;
        m_rootAddress = o->m_rootAddress;
    }
}

void GraphAddressParameter::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(sender)
    Q_UNUSED(a)
    Q_UNUSED(b)
    if (code != 43 && code != MaterialChanged)
        return;
    if (AbstractParameterModel* m = model())
        m->setParameterData(id(), RefreshRole, value());
}

} // namespace krel
