#include "studio/commands/node_undo_streams.h"

#include "kernel/geometry/record_buffer.h"
#include "studio/core/logging.h"
#include "studio/core/version_header.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/link_counters.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/graph/sort_index_journal.h"
#include "studio/graph/stamp_batch.h"

#include <QHash>

#include <QIODevice>
#include <QSet>
#include <QVersionNumber>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace krel {

namespace {

// Steps over a node record whose kind the registry cannot make. Its header
// is the base header, plus the render channels when the record says it is
// a scene node; the body is one byte array. False when the record is
// damaged rather than unknown.
bool skipUnknownNodeRecord(QDataStream& stream, qint64 start)
{
    QIODevice* device = stream.device();
    stream.resetStatus();
    if (!device->seek(start))
        return false;
    Node::ReadInfo info;
    QByteArray type;
    qint32 nodeVersion = 0;
    readVersionNumber(stream, info.applicationVersion);
    stream >> type >> nodeVersion;
    if (stream.status() != QDataStream::Ok)
        return false;
    info.nodeVersion = nodeVersion;
    {
        std::unique_ptr<Node> known(Node::makeKind(type, false));
        if (known)
            return false;
    }
    Node placeholder;
    placeholder.readBoilerplateFromStream(stream, info);
    if (placeholder.attributes() & Node::SceneNodeAttribute) {
        qint32 channels = 0;
        stream >> channels;
    }
    QByteArray body;
    stream >> body;
    if (stream.status() != QDataStream::Ok)
        return false;
    qCDebug(lcCommands) << "Skipped a node of an unknown kind:" << type;
    return true;
}

// One node record. Null with the stream Ok for a record of an unknown kind
// that could be stepped over; null with the stream failed for anything
// else that does not read.
Node* readStreamNodeRecord(QDataStream& stream)
{
    QIODevice* device = stream.device();
    const bool seekable = device && !device->isSequential();
    const qint64 start = seekable ? device->pos() : 0;
    Node* node = nullptr;
    stream >> node;
    if (stream.status() == QDataStream::Ok && node)
        return node;
    delete node;
    if (!seekable || !skipUnknownNodeRecord(stream, start)) {
        stream.resetStatus();
        stream.setStatus(QDataStream::ReadCorruptData);
    }
    return nullptr;
}

} // namespace

void writeSerializedNodes(QDataStream& stream, const QList<Node*>& nodes)
{
    QList<Node*> written;
    for (Node* n : nodes)
        if (n && !(n->attributes() & Node::ProtectedNode))
            written.append(n);
    const QVector<SerializedNode> entries = SerializedNode::SerializeNodes(written);
    stream << qint32(entries.size());
    for (const SerializedNode& e : entries) {
        stream << e.node;
        writeCountedList<qint32>(stream, e.connections);
        stream << e.parentLayerId;
    }
}

QByteArray serializedNodeBytes(const QList<Node*>& nodes)
{
    // The records of a step are written one after another, mostly of a few
    // kinds (a layer, then its nodes) each about as long as the last of its
    // kind: room for the longer of the last two saves growing each record
    // from nothing. A long record is not taken as the measure.
    constexpr qint64 LongRecord = qint64(1) << 20;
    thread_local qint64 lastLengths[2] = {0, 0};
    const qint64 expected = std::min(std::max(lastLengths[0], lastLengths[1]), LongRecord);
    QByteArray bytes = streamedBytes([&nodes](QDataStream& out) { writeSerializedNodes(out, nodes); },
                                     expected + expected / 16);
    lastLengths[1] = lastLengths[0];
    lastLengths[0] = bytes.size();
    return bytes;
}

CompressedBytes compressedNodeBytes(const QList<Node*>& nodes)
{
    CompressedBytesWriter device;
    {
        QDataStream out(&device);
        writeSerializedNodes(out, nodes);
    }
    return device.finish();
}

void deleteSerializedNodes(QVector<SerializedNode>& entries)
{
    for (SerializedNode& e : entries) {
        delete e.node;
        e.node = nullptr;
    }
    entries.clear();
}

