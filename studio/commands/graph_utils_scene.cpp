// Adding nodes and bolts to the active graph or scene, editing the
// component selection under one undo step, and the helpers the graph
// editing members of GraphUtils share. They live with the commands because
// they reach the scenes, the registry, the undo records and the graph
// builder.

#include "studio/commands/graph_utils.h"

#include "kernel/graphic/graphic_mask.h"
#include "studio/commands/create_bolt_undo.h"
#include "studio/commands/create_node_undo.h"
#include "studio/commands/graph_builder.h"
#include "studio/commands/graph_utils_support.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/logging.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/bolt.h"
#include "studio/graph/graph.h"
#include "studio/graph/graph_reach.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/nodes/virudi_to_raster_node.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"

#include <QSet>

namespace krel {

// ---- Shared helpers ----

UndoManager* graph_utils::undoManager() { return UndoManager::current(); }

// The selection is reached through the undo manager, so without a current undo manager there is
// none and callers must expect null.
SelectionManager* graph_utils::selectionManager()
{
    UndoManager* undo = graph_utils::undoManager();
    return undo ? undo->selectionManager() : nullptr;
}

// Walks from the undo manager over the sessions to the active one. A missing link anywhere on the
// way gives null, not an error.
Graph* graph_utils::activeGraph()
{
    UndoManager* undo = graph_utils::undoManager();
    GraphSessionManager* sessions = undo ? undo->sessions() : nullptr;
    GraphSession* session = sessions ? sessions->activeSession() : nullptr;
    return session ? session->graph() : nullptr;
}

// The attribute bit is tested first, so the cast runs for graphs flagged as scenes; null comes
// back for a null graph, a missing flag or a failed cast.
Scene* graph_utils::asScene(Graph* graph)
{
    return graph && (graph->attributes() & Node::SceneAttribute) ? dynamic_cast<Scene*>(graph) : nullptr;
}

// Without a selection manager this is an empty list, so callers can loop over it without a check
// of their own.
QList<Node*> graph_utils::currentSelection()
{
    SelectionManager* selection = graph_utils::selectionManager();
    return selection ? selection->currentNodeSelection() : QList<Node*>();
}

// The new node stands in no graph yet. Callers that fail to place it delete it themselves; null
// means there is no registry or it made nothing.
Node* graph_utils::makeNode(const QByteArray& type)
{
    PluginFactory* registry = PluginFactory::current();
    return registry ? registry->createNode(type, true) : nullptr;
}

namespace {

// The kind flag of a registration that marks a bolt kind.
constexpr qint32 kBoltKindFlag = NodeInformation::BoltMenus;

bool isGraphNode(const Node* node) { return node && (node->attributes() & Node::GraphAttribute); }

// Records nodes that are already in place, so nothing is applied here. A single node is pushed
// without a group, and `groupName` then goes unused.
void pushCreations(UndoManager* undo, const QList<Node*>& nodes, const QString& groupName)
{
    if (!undo || nodes.isEmpty())
        return;
    if (nodes.size() == 1) {
        undo->push(new CreateNodeUndo(nodes.first(), false));
        return;
    }
    // Layers are recorded ahead of the nodes they hold: redo puts them back
    // in record order, and a node can only rejoin a layer that is there, so
    // the scene comes back byte for byte.
    undo->startGroup(groupName);
    // Two passes over the list, layers first, each keeping the list order: [node, layer] is
    // recorded as layer, node.
    for (bool layers : {true, false})
        for (Node* node : nodes)
            if (bool(node->attributes() & Node::LayerAttribute) == layers)
                undo->push(new CreateNodeUndo(node, false));
    undo->endGroup();
}

} // namespace

// ---- Adding nodes ----

bool GraphUtils::checkForFinite(Node* source, Node* start)
{
    // The qualifier selects the free function. Without it the name would resolve to this member,
    // which would call itself without end.
    return krel::checkForFinite(source, start);
}

// An empty result means the node was not placed and still belongs to the caller; addNodesToScene()
// relies on this to delete it.
QList<Node*> GraphUtils::addNodeToScene(Node* node, bool toSelection)
{
    QList<Node*> result;
    Graph* graph = graph_utils::activeGraph();
    if (!graph || !node)
        return result;
    Scene* scene = graph_utils::asScene(graph);
    const Port* input = node->defaultInputPort();
    // A node that needs no input can start a layer of its own, so in a scene it gets one whatever
    // `toSelection` says. Parameter nodes are exempt and take the paths below.
    if (!(node->attributes() & Node::ParameterNodeAttribute) && scene && (!input || input->isOptional())) {
        scene->insertNodeAndMakeLayer(node);
        result.append(node);
        // The node comes first and its layer second, which callers taking the first entry depend
        // on. The comparison keeps a node that is its own layer from being listed twice.
        Layer* layer = node->layer();
        if (layer && layer != node)
            result.append(layer);
        return result;
    }
    if (!toSelection) {
        graph->insertNode(node);
        result.append(node);
        return result;
    }
    // Graph nodes are not put behind a selected node; the empty result leaves this one with the
    // caller.
    if (isGraphNode(node))
        return result;
    // One node can stand in one place only: it goes behind the first
    // selected node, and the others are passed over.
    const QList<Node*> selection = graph_utils::currentSelection();
    if (!selection.isEmpty())
        result += appendNodeToScene(node, Layer::getRenderNode(selection.first(), 0));
    return result;
}

QList<Node*> GraphUtils::addNodesToScene(const QByteArray& type, bool toSelection)
{
    Node* node = graph_utils::makeNode(type);
    if (!node)
        return {};
    const QList<Node*> result = addNodeToScene(node, toSelection);
    // Nothing took the node, so it is freed here; after a placement it must not be touched.
    if (result.isEmpty())
        delete node;
    return result;
}

Node* GraphUtils::addNodeToScene(const QByteArray& type, bool toSelection)
{
    return addNodesToScene(type, toSelection).value(0, nullptr);
}

// The steps run in a fixed order: place, record, select. The record needs the list of placed
// nodes, and the selection picks from that same list.
QList<Node*> GraphUtils::addNodeToScene(const QByteArray& type, bool recordUndo, bool select, bool append)
{
    PluginFactory* registry = PluginFactory::current();
    // Bolts hang on layers, not behind nodes, so `append` has no bearing on them. The empty layer
    // list stands for the layers of the current selection.
    if (registry && (registry->infoForNode(type).attributes & kBoltKindFlag))
        return addBoltToScene(type, recordUndo, select, {});

    QList<Node*> result =
        append ? appendNodesToScene(type, graph_utils::currentSelection()) : addNodesToScene(type, false);
    // When appending placed nothing, for example because no target accepted the node, it is
    // inserted free in the active graph instead.
    if (result.isEmpty())
        result = addNodesToScene(type, false);
    if (recordUndo)
        pushCreations(graph_utils::undoManager(), result, QStringLiteral("Add nodes"));
    if (select && !result.isEmpty()) {
        if (SelectionManager* selection = graph_utils::selectionManager()) {
            QList<Node*> layers;
            for (Node* node : qAsConst(result))
                if (node->attributes() & Node::LayerAttribute)
                    layers.append(node);
            // Layers win over the nodes they hold: [node, layer] selects the layer. Without a
            // layer the last entry is taken, which for [converter, node] is the requested node and
            // not the converter.
            if (!layers.isEmpty())
                selection->setSelection(layers, SelectionReplace, 0);
            else
                selection->setSelection(result.last(), SelectionReplace, 0);
        }
    }
    return result;
}

// ---- Appending nodes ----

QList<Node*> GraphUtils::appendNodeToScene(Node* node, Node* after)
{
    QList<Node*> result;
    Graph* graph = graph_utils::activeGraph();
    if (!graph || !node)
        return result;
    // With no predecessor, or outside a scene, the active graph does the appending itself and no
    // converter is considered.
    if (!after || !graph_utils::asScene(graph)) {
        graph->appendNode(node, after);
        result.append(node);
        return result;
    }
    // Placed in the graph `after` stands in; a node standing in none gives
    // no place.
    Graph* target = after->graph();
    if (!target)
        return result;
    const DataType out = after->defaultOutputDataType();
    const DataType in = node->defaultInputDataType();
    // A graphic output cannot feed a raster input directly, so a converter goes between: after,
    // converter, node. It must be appended first, since the node is then placed behind it. If none
    // can be made, the node is placed by the general rules below.
    if (out != in && out == DataGraphic && in == DataRaster) {
        if (Node* converter = graph_utils::makeNode(VirudiToRasterNode::IdType)) {
            target->appendNode(converter, after);
            target->appendNode(node, converter);
            result << converter << node;
            return result;
        }
    }
    // Three cases: a node with an input goes behind `after`; one with just an output starts its
    // own layer when the target is a scene; anything else is inserted unconnected.
    if (node->defaultInputPort()) {
        target->appendNode(node, after);
    } else if (Scene* scene = graph_utils::asScene(target); scene && node->defaultOutputPort()) {
        scene->insertNodeAndMakeLayer(node);
    } else {
        target->insertNode(node);
    }
    result.append(node);
    return result;
}

// Makes a separate node for each distinct render node of the targets. Two targets sharing a render
// node therefore give one new node, not two in a row.
QList<Node*> GraphUtils::appendNodesToScene(const QByteArray& type, const QList<Node*>& targets)
{
    QList<Node*> entries;
    for (Node* target : targets) {
        if (isGraphNode(target))
            continue;
        // A null target stays in the list as a null entry, which appendNodeToScene() then treats
        // as having no predecessor.
        Node* renderNode = target ? Layer::getRenderNode(target, 0) : nullptr;
        if (!entries.contains(renderNode))
            entries.append(renderNode);
    }
    // Reached with no targets or with graph nodes alone; the node is then added without a
    // predecessor.
    if (entries.isEmpty())
        return addNodesToScene(type, false);
    QList<Node*> result;
    for (Node* entry : qAsConst(entries)) {
        Node* node = graph_utils::makeNode(type);
        if (!node)
            continue;
        const QList<Node*> placed = appendNodeToScene(node, entry);
        if (placed.isEmpty())
            delete node;
        result += placed;
    }
    return result;
}

Node* GraphUtils::appendNodeToScene(const QByteArray& type, Node* after)
{
    return appendNodesToScene(type, QList<Node*>{after}).value(0, nullptr);
}

// ---- Bolts ----

QList<Bolt*> GraphUtils::addBoltToScene(const QByteArray& type, const QList<Layer*>& layers)
{
    // An empty `layers` does not mean no layers: it falls back on those used by the selected
    // nodes.
    const QList<Layer*> targets =
        layers.isEmpty() ? Layer::layersUsedInList(graph_utils::currentSelection()) : layers;
    QList<Bolt*> result;
    for (Layer* layer : targets) {
        if (!layer)
            continue;
        Node* made = graph_utils::makeNode(type);
        // A type that is no bolt fails the cast. The node made for it is deleted through `made`,
        // as `bolt` is null by then, and that layer is skipped.
        auto* bolt = dynamic_cast<Bolt*>(made);
        if (!bolt) {
            delete made;
            continue;
        }
        layer->addBolt(bolt);
        result.append(bolt);
    }
    return result;
}

QList<Node*> GraphUtils::addBoltToScene(const QByteArray& type, bool recordUndo, bool select,
                                        const QList<Layer*>& layers)
{
    // The bolts are attached to their layers before their records are made, so the records are
    // pushed without being applied.
    const QList<Bolt*> bolts = addBoltToScene(type, layers);
    QList<Node*> result;
    for (Bolt* bolt : bolts)
        result.append(bolt);
    if (select)
        if (SelectionManager* selection = graph_utils::selectionManager())
            selection->setSelection(result, SelectionReplace, 0);
    UndoManager* undo = graph_utils::undoManager();
    if (recordUndo && undo && !bolts.isEmpty()) {
        // A single bolt needs no group; several are grouped so that one undo takes them all off.
        if (bolts.size() == 1) {
            undo->push(new CreateBoltUndo(bolts.first()));
        } else {
            undo->startGroup(QStringLiteral("Attach Bolt"));
            for (Bolt* bolt : bolts)
                undo->push(new CreateBoltUndo(bolt));
            undo->endGroup();
        }
    }
    return result;
}

// ---- Editing the component selection ----

void GraphUtils::modifyScene(Component component, const SelectionEdit& edit)
{
    SelectionManager* selection = graph_utils::selectionManager();
    if (!selection)
        return;
    QList<Node*> changed;
    QSet<Node*> visited;
    const QList<Node*> nodes = selection->currentNodeSelection();
    for (Node* node : nodes) {
        Node* renderNode = Layer::getRenderNode(node, 0);
        // Several selected nodes can lead to one render node, which must be edited once. Null is
        // remembered too, then dropped by the next test.
        if (visited.contains(renderNode))
            continue;
        visited.insert(renderNode);
        if (!renderNode)
            continue;
        // A copy: the manager's own mask may change while the edit runs.
        const GraphicMask mask = selection->retrieveComponentSelection(renderNode, component);
        if (!mask.hasSelection()) {
            qCDebug(lcCommands) << "no selection";
            continue;
        }
        if (edit)
            edit(mask, renderNode, changed);
    }
    // Pushed once after the loop, so edits to many nodes undo together; an untouched selection
    // leaves no empty step.
    if (!changed.isEmpty())
        if (UndoManager* undo = graph_utils::undoManager())
            undo->push(changed, QStringLiteral("Edit"));
}

// Unlike the other overload, this one leaves the render nodes as they are: it appends a new node
// of `type` behind each that qualifies and has `edit` work on the new node.
void GraphUtils::modifyScene(const QByteArray& type, Component component, const AppendedEdit& edit,
                             const QHash<unsigned int, QVariant>& initialValues)
{
    SelectionManager* selection = graph_utils::selectionManager();
    GraphBuilder builder(graph_utils::activeGraph(), GraphBuilder::RasterMask | GraphBuilder::RecordUndo
                                            | GraphBuilder::SelectAdded | GraphBuilder::SetRenderNode
                                            | GraphBuilder::CreateLayer);
    builder.setInitialValues(initialValues);
    // Without a selection manager the list is empty, so the loop body, which uses `selection`
    // unchecked, does not run.
    const QList<Node*> nodes = selection ? selection->currentNodeSelection() : QList<Node*>();
    for (Node* node : nodes) {
        Node* renderNode = Layer::getRenderNode(node, 0);
        if (!renderNode || renderNode->defaultOutputDataType() != DataGraphic) {
            qCDebug(lcCommands) << "Output is not virudi";
            continue;
        }
        // Checked before anything is added, so a render node without selected components does not
        // gain a node.
        if (!selection->retrieveComponentSelection(renderNode, component).hasSelection())
            continue;
        // The builder's list grows with every node added; only what this
        // round added is edited, so a kind that cannot be made does not
        // edit an earlier round's node again.
        const int before = builder.addedNodes().size();
        builder.setAppendNode(renderNode);
        builder.addNode(type);
        const QList<Node*> added = builder.addedNodes();
        // If round one took the list from 0 to 1 and round two makes nothing, the size is still 1,
        // equal to `before`, and the round ends here.
        if (added.size() == before) {
            qCDebug(lcCommands).noquote() << QStringLiteral("No added nodes: ") + QString::fromUtf8(type);
            continue;
        }
        Node* last = added.last();
        if (!last) {
            qCDebug(lcCommands) << "No node";
            continue;
        }
        // Asked again for the new node, because the edit is applied there and not to the render
        // node checked above. With no selection on it, the node stays but is not edited.
        const GraphicMask mask = selection->retrieveComponentSelection(last, component);
        if (!mask.hasSelection()) {
            qCDebug(lcCommands) << "No Selection";
            continue;
        }
        if (edit)
            edit(mask, last);
    }
    // One builder serves all rounds, so it is finalized once, after the last node is in.
    builder.finalize();
}

// ---- Utilities ----

QList<Node*> GraphUtils::nodesWithoutGraphs(const QList<Node*>& nodes)
{
    QList<Node*> result;
    for (Node* node : nodes)
        if (node && !isGraphNode(node))
            result.append(node);
    return result;
}

} // namespace krel
