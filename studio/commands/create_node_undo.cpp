#include "studio/commands/create_node_undo.h"

#include "studio/commands/node_undo_streams.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/logging.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/link_counters.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>

namespace krel {

namespace {

const QString kCreateNodeName = QStringLiteral("Create Node");

SelectionManager* createUndoSelection()
{
    UndoManager* manager = UndoManager::current();
    return manager ? manager->selectionManager() : nullptr;
}

// The addresses of a graph's selection as last found. The records of one
// step are made, and undone, one after another with the selection
// unchanged; each taking the addresses of every selected member afresh
// would make a step cost its records times the selection. The records share
// the one list.
struct SelectionAddresses {
    Graph* graph = nullptr;
    GraphAddress graphAddress;
    QList<Node*> selected;
    QVector<GraphAddress> addresses;
};

SelectionAddresses& lastSelectionAddresses()
{
    static SelectionAddresses last;
    return last;
}

QVector<GraphAddress> selectedAddresses(Graph* graph)
{
    QVector<GraphAddress> out;
    if (!graph)
        return out;
    // The graph keeps its selected members: every record of a step asks,
    // and reading every member each time would make a step cost the
    // graph's size. It hands out the same list while neither the selection,
    // the member order nor a member's id has changed; a member's address is
    // the graph's followed by its id.
    const QList<Node*> selected = graph->selectedNodes();
    const GraphAddress graphAddress = graph->address();
    SelectionAddresses& last = lastSelectionAddresses();
    if (last.graph == graph && last.selected.isSharedWith(selected) && last.graphAddress == graphAddress)
        return last.addresses;
    out.reserve(selected.size());
    for (Node* n : selected)
        out.append(n->address());
    last.graph = graph;
    last.graphAddress = graphAddress;
    last.selected = selected;
    last.addresses = out;
    return out;
}

// The records of one step undone one after another, most with the same
// selection before and a selection that stays: that the selection before
// resolves to the current one, as last found true in this pass over a
// step, and the current selection as a set. What resolved to the selection
// still does while no node was put into or taken out of a graph or layer
// and no id changed, or the nodes taken out were not selected (a record
// that keeps the selection takes out none) and held none of the selection
// inside them.
struct SelectionKept {
    QList<Node*> current;
    QSet<Node*> currentSet;
    QVector<GraphAddress> before;
    // Every element of the addresses before but their last: the graphs and
    // layers they pass through.
    QSet<QUuid> containers;
    quint64 members = 0;
    quint64 pass = 0;
    bool holds = false;
};

SelectionKept& lastSelectionKept()
{
    static SelectionKept last;
    return last;
}

// A pass over a step prepares every record of it before it undoes the
// first; a record undone alone is not prepared.
quint64 undoPass = 0;
bool undoPassStarted = true;

const QSet<Node*>& currentSelectionSet(const QList<Node*>& current)
{
    SelectionKept& last = lastSelectionKept();
    if (!last.current.isSharedWith(current) || last.currentSet.size() != current.size()) {
        last.holds = false;
        last.current = current;
        last.currentSet = QSet<Node*>(current.begin(), current.end());
        // A list that names a node twice is not a set: count on neither.
        if (last.currentSet.size() != current.size())
            last.current = QList<Node*>();
    }
    return last.currentSet;
}

// What `addresses` name now; an address passing through a node for which
// `gone` answers true is left out unresolved: that node is being taken out.
QList<Node*> resolvedSelection(const QVector<GraphAddress>& addresses,
                               const std::function<bool(const QUuid&)>& gone = {})
{
    QList<Node*> out;
    for (const GraphAddress& a : addresses) {
        if (gone && std::any_of(a.nodes().begin(), a.nodes().end(),
                                [&gone](const GraphAddress::AddressNode& e) { return gone(e.id); }))
            continue;
        Node* n = a.toNode();
        if (n)
            out.append(n);
        else
            qCDebug(lcCommands) << "Could not resolve" << a.toHumanReadable();
    }
    return out;
}

// The selection the records of a step give back when redone, as last
// resolved. The records of a step were undone one after another with one
// selection after them and share its addresses; resolving every address
// again for each record, and comparing the selection with the list, would
// make redoing a step cost its records times the selection. A list that
// resolved in full still resolves to the same nodes while nothing was
// taken out of a graph, no id changed and no bolt came or went: each
// record checks that the only changes since are the nodes it put back
// itself.
struct RedoSelection {
    QVector<GraphAddress> addresses;
    QList<Node*> resolved;
    // The selection manager's list just after it was given `resolved`,
    // and whether that list equals it (giving it again then changes
    // nothing).
    QList<Node*> selected;
    bool selectedIsResolved = false;
    quint64 members = 0;
    bool complete = false;
};

RedoSelection& lastRedoSelection()
{
    static RedoSelection last;
    return last;
}

} // namespace

struct CreateNodeUndo::Impl {
    // The pass over a step this record was prepared for.
    quint64 pass = 0;
    GraphAddress node;
    GraphAddress graph;
    QByteArray data;
    QVector<GraphAddress> selectionBefore;
    QVector<GraphAddress> selectionAfter;
    bool withLayer = false;
    quint32 channels = 0;
};

CreateNodeUndo::CreateNodeUndo() : Undo(kCreateNodeName, CreateNode), d(std::make_unique<Impl>()) {}

CreateNodeUndo::CreateNodeUndo(Node* node, bool withLayer)
    : Undo(kCreateNodeName, CreateNode), d(std::make_unique<Impl>())
{
    d->withLayer = withLayer;
    if (!node)
        return;
    d->node = node->address();
    Graph* graph = node->graph();
    d->graph = graph ? graph->address() : ownerAddress(d->node);
    d->selectionBefore = selectedAddresses(graph);
    if (node->attributes() & Node::SceneNodeAttribute)
        if (auto* sceneNode = dynamic_cast<SceneNode*>(node))
            d->channels = sceneNode->renderChannels();
}

CreateNodeUndo::~CreateNodeUndo() = default;

GraphAddress CreateNodeUndo::node() const { return d->node; }
GraphAddress CreateNodeUndo::graph() const { return d->graph; }
bool CreateNodeUndo::withLayer() const { return d->withLayer; }
QByteArray CreateNodeUndo::data() const { return d->data; }
QVector<GraphAddress> CreateNodeUndo::selectionBefore() const { return d->selectionBefore; }
QVector<GraphAddress> CreateNodeUndo::selectionAfter() const { return d->selectionAfter; }
quint32 CreateNodeUndo::channels() const { return d->channels; }

namespace {

// The nodes whose creation the group being undone takes back, by id.
QSet<QUuid>& groupCreations()
{
    static QSet<QUuid> ids;
    return ids;
}

// The nodes the records of one pass over a step took out so far, by id.
struct PassRemovals {
    quint64 pass = 0;
    QSet<QUuid> ids;
};

PassRemovals& passRemovals()
{
    static PassRemovals removals;
    return removals;
}

} // namespace

void CreateNodeUndo::prepareUndo()
{
    if (undoPassStarted) {
        ++undoPass;
        undoPassStarted = false;
    }
    d->pass = undoPass;
    if (Node* node = d->node.toNode())
        groupCreations().insert(node->uniqueId());
}

void CreateNodeUndo::undo()
{
    undoPassStarted = true;
    const bool inPass = d->pass != 0 && d->pass == undoPass;
    d->pass = 0;
    Node* node = d->node.toNode();
    if (!node) {
        qCWarning(lcCommands) << "Cannot resolve address for Undo";
        return;
    }
    Graph* graph = node->graph();
    // Each undo takes the selection afresh: redo restores the one of the
    // latest undo, not a list grown over every undo.
    if (graph)
        d->selectionAfter = selectedAddresses(graph);
    QList<Node*> removed{node};
    krel::Layer* layer = nullptr;
    if (d->withLayer && (node->attributes() & Node::SceneNodeAttribute)
        && !(node->attributes() & Node::LayerAttribute)) {
        layer = node->layer();
        if (layer)
            removed.append(layer);
    }
    // The selection before may name the nodes made by the step itself (a
    // tool selects its shape while it is drawn): neither these nor the rest
    // of the step's creations, which its undo takes out too, are given back.
    const QUuid nodeId = node->uniqueId();
    const QUuid layerId = layer ? layer->uniqueId() : QUuid();
    PassRemovals& taken = passRemovals();
    if (inPass && taken.pass != undoPass) {
        taken.pass = undoPass;
        taken.ids.clear();
    }
    const bool passTaken = inPass && !taken.ids.isEmpty();
    const auto gone = [nodeId, layerId, passTaken, &taken](const QUuid& id) {
        return id == nodeId || (!layerId.isNull() && id == layerId) || groupCreations().contains(id)
               || (passTaken && taken.ids.contains(id));
    };
    SelectionManager* selection = createUndoSelection();
    // The records of one step undo one after another, and from the second
    // on the selection is already the one each gives back: clearing it and
    // setting it again would only announce two changes per record, for a
    // step of many nodes as many times over the whole selection.
    SelectionKept& kept = lastSelectionKept();
    auto notSelected = [selection](Node* n) {
        const QList<Node*>& current = selection->currentNodeSelection();
        const QSet<Node*>& set = currentSelectionSet(current);
        return lastSelectionKept().current.isSharedWith(current) ? !set.contains(n) : !current.contains(n);
    };
    auto resolvesToCurrent = [&]() {
        if (inPass && kept.holds && kept.pass == undoPass && kept.before.isSharedWith(d->selectionBefore)
            && kept.current.isSharedWith(selection->currentNodeSelection()) && kept.members == graphMembersChanged())
            return true;
        kept.holds = false;
        const bool holds = resolvedSelection(d->selectionBefore, gone) == selection->currentNodeSelection();
        if (holds && inPass && kept.current.isSharedWith(selection->currentNodeSelection())) {
            kept.holds = true;
            kept.pass = undoPass;
            kept.before = d->selectionBefore;
            kept.members = graphMembersChanged();
            kept.containers.clear();
            for (const GraphAddress& a : qAsConst(d->selectionBefore))
                for (int i = 0; i + 1 < a.nodes().size(); ++i)
                    kept.containers.insert(a.nodes().at(i).id);
        }
        return holds;
    };
    const bool selectionStays = selection && graph && !selection->temporarySelectionActive()
                                && !selection->currentNodeSelection().isEmpty()
                                && std::all_of(removed.begin(), removed.end(), notSelected) && resolvesToCurrent();
    // Whether taking the nodes out leaves what resolved to the selection
    // resolving to it (see SelectionKept).
    const bool keepsResolution = selectionStays && kept.holds
                                 && std::none_of(removed.begin(), removed.end(), [&kept](Node* n) {
                                        return kept.containers.contains(n->uniqueId());
                                    });
    // Each removal below counts once; anything else put in or taken out on
    // the way (by whoever hears of the removals) ends the finding.
    quint64 removals = graphMembersChanged();
    if (selection && !selectionStays)
        selection->clearSelection();
    d->data = serializedNodeBytes(removed);
    // Taking the node out closes the chain around it. Links into nodes the
    // same step made, which its undo takes out next, are not closed: their
    // records would keep that link and redo would give it back beside the
    // one the step made.
    groupCreations().remove(node->uniqueId());
    if (inPass) {
        taken.ids.insert(nodeId);
        if (layer)
            taken.ids.insert(layerId);
    }
    if (krel::Port* out = node->defaultOutputPort()) {
        const QVector<krel::Port*> links = out->connections();
        for (krel::Port* far : links)
            if (graph && far && far->node() && groupCreations().contains(far->node()->uniqueId()))
                graph->disconnectPorts(out, far);
    }
    if (graph) {
        graph->removeNode(node);
        ++removals;
    }
    if (layer) {
        if (Graph* layerGraph = layer->graph()) {
            layerGraph->removeNode(layer);
            ++removals;
        }
        node->destroy();
        layer->destroy();
        delete node;
        delete layer;
    } else {
        node->destroy();
        delete node;
    }
    if (keepsResolution && graphMembersChanged() == removals)
        kept.members = removals;
    else
        kept.holds = false;
    if (!graph || selectionStays)
        return;
    const QList<Node*> before = resolvedSelection(d->selectionBefore, gone);
    if (!before.isEmpty() && selection)
        selection->setSelection(before, SelectionReplace);
}

void CreateNodeUndo::redo()
{
    Node* target = d->graph.toNode();
    auto* graph = (target && (target->attributes() & Node::GraphAttribute)) ? dynamic_cast<Graph*>(target) : nullptr;
    if (!graph) {
        qCWarning(lcCommands) << "Cannot resolve address for Redo";
        return;
    }
    RedoSelection& last = lastRedoSelection();
    const quint64 membersBefore = graphMembersChanged();
    bool kept = last.complete && last.members == membersBefore && last.addresses.isSharedWith(d->selectionAfter);
    QVector<SerializedNode> entries = readSerializedNodes(d->data);
    const auto putBack =
        quint64(std::count_if(entries.begin(), entries.end(), [](const SerializedNode& e) { return e.node; }));
    graph->insertNodes(entries);
    d->data = QByteArray();
    if (d->channels != 0) {
        Node* node = d->node.toNode();
        auto* sceneNode = (node && (node->attributes() & Node::SceneNodeAttribute)) ? dynamic_cast<SceneNode*>(node)
                                                                                   : nullptr;
        if (sceneNode && sceneNode->layer())
            sceneNode->layer()->setRenderNode(sceneNode, d->channels);
    }
    // Each node put back counts once; anything more was another change.
    kept = kept && graphMembersChanged() - membersBefore == putBack;
    if (!kept) {
        last = RedoSelection();
        last.addresses = d->selectionAfter;
        last.resolved = resolvedSelection(d->selectionAfter);
        last.complete = last.resolved.size() == d->selectionAfter.size();
    }
    const QList<Node*> after = last.resolved;
    SelectionManager* selection = createUndoSelection();
    if (selection) {
        if (after.isEmpty())
            selection->clearSelection();
        else if (!(kept && last.selectedIsResolved && selection->currentNodeSelection().isSharedWith(last.selected)))
            selection->setSelection(after, SelectionReplace);
        // Otherwise the selection is that list already, and giving it again
        // would change nothing.
        if (!kept || !selection->currentNodeSelection().isSharedWith(last.selected)) {
            last.selected = selection->currentNodeSelection();
            last.selectedIsResolved = last.selected == after;
        }
    }
    last.members = graphMembersChanged();
}

int CreateNodeUndo::memoryUsage() const
{
    qint64 bytes = d->data.size() + 80 + d->node.memoryUsage();
    for (const GraphAddress& a : qAsConst(d->selectionBefore))
        bytes += a.memoryUsage();
    return int(qMin<qint64>(bytes, std::numeric_limits<int>::max()));
}

void CreateNodeUndo::readFromStream(QDataStream& stream)
{
    Undo::readFromStream(stream);
    GraphAddress node;
    QByteArray data;
    QVector<GraphAddress> selection;
    bool withLayer = false;
    qint32 channels = 0;
    stream >> node >> data;
    readCountedList<qint32>(stream, selection);
    stream >> withLayer >> channels;
    if (stream.status() != QDataStream::Ok)
        return;
    d->node = node;
    d->graph = ownerAddress(node);
    d->data = data;
    d->selectionBefore = selection;
    d->selectionAfter.clear();
    d->withLayer = withLayer;
    d->channels = quint32(channels);
}

void CreateNodeUndo::writeToStream(QDataStream& stream)
{
    Undo::writeToStream(stream);
    stream << d->node << d->data;
    writeCountedList<qint32>(stream, d->selectionBefore);
    stream << d->withLayer << qint32(d->channels);
}

} // namespace krel
