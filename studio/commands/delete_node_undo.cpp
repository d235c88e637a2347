#include "studio/commands/delete_node_undo.h"

#include "studio/commands/node_undo_streams.h"

#include "kernel/geometry/compressed_bytes.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/logging.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/bolt.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/link_counters.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/graph/sort_index_journal.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace krel {

namespace {

const QString kDeleteNodeName = QStringLiteral("Delete Node");
constexpr unsigned int kEveryChannelBit = 7;

SceneNode* deletedSceneNode(Node* node)
{
    return (node && (node->attributes() & Node::SceneNodeAttribute)) ? dynamic_cast<SceneNode*>(node) : nullptr;
}

// Hands the render channels of a deleted render node to the first node up
// its chain of default inputs that stays and sits in the same layer.
void handOverRenderChannels(SceneNode* node, const std::vector<Node*>& deleted)
{
    QSet<Node*> seen{node};
    Port* port = node->defaultInputPort();
    while (port && port->isConnected() && port->firstConnection()) {
        Node* other = port->firstConnection()->node();
        if (!other || seen.contains(other))
            return;
        seen.insert(other);
        if (!std::binary_search(deleted.begin(), deleted.end(), other) && other->layer() == node->layer()) {
            if (SceneNode* heir = deletedSceneNode(other))
                heir->toggleRenderNode(node->renderChannels());
            return;
        }
        port = other->defaultInputPort();
    }
}

// Takes the deleted nodes of the active graph out of the selection in one
// request. Each removal would otherwise deselect its node on its own, and
// every such change compares and announces the whole remaining selection:
// deleting a large selection would cost its size squared. Only nodes whose
// removal would change the selection are handed over (with a temporary
// selection active any removal ends it), so the removals that follow find
// nothing left to deselect.
void deselectDeleted(const QList<Node*>& nodes)
{
    UndoManager* undo = UndoManager::current();
    SelectionManager* selection = undo ? undo->selectionManager() : nullptr;
    Graph* active = selection ? selection->activeGraph() : nullptr;
    if (!active)
        return;
    const bool temporary = selection->temporarySelectionActive();
    const SelectionSet& current = selection->currentSelection();
    QList<Node*> leaving;
    for (Node* n : nodes)
        if (!(n->attributes() & Node::BoltAttribute) && n->graph() == active && (temporary || current.contains(n)))
            leaving.append(n);
    if (!leaving.isEmpty())
        selection->setSelection(leaving, SelectionRemove, 0);
}

// A bolt's address ends in a bolt step, which `toNode` does not answer.
Node* recordedNode(const GraphAddress& address)
{
    Node* node = address.toNode();
    return node ? node : address.bolt();
}

} // namespace

struct DeleteNodeUndo::Impl {
    QVector<GraphAddress> nodes;
    QVector<RenderNodeEntry> renderNodes;
    GraphAddress graph;
    // The serialized node list, kept compressed: a step of many nodes
    // would otherwise hold several kilobytes per node for as long as it
    // is on the stack.
    CompressedBytes data;
    QVector<QUuid> ids;
    // The graph as it was before the deletion: the scene's own rule may
    // hand a deleted render node's role to a neighbour, and re-inserted
    // nodes and their links would otherwise land at the ends of lists.
    GraphPlacement placement;
    // The nodes `data` was written from when the record was made, in
    // order, until the first redo or undo. Redone right after it was made
    // (as a deletion does) the same nodes would be written again, which
    // for a large deletion is most of its cost.
    QList<Node*> writtenAtRecord;
};

DeleteNodeUndo::DeleteNodeUndo() : Undo(kDeleteNodeName, DeleteNode), d(std::make_unique<Impl>()) {}

DeleteNodeUndo::DeleteNodeUndo(const QList<Node*>& nodes)
    : Undo(kDeleteNodeName, DeleteNode), d(std::make_unique<Impl>())
{
    record(nodes);
}

DeleteNodeUndo::DeleteNodeUndo(Node* node, bool flag) : Undo(kDeleteNodeName, DeleteNode), d(std::make_unique<Impl>())
{
    Q_UNUSED(flag)
    record(QList<Node*>{node});
}

DeleteNodeUndo::~DeleteNodeUndo() = default;

