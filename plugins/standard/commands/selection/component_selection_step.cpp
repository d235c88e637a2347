/*
 * Takes the stored component selection of each selected vector node, passes it through a change,
 * and gathers the results in one set. The grow and shrink step then replaces the current selection
 * with that set in a single call, so nothing is altered while the nodes are still being walked.
 */
#include "plugins/standard/commands/selection/component_selection_step.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/commands/command.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/selection_set.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_mask.h"
#include "studio/core/core.h"

namespace krel::standard {

Graphic* cachedRenderGraphic(Node* render)
{
    CacheManager* caches = core::cacheManager();
    NodeCache* cache = caches ? caches->cacheForNode(render, true, true) : nullptr;
    // The type is tested first because the static_cast below checks nothing itself.
    if (!cache || cache->isEmpty() || cache->defaultOutputDataType(0) != DataGraphic)
        return nullptr;
    return static_cast<Graphic*>(cache->defaultOutputData(0));
}

void changeSelectedMasks(Graph* graph, SelectionManager* selection, Component mode, SelectionSet& set,
                         const std::function<void(GraphicMask& mask, Node* render)>& change)
{
    const QList<Node*> nodes = graph ? graph->nodes() : QList<Node*>();
    for (Node* node : nodes) {
        if (!node->isSelected())
            continue;
        Node* render = Layer::getRenderNode(node, 0);
        if (!render || render->defaultOutputDataType() != DataGraphic)
            continue;
        // The mask is read from the render node but filed under the selected node, so the two must
        // not be swapped.
        GraphicMask mask(selection->retrieveComponentSelection(render, mode));
        change(mask, render);
        set.insertMask(node, mask);
    }
}

Command::Result stepComponentSelection(const CommandContext& context, bool grow)
{
    KrelCore* core = KrelCore::instance();
    SelectionManager* selection = commandSelection(context);
    Graph* graph = core ? core->graph() : nullptr;
    if (!selection)
        return Command::Acted;
    const Component mode = selection->selectionMode();
    if (mode != PointComponent && mode != SpanComponent)
        return Command::Acted;
    SelectionSet set(mode);
    // Without a cached graphic the mask passes through unchanged and still goes into the set, so
    // that node keeps its selection instead of losing it to the replace.
    changeSelectedMasks(graph, selection, mode, set, [grow](GraphicMask& mask, Node* render) {
        // The mask only reads the graphic's connectivity.
        if (Graphic* graphic = cachedRenderGraphic(render)) {
            if (grow)
                mask.grow(graphic);
            else
                mask.shrink(graphic);
        }
    });
    selection->setComponentSelection(set, SelectionReplace);
    return Command::Acted;
}

} // namespace krel::standard
