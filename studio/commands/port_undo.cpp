/*
 * Records the links of one port so that an edit of them can be undone and redone. The constructor
 * takes the links and the graph's placement before the edit; the state after it is taken only when
 * undo() runs, just before the old links return. Both directions go through relink(), which clears
 * the port and connects a stored list, and then restore the matching placement.
 */
#include "studio/commands/port_undo.h"

#include "studio/commands/node_undo_streams.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include <limits>

namespace krel {

namespace {

const QString kPortConnectionName = QStringLiteral("Port Connection");

// An input gives at most its first link; an output every link in order.
QByteArray capturePortLinks(Node* node, krel::Port* port)
{
    QVector<SerializedConnection> list;
    const QVector<krel::Port*> links = port->connections();
    for (krel::Port* far : links) {
        if (!far)
            continue;
        SerializedConnection c = connectionThrough(node, port, far);
        // A port's own record never marks the side it was read from.
        c.recordedFromInput = false;
        list.append(c);
        // The break follows the append, so null entries are passed over and the first live link is
        // the one kept.
        if (port->isInput())
            break;
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    writeCountedList<qint32>(out, list);
    return bytes;
}

} // namespace

// The two byte arrays are counted lists made by capturePortLinks(). The decoded connections are
// working data: relink() refills them from whichever list it applies, and they are not written to
// the stream.
struct PortUndo::Impl {
    GraphAddress node;
    QUuid portId;
    QVector<SerializedConnection> connections;
    QByteArray before;
    QByteArray after;
    // Member order and sort indices before the edit and, once undone,
    // after it: links made and undone move members between their ends and
    // renumber them, which the edit itself may not have done.
    GraphPlacement placement;
    GraphPlacement placementAfter;
};

PortUndo::PortUndo() : Undo(kPortConnectionName, Port), d(std::make_unique<Impl>()) {}

PortUndo::PortUndo(Node* node, krel::Port* port) : Undo(kPortConnectionName, Port), d(std::make_unique<Impl>())
{
    if (!node || !port)
        return;
    d->portId = port->uniqueId();
    d->node = node->address();
    d->before = capturePortLinks(node, port);
    d->placement = GraphPlacement::of(node->graph());
}

PortUndo::~PortUndo() = default;

GraphAddress PortUndo::node() const { return d->node; }
QUuid PortUndo::portId() const { return d->portId; }
QByteArray PortUndo::before() const { return d->before; }
QByteArray PortUndo::after() const { return d->after; }

// Port is qualified because inside this class the plain name is the record kind handed to Undo.
krel::Port* PortUndo::resolvePort(Node** node) const
{
    *node = d->node.toNode();
    return *node ? (*node)->findPortByUniqueId(d->portId) : nullptr;
}

void PortUndo::relink(Node* node, krel::Port* port, const QByteArray& list)
{
    // A list that cannot be decoded counts as empty, so the port ends up with no links.
    QDataStream in(list);
    if (!readCountedList<qint32>(in, d->connections))
        d->connections.clear();
    Graph* graph = node->graph();
    if (!graph)
        return;
    // Clearing first lets the stored list be rebuilt from its start, which keeps the order of an
    // output's links.
    graph->disconnectPort(port);
    for (const SerializedConnection& c : qAsConst(d->connections))
        graph->connectPorts(c, false);
}

void PortUndo::undo()
{
    Node* node = nullptr;
    krel::Port* port = resolvePort(&node);
    if (!port)
        return;
    // Must come before relink(), which removes the links being captured; redo() depends on this
    // copy.
    d->after = capturePortLinks(node, port);
    d->placementAfter = GraphPlacement::of(node->graph());
    relink(node, port, d->before);
    // Comes last because relinking moves members itself and would disturb a placement restored
    // earlier.
    d->placement.restore(node->graph());
}

void PortUndo::redo()
{
    Node* node = nullptr;
    krel::Port* port = resolvePort(&node);
    if (!port)
        return;
    // Applies what the latest undo() captured.
    relink(node, port, d->after);
    d->placementAfter.restore(node->graph());
}

int PortUndo::memoryUsage() const
{
    // Summed in 64 bits and capped, so a large placement cannot wrap the int result.
    const qint64 bytes = 64 + d->node.memoryUsage() + d->before.size() + d->after.size()
        + 68 * qint64(d->connections.size()) + d->placement.memoryUsage() + d->placementAfter.memoryUsage();
    return int(qMin<qint64>(bytes, std::numeric_limits<int>::max()));
}

void PortUndo::readFromStream(QDataStream& stream)
{
    Undo::readFromStream(stream);
    GraphAddress node;
    QUuid portId;
    QByteArray before;
    QByteArray after;
    stream >> node >> portId >> before >> after;
    GraphPlacement placement;
    GraphPlacement placementAfter;
    readPlacement(stream, placement);
    readPlacement(stream, placementAfter);
    // One check covers the fields and both placements; on failure the record keeps its earlier
    // contents.
    if (stream.status() != QDataStream::Ok)
        return;
    d->placement = placement;
    d->placementAfter = placementAfter;
    d->node = node;
    d->portId = portId;
    d->before = before;
    d->after = after;
    // These were decoded from the previous lists and no longer match the new ones.
    d->connections.clear();
}

void PortUndo::writeToStream(QDataStream& stream)
{
    Undo::writeToStream(stream);
    stream << d->node << d->portId << d->before << d->after;
    writePlacement(stream, d->placement);
    writePlacement(stream, d->placementAfter);
}

} // namespace krel