QVector<SerializedNode> readSerializedNodes(QDataStream& stream)
{
    QVector<SerializedNode> entries;
    auto fail = [&entries, &stream] {
        deleteSerializedNodes(entries);
        if (stream.status() == QDataStream::Ok)
            stream.setStatus(QDataStream::ReadCorruptData);
        return QVector<SerializedNode>();
    };
    const StampBatch stamps;
    qint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok || count < 0)
        return fail();
    // The count is not trusted for an allocation: entries grow as they
    // are read, and a short stream ends the loop.
    for (qint32 i = 0; i < count; ++i) {
        SerializedNode entry;
        std::unique_ptr<Node> owned(readStreamNodeRecord(stream));
        if (stream.status() != QDataStream::Ok)
            return fail();
        if (!readCountedList<qint32>(stream, entry.connections))
            return fail();
        stream >> entry.parentLayerId;
        if (stream.status() != QDataStream::Ok)
            return fail();
        entry.node = owned.release();
        if (entry.node)
            entries.append(entry);
    }
    return entries;
}

QVector<SerializedNode> readSerializedNodes(const QByteArray& bytes)
{
    QDataStream in(bytes);
    return readSerializedNodes(in);
}

GraphAddress ownerAddress(const GraphAddress& address)
{
    GraphAddress owner;
    const auto& steps = address.nodes();
    for (int i = 0; i + 1 < steps.size(); ++i)
        owner.append(steps.at(i));
    return owner;
}

// ---- Placement ----

namespace {

constexpr quint32 kPlacementTag = 0x4B504C43;

void writeIds(QDataStream& stream, const QVector<QUuid>& ids) { writeCountedList<qint32>(stream, ids); }

} // namespace

namespace {

// The node as a layer, or null: the attribute test spares the cast for
// the many members that are not.
Layer* asLayer(Node* n)
{
    return (n && (n->attributes() & Node::LayerAttribute)) ? dynamic_cast<Layer*>(n) : nullptr;
}

GraphPlacement::LayerLists listsOf(Layer* layer)
{
    GraphPlacement::LayerLists lists = GraphPlacement::renderListsOf(layer);
    const QList<Node*> nodes = layer->nodes();
    lists.nodes.reserve(nodes.size());
    for (Node* m : nodes)
        lists.nodes.append(m->uniqueId());
    return lists;
}

} // namespace

namespace {

// What a placement keeps of one member besides its place: its lists when
// it is a layer, the order of its ports' links where a port has several,
// and its inputs that were never linked.
void keepMember(GraphPlacement& out, Node* n)
{
    if (Layer* layer = asLayer(n))
        out.layers.append(listsOf(layer));
    for (Port* port : n->dataPorts() + n->parameterPorts()) {
        if (port->isInput() && port->neverConnected())
            out.neverLinked.append(qMakePair(n->uniqueId(), port->uniqueId()));
        if (port->connectionCount() >= 2)
            out.links.append(GraphPlacement::linksOf(port));
    }
}

// The member list and sort indices alone.
GraphPlacement membersOf(Graph* graph)
{
    GraphPlacement out;
    out.present = true;
    const QList<Node*> members = graph->nodes();
    out.members.reserve(members.size());
    out.sortIndices.reserve(members.size());
    out.numbered = graph->numberedMembers();
    for (Node* n : members) {
        out.members.append(n->uniqueId());
        out.sortIndices.append(n->sortIndex());
    }
    return out;
}

} // namespace

GraphPlacement GraphPlacement::of(Graph* graph)
{
    if (!graph)
        return GraphPlacement();
    GraphPlacement out = membersOf(graph);
    for (Node* n : graph->nodes())
        keepMember(out, n);
    return out;
}

GraphPlacement GraphPlacement::of(Graph* graph, const QList<Node*>& touched)
{
    if (!graph)
        return GraphPlacement();
    GraphPlacement out;
    out.present = true;
    out.numbered = graph->numberedMembers();
    // Each member once, in the order given: the entries of different
    // members do not bear on each other.
    QSet<Node*> kept;
    for (Node* n : touched)
        if (n && n->graph() == graph && !kept.contains(n)) {
            kept.insert(n);
            keepMember(out, n);
        }
    return out;
}

