#pragma once
// Nodes carried with their links by unique ids, so that links can be rebuilt
// after the nodes were moved or given fresh ids (copy, paste, delete and
// undo), and the connection record that graph bodies store.

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QUuid>
#include <QVector>

namespace krel {

class Node;
class Port;

struct SerializedConnection
{
    QUuid outputNode;
    QUuid outputPort;
    QUuid inputNode;
    QUuid inputPort;
    // True when recorded while walking the ports of the input node.
    bool recordedFromInput = false;

    friend bool operator==(const SerializedConnection& a, const SerializedConnection& b)
    {
        return a.outputNode == b.outputNode && a.outputPort == b.outputPort && a.inputNode == b.inputNode
            && a.inputPort == b.inputPort && a.recordedFromInput == b.recordedFromInput;
    }
};

// Four QUuids (output node, output port, input node, input port) and the
// recorded-from-input flag.
QDataStream& operator<<(QDataStream& stream, const SerializedConnection& connection);
QDataStream& operator>>(QDataStream& stream, SerializedConnection& connection);

class SerializedNode
{
public:
    static const QByteArray SerializedNodeMime;

    SerializedNode() = default;
    // Records the links of every linked port of the node (ports of data
    // type 0 are skipped) and, for a layer, its parent layer.
    explicit SerializedNode(Node* node);

    // Layers first, then the other nodes, each group in list order; null
    // entries are skipped.
    static QVector<SerializedNode> SerializeNodes(const QList<Node*>& nodes);

    // Rewrites the node ids of the connections from `oldId` to `newId`.
    void swapIds(const QUuid& oldId, const QUuid& newId);

    Node* node = nullptr;
    QVector<SerializedConnection> connections;
    QUuid previousId;
    QUuid parentLayerId;
};

// The link between `port` of `node` and `far`, output end first; the flag
// says whether it was read from the input's side.
SerializedConnection connectionThrough(Node* node, Port* port, Port* far);

// The links of every linked port of `node`, in port order (data inputs,
// data outputs, parameter ports); ports of data type 0 only when
// `includeUntyped` is set.
QVector<SerializedConnection> connectionsOfNode(Node* node, bool includeUntyped);

} // namespace krel
