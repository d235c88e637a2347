/*
 * Finds the chain in the selection, moves the selection into a new scene and puts an instance node
 * in the chain's place. The order matters: whatever can stop the command is tested before the
 * scene is allocated and the undo group opened. The move replaces nodes, so from there on the
 * chain's ends and outer neighbours are found again by unique id. The inputs node is built first
 * because its layer takes in the moved nodes, and the outer links are made last, once the instance
 * exists.
 */
#include "plugins/standard/commands/graph/package_nodes_command.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/document/raster_scene.h"
#include "studio/document/selection_manager.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/nodes/graph_inputs_node.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/instance_node.h"
#include "studio/parameters/data_type.h"
#include "studio/plugins/plugin_factory.h"

#include <QHash>
#include <QSet>
#include <QUuid>

namespace krel::standard {

namespace {

// Builds of the package's own nodes: placed, made render nodes and given
// a layer, but neither recorded nor selected.
constexpr int PackageFillOptions = GraphBuilder::RasterMask | GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer;
// The instance's build: recorded and selected like any added node, its
// records going into the command's own group.
constexpr int PackageInstanceOptions = GraphBuilder::RasterMask | GraphBuilder::RecordUndo | GraphBuilder::SelectAdded
                                       | GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer;

// Layers of the package left without nodes and child layers once every
// node sits in the inputs node's layer; they were made by reading the
// moved nodes and hold nothing any more.
void removeEmptiedLayers(Scene* package, Layer* kept)
{
    // The scan starts afresh after each deletion, because removeNode changes the list being walked
    // and because losing a child can make a parent removable. With an empty layer inside an
    // otherwise empty parent, the child goes in one pass and the parent in a later one.
    bool removed = true;
    while (removed) {
        removed = false;
        for (Node* node : package->nodes()) {
            auto* layer = (node->attributes() & Node::LayerAttribute) ? dynamic_cast<Layer*>(node) : nullptr;
            if (!layer || layer == kept || !layer->nodes().isEmpty() || layer->childCount() > 0)
                continue;
            package->removeNode(layer);
            layer->destroy();
            delete layer;
            removed = true;
            break;
        }
    }
}

} // namespace

const QByteArray PackageNodesCommand::IdType = QByteArrayLiteral("krel.plugin.command.graph.package_nodes");

PackageNodesCommand::PackageNodesCommand(CommandContainer* container) : Command(container, IdType, SceneNodeSelection) {}

Command::Result PackageNodesCommand::execute(const CommandContext& context) const
{
    const QList<Node*> selected = commandNodeSelection(context);
    if (selected.isEmpty())
        return Stopped;
    const QSet<Node*> chosen(selected.begin(), selected.end());

    // The chain around the first selected node; a graph has no cycles, but
    // a walk never takes more steps than there are selected nodes.
    Node* first = selected.first();
    for (int steps = 0; steps < selected.size(); ++steps) {
        Node* up = first->previousNode(0);
        if (!up || !chosen.contains(up))
            break;
        first = up;
    }
    // The downward walk starts at the chain's head and crosses the first selected node again. With
    // A, B, C and D linked in that order and C, B, D selected, first moves up from C to B, last
    // ends at D, and A stays outside as the upstream neighbour.
    Node* last = first;
    for (int steps = 0; steps < selected.size(); ++steps) {
        Node* down = last->nextNode(0);
        if (!down || !chosen.contains(down))
            break;
        last = down;
    }

    auto* firstScene = dynamic_cast<SceneNode*>(first);
    Scene* source = firstScene ? firstScene->scene() : nullptr;
    if (!source)
        return Stopped;
    Scene* package = nullptr;
    // The input type of the chain's head decides the kind of scene. Other types leave here with
    // nothing allocated or recorded, so there is nothing to roll back.
    switch (first->defaultInputDataType()) {
    case DataRaster:
        package = new RasterScene();
        break;
    case DataGraphic:
        package = new GraphicScene();
        break;
    default:
        return Stopped;
    }

    // Taken before the move, since the pointers to the chain's ends must not be used after it.
    const QUuid firstId = first->uniqueId();
    const QUuid lastId = last->uniqueId();
    // Neighbours by id: moving the selection may delete more than the
    // chain (a selected layer takes its family along).
    Node* beforeNode = first->previousNode(0);
    Node* afterNode = last->nextNode(0);
    const QUuid beforeId = beforeNode ? beforeNode->uniqueId() : QUuid();
    const QUuid afterId = afterNode ? afterNode->uniqueId() : QUuid();

    package->initGraph(source->size(), source->pixelFormat(1));
    package->setName(QStringLiteral("Package"));
    package->setIsTransparent(true);

    // The group opened here has to be closed on both ways out below.
    UndoManager* undo = commandUndo(context);
    if (undo) {
        undo->storeSelection();
        undo->startGroup(QStringLiteral("Package"));
    }

    // With no append node the inputs node starts unlinked; it is wired to the chain by hand
    // further down.
    GraphBuilder inputsBuilder(package, PackageFillOptions);
    inputsBuilder.setAppendNode(nullptr);
    inputsBuilder.addNode(GraphInputsNode::IdType);
    inputsBuilder.finalize();
    Node* inputs = inputsBuilder.findAddedNode(GraphInputsNode::IdType);

    // Filled by the move with the new id of a node under its old one.
    QHash<QUuid, QUuid> ids;
    GraphUtils::moveToGraph(package, selected, &ids);

    // Cleared so that an end missing from the id map stays null and the steps that need it are
    // skipped.
    first = nullptr;
    last = nullptr;
    Layer* shared = inputs ? inputs->layer() : nullptr;
    const QUuid newFirst = ids.value(firstId);
    const QUuid newLast = ids.value(lastId);
    for (Node* node : package->nodes()) {
        if (!newFirst.isNull() && node->uniqueId() == newFirst)
            first = node;
        if (!newLast.isNull() && node->uniqueId() == newLast)
            last = node;
        // Layers are left out here: only their contents change place, which is what empties them
        // for the cleanup below.
        if (shared && !(node->attributes() & Node::LayerAttribute))
            node->setLayer(shared);
    }
    removeEmptiedLayers(package, shared);

    // The attribute test guards the static_cast: only a scene node can be handed over as render
    // node.
    if (last && (last->attributes() & Node::SceneNodeAttribute))
        if (Layer* layer = last->layer())
            layer->setRenderNode(static_cast<SceneNode*>(last), 0);

    if (inputs && first && !inputs->dataPorts().isEmpty() && first->defaultInputPort())
        package->connectPorts(inputs->dataPorts().first(), first->defaultInputPort());

    // The outputs node goes into the layer of the chain's end and, like the inputs node, is linked
    // by hand.
    if (last) {
        GraphBuilder outputsBuilder(package, PackageFillOptions);
        outputsBuilder.setAppendNode(nullptr);
        outputsBuilder.setLayer(last->layer());
        outputsBuilder.addNode(GraphOutputsNode::IdType);
        outputsBuilder.finalize();
        Node* outputs = outputsBuilder.findAddedNode(GraphOutputsNode::IdType);
        if (outputs && last->defaultOutputPort() && outputs->defaultInputPort())
            package->connectPorts(last->defaultOutputPort(), outputs->defaultInputPort());
    }

    // A neighbour that was absent, or that was deleted along with the selection, comes back null,
    // and the instance then stays unlinked on that side.
    Node* before = beforeId.isNull() ? nullptr : source->findNodeByUniqueId(beforeId);
    Node* after = afterId.isNull() ? nullptr : source->findNodeByUniqueId(afterId);
    KrelCore* core = KrelCore::instance();
    PluginFactory* registry = core && PluginFactory::installed() ? PluginFactory::installed() : PluginFactory::current();
    auto* instance = dynamic_cast<InstanceNode*>(registry ? registry->createNode(InstanceNode::IdType, true) : nullptr);
    if (!instance) {
        // Nothing can stand for the package: it must not leak.
        delete package;
        // The selected nodes have already left the source graph, so the group is closed and the
        // result is Acted, not Stopped.
        if (undo)
            undo->endGroup();
        return Acted;
    }
    // The instance gets its package before it enters the source graph, so it is never placed there
    // empty.
    instance->setContainedNode(package);
    {
        GraphBuilder instanceBuilder(source, PackageInstanceOptions | GraphBuilder::NoUndoGroup
                                                 | GraphBuilder::KeepUndoGroup);
        // The builder makes the upstream link by appending to this node; the downstream link is
        // made after the block, still inside the undo group.
        instanceBuilder.setAppendNode(before);
        instanceBuilder.addNode(instance);
        instanceBuilder.finalize();
    }
    if (after && instance->defaultOutputPort() && after->defaultInputPort())
        source->connectPorts(instance->defaultOutputPort(), after->defaultInputPort());
    if (undo)
        undo->endGroup();

    if (SelectionManager* selection = commandSelection(context))
        selection->setSelection(instance, SelectionReplace, 0);
    return Acted;
}

} // namespace krel::standard