void DeleteNodeUndo::record(const QList<Node*>& nodes)
{
    for (Node* node : nodes) {
        if (!node || (node->attributes() & Node::ProtectedNode))
            continue;
        d->nodes.append(node->address());
        SceneNode* sceneNode = deletedSceneNode(node);
        if (sceneNode && sceneNode->isRenderNode(kEveryChannelBit)) {
            RenderNodeEntry entry;
            if (krel::Layer* layer = sceneNode->layer())
                entry.layer = layer->address();
            entry.channels = sceneNode->renderChannels();
            entry.node = node->address();
            d->renderNodes.append(entry);
        }
    }
    Node* first = nodes.isEmpty() ? nullptr : nodes.first();
    if (first && first->graph())
        d->graph = first->graph()->address();
    else if (!d->nodes.isEmpty())
        d->graph = ownerAddress(d->nodes.first());
    d->data = compressedNodeBytes(nodes);
    for (Node* node : nodes)
        if (node && !(node->attributes() & Node::ProtectedNode))
            d->writtenAtRecord.append(node);
}

QVector<GraphAddress> DeleteNodeUndo::nodes() const { return d->nodes; }
QVector<DeleteNodeUndo::RenderNodeEntry> DeleteNodeUndo::renderNodes() const { return d->renderNodes; }
GraphAddress DeleteNodeUndo::graph() const { return d->graph; }
QByteArray DeleteNodeUndo::data() const { return d->data.expanded(); }

void DeleteNodeUndo::redo()
{
    // The nodes each once, in the record's order, and the same nodes
    // sorted for looking up: a large deletion would otherwise fill and
    // empty two hash sets of every node.
    std::vector<std::pair<Node*, int>> found;
    found.reserve(std::size_t(d->nodes.size()));
    for (const GraphAddress& a : qAsConst(d->nodes))
        if (Node* n = recordedNode(a))
            found.emplace_back(n, int(found.size()));
    std::sort(found.begin(), found.end());
    // Sorted by node and then by place, the first of each node's entries
    // is its first place in the record.
    std::vector<Node*> deleted;
    deleted.reserve(found.size());
    std::vector<Node*> firstAt(found.size(), nullptr);
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i > 0 && found[i].first == found[i - 1].first)
            continue;
        deleted.push_back(found[i].first);
        firstAt[std::size_t(found[i].second)] = found[i].first;
    }
    QList<Node*> resolved;
    resolved.reserve(int(deleted.size()));
    for (Node* n : firstAt)
        if (n)
            resolved.append(n);
    // The first redo is its creator's, right after making and pushing the
    // record (see the header): the bytes written then hold these very
    // nodes as they still are.
    const bool written = !d->writtenAtRecord.isEmpty() && d->writtenAtRecord == resolved;
    d->writtenAtRecord.clear();
    if (!written) {
        d->data.clear();
        d->data = compressedNodeBytes(resolved);
    }
    Node* target = d->graph.toNode();
    auto* owner = (target && (target->attributes() & Node::GraphAttribute)) ? dynamic_cast<Graph*>(target) : nullptr;
    // The sort indices the deletion writes are noted, so that its undo can
    // write back those alone (GraphPlacement::Taken).
    const QList<Node*> before = owner ? owner->nodes() : QList<Node*>();
    const bool numberedTrusted = owner && owner->numberedMembersTrusted();
    SortIndexJournal journal;
    SortIndexJournalScope journalScope(owner ? &journal : nullptr, owner);
    d->placement = GraphPlacement::ofDeletion(owner, resolved);

    for (Node* n : qAsConst(resolved)) {
        SceneNode* sceneNode = deletedSceneNode(n);
        if (sceneNode && sceneNode->isRenderNode(kEveryChannelBit))
            handOverRenderChannels(sceneNode, deleted);
    }

    deselectDeleted(resolved);

    qCDebug(lcCommands) << "delete 1" << resolved.size();
    for (Node* n : qAsConst(resolved)) {
        if (n->attributes() & Node::LayerAttribute)
            continue;
        if (n->attributes() & Node::BoltAttribute) {
            auto* bolt = dynamic_cast<Bolt*>(n);
            if (bolt && bolt->layer())
                bolt->layer()->removeBolt(bolt);
        } else if (Graph* graph = n->graph()) {
            graph->removeNode(n);
        }
        n->destroy();
    }
    for (Node* n : qAsConst(resolved)) {
        if (!(n->attributes() & Node::LayerAttribute))
            continue;
        if (Graph* graph = n->graph())
            graph->removeNode(n);
        n->destroy();
    }
    qCDebug(lcCommands) << "delete 2";
    // Noted while the deleted nodes' addresses are still theirs.
    d->placement.noteTaken(owner, before, journal, numberedTrusted);
    qDeleteAll(resolved);
    qCDebug(lcCommands) << "delete 3";
}

