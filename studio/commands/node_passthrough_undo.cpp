/*
 * Forwards undo and redo to nodes that keep their own history, holding only the nodes' addresses.
 * Each call resolves the addresses afresh and asks every node found whether it implements the
 * passthrough interface.
 */
#include "studio/commands/node_passthrough_undo.h"

#include "studio/commands/node_undo_streams.h"
#include "studio/graph/node.h"

namespace krel {

struct NodePassthroughUndo::Impl {
    QVector<GraphAddress> nodes;
};

NodePassthroughUndo::NodePassthroughUndo(const QString& name)
    : Undo(name, NodePassthrough), d(std::make_unique<Impl>())
{
}

NodePassthroughUndo::NodePassthroughUndo(const QString& name, const QList<Node*>& nodes)
    : Undo(name, NodePassthrough), d(std::make_unique<Impl>())
{
    for (Node* node : nodes)
        if (node)
            d->nodes.append(node->address());
}

NodePassthroughUndo::~NodePassthroughUndo() = default;

QVector<GraphAddress> NodePassthroughUndo::nodes() const { return d->nodes; }

void NodePassthroughUndo::undo()
{
    // Runs in list order, as redo does, not reversed. The cast gives null for an address that no
    // longer resolves or a node kind without its own history, and such entries are skipped.
    for (const GraphAddress& a : qAsConst(d->nodes))
        if (auto* own = dynamic_cast<IPassthroughUndo*>(a.toNode()))
            own->undo();
}

void NodePassthroughUndo::redo()
{
    for (const GraphAddress& a : qAsConst(d->nodes))
        if (auto* own = dynamic_cast<IPassthroughUndo*>(a.toNode()))
            own->redo();
}

bool NodePassthroughUndo::isEmpty() const
{
    return d->nodes.isEmpty();
}

void NodePassthroughUndo::readFromStream(QDataStream& stream)
{
    Undo::readFromStream(stream);
    QVector<GraphAddress> nodes;
    // A list that fails to read leaves the present nodes untouched.
    if (readCountedList<quint32>(stream, nodes))
        d->nodes = nodes;
}

void NodePassthroughUndo::writeToStream(QDataStream& stream)
{
    Undo::writeToStream(stream);
    writeCountedList<quint32>(stream, d->nodes);
}

} // namespace krel
