/*
 * Turns the live links of nodes into records made of ids. SerializeNodes builds a SerializedNode
 * for each node, whose constructor gathers links through connectionsOfNode, which in turn has
 * connectionThrough write each one. A link between two serialized nodes can appear in both
 * records, equal but for recordedFromInput. The records keep plain node pointers beside the ids
 * and do not own the nodes.
 */
#include "studio/graph/serialized_node.h"

#include "kernel/geometry/packed_writes.h"

#include "studio/graph/node.h"
#include "studio/graph/port.h"

namespace krel {

const QByteArray SerializedNode::SerializedNodeMime = QByteArrayLiteral("application/x-krelserializednode");

QDataStream& operator<<(QDataStream& stream, const SerializedConnection& c)
{
    PackedWrites out(stream);
    out << c.outputNode << c.outputPort << c.inputNode << c.inputPort << c.recordedFromInput;
    return stream;
}

QDataStream& operator>>(QDataStream& stream, SerializedConnection& c)
{
    return stream >> c.outputNode >> c.outputPort >> c.inputNode >> c.inputPort >> c.recordedFromInput;
}

SerializedConnection connectionThrough(Node* node, Port* port, Port* far)
{
    Node* farNode = far->node();
    // A far port without a node still gives a record, with a null node id at that end.
    const QUuid farId = farNode ? farNode->uniqueId() : QUuid();
    SerializedConnection c;
    // The ends are sorted by direction, not by who asks: for a link from A to B, walking either
    // node puts A in the output fields. Only the walk from B sets the flag, which otherwise keeps
    // its default of false.
    if (port->isInput()) {
        c.outputNode = farId;
        c.outputPort = far->uniqueId();
        c.inputNode = node->uniqueId();
        c.inputPort = port->uniqueId();
        c.recordedFromInput = true;
    } else {
        c.outputNode = node->uniqueId();
        c.outputPort = port->uniqueId();
        c.inputNode = farId;
        c.inputPort = far->uniqueId();
    }
    return c;
}

QVector<SerializedConnection> connectionsOfNode(Node* node, bool includeUntyped)
{
    QVector<SerializedConnection> list;
    if (!node)
        return list;
    // The data inputs, the data outputs, then the parameter ports: shared
    // copies of the node's own lists rather than one list joined from them.
    const QVector<Port*> lists[] = {node->dataInputPorts(), node->dataOutputPorts(), node->parameterPorts()};
    for (const QVector<Port*>& ports : lists) {
        for (Port* port : ports) {
            if (!port->isConnected() || (!includeUntyped && port->dataType() == DataUnknown))
                continue;
            for (Port* far : port->connections()) {
                if (!far)
                    continue;
                const SerializedConnection c = connectionThrough(node, port, far);
                list.append(c);
            }
        }
    }
    return list;
}

SerializedNode::SerializedNode(Node* n) : node(n)
{
    // A null node passes through here too and gets an empty list, so the record is valid but bare.
    connections = connectionsOfNode(n, false);
    if (n && (n->attributes() & Node::LayerAttribute)) {
        Node* parentLayer = n->parent();
        // Only a parent that is itself a layer is noted; otherwise the id stays null.
        if (parentLayer && (parentLayer->attributes() & Node::LayerAttribute))
            parentLayerId = parentLayer->uniqueId();
    }
}

QVector<SerializedNode> SerializedNode::SerializeNodes(const QList<Node*>& nodes)
{
    // Two passes over the same list keep each group's order: a, L1, b, L2 with layers L1 and L2
    // comes out as L1, L2, a, b.
    QVector<SerializedNode> records;
    for (Node* n : nodes)
        if (n && (n->attributes() & Node::LayerAttribute))
            records.append(SerializedNode(n));
    for (Node* n : nodes)
        if (n && !(n->attributes() & Node::LayerAttribute))
            records.append(SerializedNode(n));
    return records;
}

void SerializedNode::swapIds(const QUuid& oldId, const QUuid& newId)
{
    for (SerializedConnection& c : connections) {
        // The two ends are tested separately because a link from a node to itself needs both
        // rewritten. Port ids, previousId and parentLayerId stay as they are.
        if (c.outputNode == oldId)
            c.outputNode = newId;
        if (c.inputNode == oldId)
            c.inputNode = newId;
    }
}

} // namespace krel
