#pragma once
// The base of nodes whose inputs and outputs are parameters (numbers,
// colours, points, texts, materials) rather than images: math and
// conversion nodes, noise values, the material node. The graph editor shows
// their parameters on the node's block.

#include "studio/graph/node.h"

#include <QHash>

namespace krel {

class ParameterNode : public Node
{
public:
    // The attributes gain the parameter-node bit.
    ParameterNode(const QByteArray& type, int attributes);
    ~ParameterNode() override;

    // The node's base parameters, with its own address concealed.
    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;

    // Exposes the parameter with an output port only, or an input port only.
    void addOutputParameter(Parameter* parameter);
    void addInputParameter(Parameter* parameter);

private:
    // The node's own parameters (ids below 1000) have no entry that keeps a
    // port mode, so the one-way modes given above are kept here.
    QHash<unsigned int, int> m_portModes;
};

} // namespace krel