GraphPlacement GraphPlacement::ofDeletion(Graph* graph, const QList<Node*>& deleted)
{
    if (!graph)
        return GraphPlacement();
    GraphPlacement out = membersOf(graph);
    QSet<Node*> touched;
    const auto touch = [&touched](Node* n) {
        if (!n)
            return;
        touched.insert(n);
        touched.insert(n->layer());
        if (Layer* layer = asLayer(n))
            touched.insert(layer->parentLayer());
    };
    // What goes with a deleted layer (its nodes and its family) comes back
    // with it, so each of those counts as deleted too.
    QSet<Node*> gone;
    QVector<Node*> pending(deleted.cbegin(), deleted.cend());
    while (!pending.isEmpty()) {
        Node* n = pending.takeLast();
        if (!n || gone.contains(n))
            continue;
        gone.insert(n);
        touch(n);
        for (Port* port : n->dataPorts() + n->parameterPorts())
            for (Port* far : port->connections())
                touch(far ? far->node() : nullptr);
        if (Layer* layer = asLayer(n)) {
            for (Node* member : layer->nodes())
                pending.append(member);
            for (Layer* child : layer->children())
                pending.append(child);
        }
    }
    // In the member order, as `of` keeps them.
    for (Node* n : graph->nodes())
        if (touched.contains(n))
            keepMember(out, n);
    return out;
}

GraphPlacement::PortLinks GraphPlacement::linksOf(Port* port)
{
    PortLinks links;
    links.node = port->node() ? port->node()->uniqueId() : QUuid();
    links.port = port->uniqueId();
    for (Port* far : port->connections()) {
        links.farNodes.append(far && far->node() ? far->node()->uniqueId() : QUuid());
        links.farPorts.append(far ? far->uniqueId() : QUuid());
    }
    return links;
}

GraphPlacement::LayerLists GraphPlacement::renderListsOf(Layer* layer)
{
    LayerLists lists;
    lists.layer = layer->uniqueId();
    for (SceneNode* m : layer->renderNodes()) {
        lists.renderNodes.append(m->uniqueId());
        lists.channels.append(m->renderChannels());
    }
    return lists;
}

GraphPlacement GraphPlacement::ofLayers(const QList<Layer*>& layers)
{
    GraphPlacement out;
    out.present = true;
    for (Layer* layer : layers)
        if (layer)
            out.layers.append(listsOf(layer));
    return out;
}

namespace {

// The members of a list by id, the first listed winning. For many look-ups
// a table sorted once, as a hash would allocate for each of thousands of
// members at each undo step; for a few (a record that keeps the member
// order as it stands and names a layer or two) a walk down the list each.
class MembersById
{
public:
    // With a graph whose members share no id, its own index answers.
    MembersById(const QList<Node*>& members, int lookups, Graph* graph = nullptr) : m_members(members), m_graph(graph)
    {
        if (m_graph || lookups <= kWalkedAtMost)
            return;
        m_table.reserve(std::size_t(members.size()));
        for (int i = 0; i < members.size(); ++i)
            m_table.push_back({members.at(i)->uniqueId(), i, members.at(i)});
        std::sort(m_table.begin(), m_table.end(), [](const Entry& a, const Entry& b) {
            return a.id < b.id || (a.id == b.id && a.place < b.place);
        });
        m_sorted = true;
    }
    Node* value(const QUuid& id) const
    {
        if (m_graph)
            return m_graph->memberWithId(id);
        if (!m_sorted) {
            for (Node* n : m_members)
                if (n->uniqueId() == id)
                    return n;
            return nullptr;
        }
        const auto found = std::lower_bound(m_table.begin(), m_table.end(), id,
                                            [](const Entry& e, const QUuid& wanted) { return e.id < wanted; });
        return found != m_table.end() && found->id == id ? found->node : nullptr;
    }

private:
    struct Entry {
        QUuid id;
        int place;
        Node* node;
    };
    static constexpr int kWalkedAtMost = 16;
    const QList<Node*>& m_members;
    Graph* m_graph = nullptr;
    std::vector<Entry> m_table;
    bool m_sorted = false;
};

} // namespace

