/*
 * Reads the evaluated graphic of each selected vector node from the cache and builds one fixed
 * graphic node per child. Each child's transform is worked into its geometry first, because the
 * new node stands alone and no longer has the parent's child entry to place it. The builds share
 * one undo group, and the original selection is put back at the end.
 */
#include "plugins/shapes/commands/virudi_children_to_layers_command.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/nodes/source_nodes.h"

#include "kernel/graphic/graphic.h"
#include "studio/core/core.h"

#include <memory>

namespace krel::shapes {

const QByteArray VirudiChildrenToLayersCommand::IdType =
    QByteArrayLiteral("krel.plugin.command.virudi_children_to_layers");

VirudiChildrenToLayersCommand::VirudiChildrenToLayersCommand(CommandContainer* container)
    : Command(container, IdType, VirudiSelection)
{
}

Command::Result VirudiChildrenToLayersCommand::execute(const CommandContext& context) const
{
    SelectionManager* selection = context.selection ? context.selection : (core::selection());
    UndoManager* undo = UndoManager::current();
    CacheManager* caches = core::cacheManager();
    if (!selection)
        return Stopped;
    const QList<Node*> chosen = selection->currentNodeSelection();
    if (undo)
        undo->startGroup(QStringLiteral("Virudi Children to Layers"));
    for (Node* node : chosen) {
        Node* render = Layer::getRenderNode(node, 0);
        if (!render || render->defaultOutputDataType() != DataGraphic)
            continue;
        NodeCache* cache = caches ? caches->cacheForNode(node, true, true) : nullptr;
        const auto* shown = cache ? static_cast<const Graphic*>(cache->defaultOutputData(0)) : nullptr;
        if (!shown)
            continue;
        // A copy of its own, so the loop does not depend on the cached output while it adds nodes
        // to the graph.
        const Graphic graphic(*shown);
        if (graphic.children.empty())
            continue;
        const QString name = render->layer() ? render->layer()->name() : QString();
        // Numbering restarts for each source and moves on only when a node was made: a layer
        // "Star" with two children gives "Star 1" and "Star 2".
        int number = 1;
        for (const Graphic& child : graphic.children) {
            // One build per child, recorded into the command's own step, so
            // that redo puts each layer and its node back in the order they
            // were made.
            GraphBuilder builder(node->graph(), 0x62 | GraphBuilder::NoUndoGroup | GraphBuilder::KeepUndoGroup);
            builder.setAppendNode(render);
            builder.addNode(StaticVirudiNode::IdType);
            auto* fixed = dynamic_cast<StaticVirudiNode*>(builder.findAddedNode(StaticVirudiNode::IdType));
            if (fixed) {
                auto copy = std::make_unique<Graphic>(child);
                // The child's matrix is passed rather than the copy's own, so the argument is not
                // part of the object being changed. Resetting the copy's matrix afterwards keeps
                // the placement from counting twice: a shift of 10 takes a point at x 1 to 11, not
                // 21. Derived data and bounds are rebuilt last, from the final points.
                copy->transform(child.m_transform);
                copy->m_transform = trans_affine();
                copy->recalculate();
                copy->rebuildBounds(true);
                // release() gives up the pointer here, so the unique_ptr will not delete the
                // graphic that was handed to the node.
                fixed->setGraphic(copy.release());
                if (Layer* layer = fixed->layer())
                    layer->setName(name + QLatin1Char(' ') + QString::number(number));
                ++number;
            }
            builder.finalize();
        }
    }
    if (undo)
        undo->endGroup();
    // Uses the list taken before the builds, whatever they selected meanwhile.
    selection->setSelection(chosen, SelectionReplace, 0);
    return Acted;
}

} // namespace krel::shapes
