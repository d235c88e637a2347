#include "studio/graph/parameter_node.h"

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
    return Node::parameterData(id, role);
}

void ParameterNode::addOutputParameter(Parameter* parameter)
{
    if (!parameter)
        return;
    addExposedParameter(parameter);
    setParameterData(parameter->id(), Parameter::PortModeRole, 2);
}

void ParameterNode::addInputParameter(Parameter* parameter)
{
    if (!parameter)
        return;
    addExposedParameter(parameter);
    setParameterData(parameter->id(), Parameter::PortModeRole, 1);
}

} // namespace krel