void DeleteNodeUndo::undo()
{
    Node* target = d->graph.toNode();
    if (!target) {
        qCWarning(lcCommands) << "Cannot resolve address for Redo";
        return;
    }
    d->writtenAtRecord.clear();
    auto* graph = (target->attributes() & Node::GraphAttribute) ? dynamic_cast<Graph*>(target) : nullptr;
    // Asked before anything is inserted: whether the graph still stands as
    // the deletion left it.
    const bool fromTaken = d->placement.takenStillStands(graph);
    QVector<SerializedNode> entries;
    {
        CompressedBytesReader device(d->data);
        QDataStream in(&device);
        entries = readSerializedNodes(in);
    }
    std::reverse(entries.begin(), entries.end());
    d->data.clear();
    if (!graph) {
        qCWarning(lcCommands) << "[Parent is not a graph. " << target->nodeType();
        deleteSerializedNodes(entries);
        return;
    }
    // The saved placement sets the member order and sort indices below;
    // placing each restored link first would only be undone.
    // The nodes read back have written their own indices; the members that
    // stayed must get none until the placement is restored.
    const quint64 writesBeforeInsert = nodeSortIndexWrites();
    graph->setPlaceRecordLinks(!d->placement.present);
    graph->insertNodes(entries);
    graph->setPlaceRecordLinks(true);
    for (const RenderNodeEntry& entry : qAsConst(d->renderNodes)) {
        auto* layer = dynamic_cast<krel::Layer*>(entry.layer.toNode());
        SceneNode* node = deletedSceneNode(entry.node.toNode());
        if (layer && node)
            layer->setRenderNode(node, entry.channels);
    }
    d->placement.restore(graph, fromTaken && nodeSortIndexWrites() == writesBeforeInsert);
}

int DeleteNodeUndo::memoryUsage() const
{
    qint64 bytes = d->data.compressedSize() + 56 + 4 * qint64(d->ids.size()) + d->graph.memoryUsage();
    for (const GraphAddress& a : qAsConst(d->nodes))
        bytes += a.memoryUsage();
    for (const RenderNodeEntry& e : qAsConst(d->renderNodes))
        bytes += 80 + e.layer.memoryUsage() + e.node.memoryUsage() + e.spare.memoryUsage();
    bytes += d->placement.memoryUsage();
    return int(qMin<qint64>(bytes, std::numeric_limits<int>::max()));
}

void DeleteNodeUndo::readFromStream(QDataStream& stream)
{
    Undo::readFromStream(stream);
    QVector<GraphAddress> nodes;
    QByteArray data;
    QVector<QUuid> ids;
    QVector<RenderNodeEntry> renderNodes;
    if (!readCountedList<qint32>(stream, nodes))
        return;
    stream >> data;
    if (!readCountedList<qint32>(stream, ids))
        return;
    if (!readCountedList<qint32>(stream, renderNodes, [](QDataStream& in, RenderNodeEntry& e) {
            qint32 channels = 0;
            in >> e.layer >> channels >> e.node >> e.spare;
            e.channels = quint32(channels);
        }))
        return;
    GraphPlacement placement;
    readPlacement(stream, placement);
    if (stream.status() != QDataStream::Ok)
        return;
    d->placement = placement;
    d->nodes = nodes;
    d->graph = nodes.isEmpty() ? GraphAddress() : ownerAddress(nodes.first());
    d->data = CompressedBytes::of(data);
    d->ids = ids;
    d->renderNodes = renderNodes;
}

void DeleteNodeUndo::writeToStream(QDataStream& stream)
{
    Undo::writeToStream(stream);
    writeCountedList<qint32>(stream, d->nodes);
    d->data.writeTo(stream);
    writeCountedList<qint32>(stream, d->ids);
    stream << qint32(d->renderNodes.size());
    for (const RenderNodeEntry& e : qAsConst(d->renderNodes))
        stream << e.layer << qint32(e.channels) << e.node << e.spare;
    writePlacement(stream, d->placement);
}

} // namespace krel