void GraphPlacement::noteTaken(Graph* graph, const QList<Node*>& before, const SortIndexJournal& journal,
                               bool numberedTrusted)
{
    taken = Taken();
    if (!graph || !present || !journal.complete() || journal.graph != graph || before.size() != members.size())
        return;
    const QList<Node*> after = graph->nodes();
    // The members that stayed, in their order, are the list left; the
    // others were taken. Addresses are compared, never followed: the
    // deleted nodes may be gone by now.
    QVector<int> places;
    std::vector<const Node*> gone;
    int kept = 0;
    for (int i = 0; i < before.size(); ++i) {
        if (kept < after.size() && before.at(i) == after.at(kept)) {
            ++kept;
            continue;
        }
        places.append(i);
        gone.push_back(before.at(i));
    }
    if (kept != after.size())
        return;
    std::sort(gone.begin(), gone.end());
    QVector<QPair<Node*, int>> written;
    for (const auto& entry : journal.entries)
        if (!std::binary_search(gone.begin(), gone.end(), entry.first))
            written.append(entry);
    taken.left = after;
    taken.writesAfter = nodeSortIndexWrites();
    taken.places = std::move(places);
    taken.written = std::move(written);
    taken.numberedTrusted = numberedTrusted;
    taken.present = true;
}

bool GraphPlacement::takenStillStands(Graph* graph) const
{
    return graph && taken.present && graph->nodes().isSharedWith(taken.left)
           && nodeSortIndexWrites() == taken.writesAfter;
}

void GraphPlacement::restore(Graph* graph, bool fromTaken) const
{
    if (!graph || !present)
        return;
    // Given back from what the deletion changed, the members are looked up
    // in the graph's own index of ids, which answers as a walk down the
    // list would while no two share an id.
    bool placed = false;
    if (fromTaken && taken.present && !members.isEmpty() && !graph->membersShareIds()) {
        QList<Node*> returned;
        QVector<int> indices;
        returned.reserve(taken.places.size());
        indices.reserve(taken.places.size());
        bool found = true;
        for (int p : taken.places) {
            Node* n = p >= 0 && p < members.size() ? graph->memberWithId(members.at(p)) : nullptr;
            if (!n) {
                found = false;
                break;
            }
            returned.append(n);
            indices.append(p < sortIndices.size() ? sortIndices.at(p) : p);
        }
        placed = found
                 && graph->restoreTakenMembers(taken.left, taken.places, returned, indices, taken.written, numbered,
                                               taken.numberedTrusted);
    }
    const QList<Node*> current = graph->nodes();
    // Each id below is looked up once.
    qint64 lookups = (placed ? 0 : members.size()) + neverLinked.size() + this->links.size();
    for (const LayerLists& lists : layers)
        lookups += 1 + lists.nodes.size() + lists.renderNodes.size();
    const MembersById byId(current, int(std::min<qint64>(lookups, std::numeric_limits<int>::max())),
                           placed ? graph : nullptr);
    if (!placed && !members.isEmpty()) {
        QList<Node*> order;
        QVector<int> indices;
        order.reserve(members.size());
        indices.reserve(members.size());
        for (int i = 0; i < members.size(); ++i) {
            order.append(byId.value(members.at(i)));
            indices.append(i < sortIndices.size() ? sortIndices.at(i) : i);
        }
        graph->restoreMemberOrder(order, indices, numbered);
    }
    for (const LayerLists& lists : layers) {
        Node* found = byId.value(lists.layer);
        Layer* layer = asLayer(found);
        if (!layer)
            continue;
        QList<Node*> nodes;
        nodes.reserve(lists.nodes.size());
        for (const QUuid& id : lists.nodes)
            if (Node* n = byId.value(id))
                nodes.append(n);
        layer->restoreNodeOrder(nodes);
        QList<SceneNode*> renderNodes;
        QVector<unsigned int> channels;
        for (int i = 0; i < lists.renderNodes.size() && i < lists.channels.size(); ++i) {
            Node* n = byId.value(lists.renderNodes.at(i));
            auto* sceneNode = (n && (n->attributes() & Node::SceneNodeAttribute)) ? dynamic_cast<SceneNode*>(n) : nullptr;
            if (!sceneNode)
                continue;
            renderNodes.append(sceneNode);
            channels.append(lists.channels.at(i));
        }
        layer->restoreRenderNodes(renderNodes, channels);
    }
    // Only a port that holds exactly the recorded links is reordered.
    for (const PortLinks& links : this->links) {
        Node* n = byId.value(links.node);
        Port* port = n ? n->findPortByUniqueId(links.port) : nullptr;
        if (!port || port->connectionCount() != links.farPorts.size())
            continue;
        QVector<Port*> ordered;
        ordered.reserve(links.farPorts.size());
        for (int i = 0; i < links.farPorts.size() && i < links.farNodes.size(); ++i)
            for (Port* far : port->connections())
                if (far && far->uniqueId() == links.farPorts.at(i) && far->node()
                    && far->node()->uniqueId() == links.farNodes.at(i) && !ordered.contains(far)) {
                    ordered.append(far);
                    break;
                }
        if (ordered.size() == port->connectionCount())
            port->connections() = ordered;
    }
    for (const auto& entry : neverLinked) {
        Node* n = byId.value(entry.first);
        Port* port = n ? n->findPortByUniqueId(entry.second) : nullptr;
        if (port && !port->isConnected())
            port->setNeverConnected(true);
    }
}

