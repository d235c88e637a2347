/*
 * Adds a perspective deform node and, when the selected layer's cached output is a graphic, sets
 * its parameters so that the target quad coincides with the source box. The cache is looked up
 * before any node is added, so a selection without one stops with the graph unchanged. After that,
 * the order is add, initialise, set parameters, finalize.
 */
#include "plugins/pixels/commands/append_perspective_command.h"

#include "plugins/pixels/deforms/perspective_raster_deform_node.h"

#include "studio/commands/graph_builder.h"
#include "studio/gui/krel_core.h"
#include "studio/core/logging.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"

#include "kernel/graphic/graphic.h"
#include "studio/core/core.h"

namespace krel::pixels {

AppendPerspectiveCommand::AppendPerspectiveCommand(CommandContainer* container)
    : Command(container, PerspectiveRasterDeformNode::IdType, RasterOrVirudiSelection, nullptr)
{
}

Command::Result AppendPerspectiveCommand::execute(const CommandContext&) const
{
    GraphBuilder builder(nullptr, 0x73);

    SelectionManager* selection = core::selection();
    const QList<Node*> selected = selection ? selection->currentNodeSelection() : QList<Node*>();
    Node* first = selected.isEmpty() ? nullptr : selected.first();
    Node* render = first ? Layer::getRenderNode(first, 0) : nullptr;
    CacheManager* caches = core::cacheManager();
    // A missing render node or cache manager gives the same null as a missing cache, so the one
    // check below covers them all.
    NodeCache* cache = render && caches ? caches->cacheForNode(render, true, true) : nullptr;
    if (!cache) {
        qCDebug(lcCommands) << "No cache";
        return Stopped;
    }

    builder.setInitialValues(GraphBuilder::Values());
    builder.addNode(PerspectiveRasterDeformNode::IdType);
    const QList<Node*> added = builder.addedNodes();
    for (Node* node : added)
        node->initAfterUserAdded();

    // This check is what permits the cast to Graphic below; with another data type the parameters
    // are not set here.
    if (cache->defaultOutputDataType() == 2) {
        Node* made = builder.findAddedNode(PerspectiveRasterDeformNode::IdType);
        const auto* graphic = static_cast<const Graphic*>(cache->defaultOutputData());
        if (made && graphic) {
            const bounds_d b = graphic->boundsWithStroke();
            const auto at = [](double x, double y) { return QVariant::fromValue(point_d(x, y)); };
            using Perspective = PerspectiveRasterDeformNode;
            // The targets run around the box in order: bounds from (0, 0) to (100, 50) give (0,
            // 0), (100, 0), (100, 50), (0, 50).
            made->setParameterValues({{Perspective::SourceAParameter, at(b.x1, b.y1)},
                                      {Perspective::SourceBParameter, at(b.x2, b.y2)},
                                      {Perspective::TargetAParameter, at(b.x1, b.y1)},
                                      {Perspective::TargetBParameter, at(b.x2, b.y1)},
                                      {Perspective::TargetCParameter, at(b.x2, b.y2)},
                                      {Perspective::TargetDParameter, at(b.x1, b.y2)}});
        }
    }
    builder.finalize();
    return Acted;
}

} // namespace krel::pixels
