#include "studio/graph/parameter_node.h"

#include "studio/graph/port.h"

namespace krel {

ParameterNode::ParameterNode(const QByteArray& type, int attributes)
    : Node(type, attributes | ParameterNodeAttribute)
{
}

ParameterNode::~ParameterNode() = default;

void ParameterNode::init()
{
    Node::init();
    setParameterData(SelfParameter, Parameter::ExposedRole, false);
    setVariable(QByteArrayLiteral("krel.diagram.node.showParams"), true);
}

QVariant ParameterNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id == SelfParameter && role == Parameter::ListedRole)
        return false;
    if (role == Parameter::PortModeRole) {
        const auto it = m_portModes.constFind(id);
        if (it != m_portModes.cend())
            return it.value();
        // A node read from a record was not made through the calls above;
        // its exposed parameters' ports tell which way they point.
        const bool in = parameterPort(id, InputDirection) != nullptr;
        const bool out = parameterPort(id, OutputDirection) != nullptr;
        if (in != out)
            return in ? 1 : 2;
    }
    return Node::parameterData(id, role);
}

void ParameterNode::addOutputParameter(Parameter* parameter)
{
    if (!parameter)
        return;
    // The mode must be known before exposing: exposure makes the ports.
    m_portModes.insert(parameter->id(), 2);
    addExposedParameter(parameter);
    setParameterData(parameter->id(), Parameter::PortModeRole, 2);
}

void ParameterNode::addInputParameter(Parameter* parameter)
{
    if (!parameter)
        return;
    m_portModes.insert(parameter->id(), 1);
    addExposedParameter(parameter);
    setParameterData(parameter->id(), Parameter::PortModeRole, 1);
}

} // namespace krel