qint64 GraphPlacement::memoryUsage() const
{
    if (!present)
        return 0;
    qint64 bytes = 48 + 20 * qint64(members.size());
    if (taken.present)
        bytes += 48 + 8 * qint64(taken.left.size()) + 4 * qint64(taken.places.size())
                 + 16 * qint64(taken.written.size());
    for (const LayerLists& lists : layers)
        bytes += 64 + 16 * qint64(lists.nodes.size()) + 20 * qint64(lists.renderNodes.size());
    for (const PortLinks& l : links)
        bytes += 64 + 32 * qint64(l.farPorts.size());
    return bytes;
}

void writePlacement(QDataStream& stream, const GraphPlacement& placement)
{
    if (!placement.present)
        return;
    stream << kPlacementTag;
    writeIds(stream, placement.members);
    writeCountedList<qint32>(stream, placement.sortIndices);
    stream << placement.numbered << qint32(placement.layers.size());
    for (const GraphPlacement::LayerLists& lists : placement.layers) {
        stream << lists.layer;
        writeIds(stream, lists.nodes);
        writeIds(stream, lists.renderNodes);
        writeCountedList<qint32>(stream, lists.channels);
    }
    stream << qint32(placement.links.size());
    for (const GraphPlacement::PortLinks& links : placement.links) {
        stream << links.node << links.port;
        writeIds(stream, links.farNodes);
        writeIds(stream, links.farPorts);
    }
}

void readPlacement(QDataStream& stream, GraphPlacement& placement)
{
    placement = GraphPlacement();
    QIODevice* device = stream.device();
    if (stream.status() != QDataStream::Ok || !device)
        return;
    const QByteArray next = device->peek(4);
    QByteArray tag;
    {
        QDataStream out(&tag, QIODevice::WriteOnly);
        out.setByteOrder(stream.byteOrder());
        out << kPlacementTag;
    }
    if (next != tag)
        return;
    quint32 seen = 0;
    stream >> seen;
    GraphPlacement read;
    if (!readCountedList<qint32>(stream, read.members) || !readCountedList<qint32>(stream, read.sortIndices))
        return;
    stream >> read.numbered;
    if (!readCountedList<qint32>(stream, read.layers, [](QDataStream& in, GraphPlacement::LayerLists& lists) {
            in >> lists.layer;
            if (!readCountedList<qint32>(in, lists.nodes) || !readCountedList<qint32>(in, lists.renderNodes))
                return;
            readCountedList<qint32>(in, lists.channels);
        }))
        return;
    if (!readCountedList<qint32>(stream, read.links, [](QDataStream& in, GraphPlacement::PortLinks& links) {
            in >> links.node >> links.port;
            if (readCountedList<qint32>(in, links.farNodes))
                readCountedList<qint32>(in, links.farPorts);
        }))
        return;
    if (stream.status() != QDataStream::Ok)
        return;
    read.present = true;
    placement = read;
}

} // namespace krel
