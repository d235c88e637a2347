/*
 * Takes the active graph's rendered default output from the cache and hands it to RasterClipboard,
 * cut down to the pixel selection when that is being edited. A lookup that fails stops the command
 * before the clipboard is touched, so its earlier content stays. The merged raster is only
 * borrowed from the cache; the masked one belongs to the command.
 */
#include "plugins/pixels/commands/copy_merged_raster_command.h"

#include "plugins/pixels/commands/raster_clipboard.h"

#include "studio/gui/krel_core.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/parameters/data_type.h"
#include "studio/viewport/pixel_selection_layer.h"

#include "kernel/raster/raster.h"
#include "kernel/raster/raster_utilities.h"
#include "studio/core/core.h"

#include <memory>

namespace krel::pixels {

const QByteArray CopyMergedRasterCommand::IdType = QByteArrayLiteral("krel.plugin.command.graph.copy_merged_raster");

CopyMergedRasterCommand::CopyMergedRasterCommand(CommandContainer* container)
    : Command(container, IdType, GraphActive, nullptr)
{
}

Command::Result CopyMergedRasterCommand::execute(const CommandContext&) const
{
    KrelCore* app = KrelCore::instance();
    Graph* graph = app ? app->graph() : nullptr;
    // The data type test is what allows the cached output to be cast to Raster further down.
    if (!graph || !(graph->attributes() & Node::SceneAttribute) || graph->defaultOutputDataType() != DataRaster)
        return Stopped;
    auto* scene = dynamic_cast<Scene*>(graph);
    CacheManager* caches = core::cacheManager();
    NodeCache* cache = caches ? caches->cacheForNode(graph, true, true) : nullptr;
    if (!scene || !cache)
        return Stopped;
    auto* merged = static_cast<Raster*>(cache->data(graph->defaultOutputPortId(), 0));
    if (!merged || !merged->pixelData())
        return Stopped;
    // Owns the masked raster until the write is done; while it is null, the merged raster is
    // written whole.
    std::unique_ptr<Raster> masked;
    SelectionManager* selection = core::selection();
    if (scene->hasPixelSelection() && selection
        && int(selection->selectionMode()) == PixelSelectionLayer::PixelSelectionMode)
        masked.reset(RasterUtilities::maskedRaster(merged, scene->pixelSelection()));
    RasterClipboard::write(masked ? *masked : *merged);
    return Acted;
}

} // namespace krel::pixels
