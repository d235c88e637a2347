#include "plugins/standard/commands/layers/bake_layer_command.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/nodes/source_nodes.h"
#include "studio/plugins/plugin_factory.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "studio/core/core.h"

#include <memory>

namespace krel::standard {
namespace {

// The static node that takes over a layer's content, holding a copy of
// what the render node's cache shows now; null when the cache holds
// nothing to keep (never evaluated, or neither raster nor vector).
Node* makeBakedNode(NodeCache* cache)
{
    // A cache that was never filled hands out a blank placeholder, which
    // is no result to keep.
    const int type = cache->defaultOutputDataType(0);
    const void* data = cache->isEmpty() ? nullptr : cache->defaultOutputData(0);
    if (!data || (type != DataGraphic && type != DataRaster))
        return nullptr;
    PluginFactory* registry = PluginFactory::current();
    if (!registry)
        return nullptr;
    if (type == DataGraphic) {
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

const QByteArray BakeLayerCommand::IdType = QByteArrayLiteral("krel.plugin.command.bake_layer");

BakeLayerCommand::BakeLayerCommand(CommandContainer* container) : Command(container, IdType, SceneNodeSelection) {}

Command::Result BakeLayerCommand::execute(const CommandContext& context) const
{
    SelectionManager* selection = commandSelection(context);
    CacheManager* caches = core::cacheManager();
    UndoManager* undo = commandUndo(context);
    const QList<Layer*> layers = Layer::layersUsedInList(commandNodeSelection(context));

    if (undo)
        undo->startGroup(QStringLiteral("Bake"));
    QList<Layer*> baked;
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
        GraphUtils::deleteNodes(layer->nodes());
        // Inserted into this layer only: the other selected layers must
        // not become append targets of the builder.
        GraphBuilder builder(layer->graph(), 0xa6 | GraphBuilder::InsertOnly);
        builder.setLayer(layer);
        Node* added = node.release();
        builder.addNode(added);
        if (!builder.addedNodes().contains(added))
            delete added;
        builder.finalize();
    }
    if (undo)
        undo->endGroup();
    if (selection)
        selection->setSelection(Layer::layersToNodes(baked), SelectionReplace, 0);
    return Acted;
}

} // namespace krel::standard
