/*
 * Restructures a scene around the nodes the user has selected. The helpers at the top take the
 * selection and the undo manager from the CommandContext, or from KrelCore::instance() when the
 * context names none, and most commands then turn the selected nodes into the layers that hold
 * them. Baking and exploding wrap several graph edits in one undo group, and the order of those
 * edits matters because the later ones delete what the earlier ones read. Grouping and the
 * layers-to-graph conversion are handed on to GraphUtils and a dialog, while the linked duplicate
 * is assembled with a GraphBuilder.
 */
#include "plugins/standard/commands/layer_structure_commands.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/layer_order_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/krel_core.h"
#include "studio/core/logging.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_node.h"
#include "studio/gui/layers_to_graph_dialog.h"
#include "studio/nodes/source_nodes.h"
#include "studio/plugins/plugin_factory.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"

#include <memory>

namespace krel {
namespace {

// duplicate() uses the same id twice, first to add the null node and then to find it again among
// the added ones.
const QByteArray NullRasterKind = QByteArrayLiteral("krel.plugin.node.null_raster");
const QByteArray NullVirudiKind = QByteArrayLiteral("krel.plugin.node.null_virudi");

// A selection manager set in the context wins over the one of the core; the result can be null, so
// callers test it.
SelectionManager* structureSelection(const CommandContext& context)
{
    if (context.selection)
        return context.selection;
    KrelCore* core = context.core ? context.core : KrelCore::instance();
    return core ? core->selection() : nullptr;
}

// Without a selection manager the list is empty, and the loops over it simply do nothing.
QList<Node*> structureNodeSelection(const CommandContext& context)
{
    SelectionManager* selection = structureSelection(context);
    return selection ? selection->currentNodeSelection() : QList<Node*>();
}

// Null is a valid answer here: the callers then make the same edits without recording a group or a
// capture.
UndoManager* structureUndo(const CommandContext& context)
{
    KrelCore* core = context.core ? context.core : KrelCore::instance();
    return core ? core->undo() : nullptr;
}

// The static node that takes over a layer's content, holding a copy of
// what the render node's cache shows now; null when the cache holds
// nothing to keep (never evaluated, or neither raster nor vector).
Node* makeBakedNode(NodeCache* cache)
{
    const int type = cache->defaultOutputDataType(0);
    const void* data = cache->defaultOutputData(0);
    if (!data || (type != DataGraphic && type != DataRaster))
        return nullptr;
    PluginFactory* registry = PluginFactory::current();
    if (!registry)
        return nullptr;
    if (type == DataGraphic) {
        // The node gets an object of its own because the chain behind the cache is deleted right
        // after baking. Until release() the unique_ptr owns it, so the early return below frees
        // it.
        auto copy = std::make_unique<Graphic>(*static_cast<const Graphic*>(data));
        auto* node = dynamic_cast<StaticVirudiNode*>(registry->createNode(StaticVirudiNode::IdType, true));
        if (!node)
            return nullptr;
        // The baked node stands for the graphic it holds: selections
        // stored against the graphic's id keep pointing at it.
        node->setUniqueId(copy->graphicId().uuid);
        node->initAfterUserAdded();
        node->setGraphic(copy.release());
        return node;
    }
    auto copy = std::make_unique<Raster>(*static_cast<const Raster*>(data));
    auto* node = dynamic_cast<StaticRasterNode*>(registry->createNode(StaticRasterNode::IdType, true));
    if (!node)
        return nullptr;
    node->initAfterUserAdded();
    node->setRaster(copy.release());
    return node;
}

} // namespace

// ---- Bake ----

const QByteArray BakeLayerCommand::IdType = QByteArrayLiteral("krel.plugin.command.bake_layer");

BakeLayerCommand::BakeLayerCommand(CommandContainer* container) : Command(container, IdType, SceneNodeSelection) {}

int BakeLayerCommand::execute(const CommandContext& context) const
{
    KrelCore* core = context.core ? context.core : KrelCore::instance();
    SelectionManager* selection = structureSelection(context);
    CacheManager* caches = core ? core->cacheManager() : nullptr;
    UndoManager* undo = structureUndo(context);
    const QList<Layer*> layers = Layer::layersUsedInList(structureNodeSelection(context));

    if (undo)
        undo->startGroup(QStringLiteral("Bake"));
    // Collects just the layers whose chain was really replaced; skipped ones do not end up in the
    // new selection.
    QList<Node*> baked;
    for (Layer* layer : layers) {
        SceneNode* render = layer->renderNode(0);
        NodeCache* cache = render && caches ? caches->cacheForNode(render, true, true) : nullptr;
        if (!cache)
            continue;
        // The new node exists before the old chain goes: a layer whose
        // cache holds no result yet keeps its chain rather than ending up
        // with nothing.
        std::unique_ptr<Node> node(makeBakedNode(cache));
        if (!node)
            continue;
        baked.append(layer);
        // Deletes the nodes inside the layer, not the layer, which the builder below still needs
        // as its target.
        GraphUtils::deleteNodes(layer->nodes());
        // Inserted into this layer only: the other selected layers must
        // not become append targets of the builder.
        GraphBuilder builder(layer->graph(), 0xa6 | GraphBuilder::InsertOnly);
        builder.setLayer(layer);
        Node* added = node.release();
        builder.addNode(added);
        // release() has ended the unique_ptr's ownership, so a node the builder did not take in
        // would have no owner left and is deleted here.
        if (!builder.addedNodes().contains(added))
            delete added;
        builder.finalize();
    }
    if (undo)
        undo->endGroup();
    if (selection)
        selection->setSelection(Layer::layersToNodes(baked), SelectionReplace, 0);
    return 2;
}

// ---- Explode ----

const QByteArray ExplodeLayerCommand::IdType = QByteArrayLiteral("krel.plugin.command.layer.explode");

ExplodeLayerCommand::ExplodeLayerCommand(CommandContainer* container) : Command(container, IdType, LayerSelection) {}

int ExplodeLayerCommand::execute(const CommandContext& context) const
{
    UndoManager* undo = structureUndo(context);
    if (undo)
        undo->startGroup(QStringLiteral("Explode"));
    const QList<Layer*> layers = Layer::layersUsedInList(structureNodeSelection(context));
    QList<Layer*> children;
    for (Layer* layer : layers)
        for (Layer* child : layer->children())
            children.append(child);

    // The order undo is built from the children of all the layers before any of them moves, so it
    // sees their original parents.
    if (undo)
        undo->startCapture(new LayerOrderUndo(children));
    // Nested selections work in either order. Take A holding B, B holding C, with A and B selected
    // and P above A. If A comes first, B moves to P and then C follows to B's new parent P; if B
    // comes first, C moves to A and then goes on to P with B.
    for (Layer* layer : layers) {
        // A copy of the list, since setParentLayer() changes the layer's own children while the
        // loop runs.
        const QVector<Layer*> own = layer->children();
        for (int i = own.size() - 1; i >= 0; --i)
            own[i]->setParentLayer(layer->parentLayer(), -1);
    }
    if (undo)
        undo->endCapture();
    // Deletion comes last, once the children have left, so that they do not go with their parents.
    // A child that was itself selected is in the list too and is deleted.
    if (!layers.isEmpty())
        GraphUtils::deleteNodes(Layer::layersToNodes(layers));
    if (undo)
        undo->endGroup();
    return 2;
}

// ---- Group ----

const QByteArray GroupLayersCommand::IdType = QByteArrayLiteral("krel.plugin.command.graph.group_layers");

GroupLayersCommand::GroupLayersCommand(CommandContainer* container) : Command(container, IdType, NodeSelection) {}

int GroupLayersCommand::execute(const CommandContext& context) const
{
    // groupNodes() receives no nodes from here, so the context does not decide what is grouped,
    // only which selection manager then selects the new group. A null group leaves the selection
    // alone.
    if (Layer* group = GraphUtils::groupNodes())
        if (SelectionManager* selection = structureSelection(context))
            selection->setSelection(group, SelectionReplace, 0);
    return 2;
}

// ---- Layers to graph ----

const QByteArray LayersToGraphCommand::IdType = QByteArrayLiteral("krel.plugin.command.graph.layers_to_graph");

LayersToGraphCommand::LayersToGraphCommand(CommandContainer* container)
    : Command(container, IdType, SceneNodeSelection)
{
}

int LayersToGraphCommand::execute(const CommandContext& context) const
{
    const QList<Layer*> layers = Layer::layersUsedInList(structureNodeSelection(context));
    if (layers.isEmpty()) {
        qCWarning(lcCommands) << "No layers selected";
        return 0;
    }
    // The dialog deletes itself when accepted or rejected.
    auto* dialog = new LayersToGraphDialog(layers, nullptr);
    // show() returns at once, so the command has finished before the user has confirmed anything
    // in the dialog.
    dialog->show();
    return 2;
}

// ---- Duplicate to linked null ----

const QByteArray DuplicateToLinkedNull::IdType = QByteArrayLiteral("krel.plugin.command.graph.duplicate_to_linked");

DuplicateToLinkedNull::DuplicateToLinkedNull(CommandContainer* container)
    : Command(container, IdType, SceneNodeSelection)
{
}

int DuplicateToLinkedNull::execute(const CommandContext& context) const
{
    const QList<Node*> nodes = structureNodeSelection(context);
    if (nodes.isEmpty())
        return 0;
    // The source is the render node found for the selected node, which need not be the selected
    // node itself.
    auto* render = dynamic_cast<SceneNode*>(Layer::getRenderNode(nodes.first(), 0));
    if (!render)
        return 0;
    return duplicate(render) ? 2 : 0;
}

Node* DuplicateToLinkedNull::duplicate(SceneNode* node)
{
    if (!node)
        return nullptr;
    QByteArray type;
    // The null node has to match the kind of the output it will be linked to. Other kinds return
    // before a builder exists, so the graph is untouched.
    switch (node->defaultOutputDataType()) {
    case DataRaster:
        type = NullRasterKind;
        break;
    case DataGraphic:
        type = NullVirudiKind;
        break;
    default:
        return nullptr;
    }
    Port* output = node->defaultOutputPort();
    if (!output)
        return nullptr;
    // Built step by step so the new layer takes the source layer's values
    // before the step is recorded: undo and redo then carry them.
    GraphBuilder builder(nullptr, 0x73 | GraphBuilder::InsertOnly);
    builder.connectTo(output);
    builder.addNode(type);
    Node* added = builder.findAddedNode(type);
    Layer* target = added ? added->layer() : nullptr;
    Layer* source = node->layer();
    // The comparison matters if the added node sits in the source's own layer, where there is
    // nothing to copy.
    if (added && target && source && target != source)
        target->setParameterValues(source->parameterValues());
    builder.finalize();
    return added;
}

} // namespace krel
