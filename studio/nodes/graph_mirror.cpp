/*
 * Copies one side of a graph's ports, along with its parameters, onto a node, then keeps that copy
 * in step with the graph. mirrorGraph makes the first full copy and followGraph applies single
 * events; both go through mirrorPort and mirrorParameter, so what is added later is shaped like
 * what was there at the start. Both need the same shift, because a removed parameter's mirror is
 * found by its shifted id.
 */
#include "studio/nodes/graph_mirror.h"

#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/parameters/event_code.h"

namespace krel::graph_mirror {

void mirrorGraph(Node* node, Graph* graph, bool inputs, unsigned int shift)
{
    const QVector<Port*> ports = graph->dataPorts();
    for (Port* port : ports) {
        if (port->isInput() == inputs)
            mirrorPort(node, port, inputs);
    }
    const QList<Parameter*> parameters = graph->parameters();
    for (Parameter* parameter : parameters)
        mirrorParameter(node, parameter, shift);
}

void mirrorPort(Node* node, Port* port, bool inputs)
{
    // The port takes the next free index on its side: with two mirrored already, the third gets
    // index 2. GraphOutputsNode::evaluate relies on this following the graph's port order.
    const unsigned int index = unsigned(inputs ? node->dataOutputCount() : node->dataInputCount());
    auto* mirror = new Port(port->data(), port->dataType(), index, port->name(),
                            inputs ? OutputDirection : InputDirection, 0);
    // The data belongs to the graph's port.
    mirror->setOwnsData(false);
    node->addDataPort(mirror);
}

void mirrorParameter(Node* node, Parameter* parameter, unsigned int shift)
{
    if (!parameter || parameter->id() == Node::SelfParameter)
        return;
    Parameter* clone = parameter->clone();
    if (!clone)
        return;
    // With a shift of 2, graph parameter 5 becomes parameter 7 here.
    clone->setId(parameter->id() + shift);
    node->addParameter(clone);
}

void followGraph(Node* node, int code, void* a, bool inputs, unsigned int shift)
{
    switch (code) {
    case ParameterRemoved:
        if (auto* removed = static_cast<Parameter*>(a)) {
            if (Parameter* mirror = node->parameter(removed->id() + shift)) {
                node->removeParameter(mirror);
                delete mirror;
            }
        }
        break;
    case ParameterAdded: mirrorParameter(node, static_cast<Parameter*>(a), shift); break;
    case DataPortAdded:
        if (auto* port = static_cast<Port*>(a)) {
            if (port->isInput() == inputs)
                mirrorPort(node, port, inputs);
        }
        break;
    default: break;
    }
}

} // namespace krel::graph_mirror
