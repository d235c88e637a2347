#include "studio/commands/create_node_undo.h"

#include "studio/commands/node_undo_streams.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/logging.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace krel {

namespace {

const QString kCreateNodeName = QStringLiteral("Create Node");

SelectionManager* createUndoSelection()
{
    UndoManager* manager = UndoManager::current();
    return manager ? manager->selectionManager() : nullptr;
}

QVector<GraphAddress> selectedAddresses(Graph* graph)
{
    QVector<GraphAddress> out;
    if (!graph)
        return out;
    // The graph keeps its selected members: every record of a step asks,
    // and reading every member each time would make a step cost the
    // graph's size.
    const QList<Node*> selected = graph->selectedNodes();
    for (Node* n : selected)
        out.append(n->address());
    return out;
}

QList<Node*> resolvedSelection(const QVector<GraphAddress>& addresses)
{
    QList<Node*> out;
    for (const GraphAddress& a : addresses) {
        Node* n = a.toNode();
        if (n)
            out.append(n);
        else
            qCDebug(lcCommands) << "Could not resolve" << a.toHumanReadable();
    }
    return out;
}

} // namespace

struct CreateNodeUndo::Impl {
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

} // namespace

void CreateNodeUndo::prepareUndo()
{
    if (Node* node = d->node.toNode())
        groupCreations().insert(node->uniqueId());
}

void CreateNodeUndo::undo()
{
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
    SelectionManager* selection = createUndoSelection();
    // The records of one step undo one after another, and from the second
    // on the selection is already the one each gives back: clearing it and
    // setting it again would only announce two changes per record, for a
    // step of many nodes as many times over the whole selection.
    const bool selectionStays = selection && graph && !selection->temporarySelectionActive()
                                && !selection->currentNodeSelection().isEmpty()
                                && std::none_of(removed.begin(), removed.end(),
                                                [selection](Node* n) {
                                                    return selection->currentNodeSelection().contains(n);
                                                })
                                && resolvedSelection(d->selectionBefore) == selection->currentNodeSelection();
    if (selection && !selectionStays)
        selection->clearSelection();
    d->data = serializedNodeBytes(removed);
    // Taking the node out closes the chain around it. Links into nodes the
    // same step made, which its undo takes out next, are not closed: their
    // records would keep that link and redo would give it back beside the
    // one the step made.
    groupCreations().remove(node->uniqueId());
    if (krel::Port* out = node->defaultOutputPort()) {
        const QVector<krel::Port*> links = out->connections();
        for (krel::Port* far : links)
            if (graph && far && far->node() && groupCreations().contains(far->node()->uniqueId()))
                graph->disconnectPorts(out, far);
    }
    if (graph)
        graph->removeNode(node);
    if (layer) {
        if (Graph* layerGraph = layer->graph())
            layerGraph->removeNode(layer);
        node->destroy();
        layer->destroy();
        delete node;
        delete layer;
    } else {
        node->destroy();
        delete node;
    }
    if (!graph || selectionStays)
        return;
    const QList<Node*> before = resolvedSelection(d->selectionBefore);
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
    QVector<SerializedNode> entries = readSerializedNodes(d->data);
    graph->insertNodes(entries);
    d->data = QByteArray();
    if (d->channels != 0) {
        Node* node = d->node.toNode();
        auto* sceneNode = (node && (node->attributes() & Node::SceneNodeAttribute)) ? dynamic_cast<SceneNode*>(node)
                                                                                   : nullptr;
        if (sceneNode && sceneNode->layer())
            sceneNode->layer()->setRenderNode(sceneNode, d->channels);
    }
    SelectionManager* selection = createUndoSelection();
    const QList<Node*> after = resolvedSelection(d->selectionAfter);
    if (!selection)
        return;
    if (after.isEmpty())
        selection->clearSelection();
    else
        selection->setSelection(after, SelectionReplace);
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
