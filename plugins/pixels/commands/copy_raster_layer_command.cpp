/*
 * Finds the rendered raster of the first selected node's layer, copies it, and writes the copy to
 * the clipboard. The search and the copying sit in a static method of their own, which
 * CutRasterLayerCommand also calls. Each failed step returns null, and execute then stops without
 * touching the clipboard.
 */
#include "plugins/pixels/commands/copy_raster_layer_command.h"

#include "plugins/pixels/commands/raster_clipboard.h"

#include "studio/gui/krel_core.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/graph/layer.h"
#include "studio/parameters/data_type.h"

#include "kernel/raster/raster.h"
#include "kernel/raster/raster_utilities.h"
#include "studio/core/core.h"

#include <memory>

namespace krel::pixels {

const QByteArray CopyRasterLayerCommand::IdType = QByteArrayLiteral("krel.plugin.command.graph.copy_raster_layer");

CopyRasterLayerCommand::CopyRasterLayerCommand(CommandContainer* container)
    : Command(container, IdType, SceneNodeSelection, nullptr)
{
}

Raster* CopyRasterLayerCommand::selectedLayerRaster(Layer** layerOut)
{
    // Cleared first, so that an early return leaves the caller with null and not with a stale
    // pointer.
    if (layerOut)
        *layerOut = nullptr;
    SelectionManager* selection = core::selection();
    const QList<Node*> nodes = selection ? selection->currentNodeSelection() : QList<Node*>();
    Node* first = nodes.isEmpty() ? nullptr : nodes.first();
    if (!first || !(first->attributes() & Node::SceneNodeAttribute))
        return nullptr;
    Layer* layer = first->layer();
    Scene* scene = layer ? layer->scene() : nullptr;
    if (!scene || scene->defaultOutputDataType() != DataRaster)
        return nullptr;
    CacheManager* caches = core::cacheManager();
    auto* cache = dynamic_cast<LayerCache*>(caches ? caches->cacheForNode(layer, true, true) : nullptr);
    // The cached type is checked before the cast, because the layer's cache could hold another
    // kind of data than the scene's output.
    if (!cache || cache->dataCacheType(1) != DataRaster)
        return nullptr;
    auto* rendered = static_cast<Raster*>(cache->dataCache(1));
    if (!rendered || !rendered->pixelData())
        return nullptr;
    const bounds_i b = scene->pixelSelectionBounds();
    Raster* copy = nullptr;
    // Equal limits still count as a selection: x from 3 to 3 passes, while x from 0 to -1 does
    // not. Both branches make a new raster, so the caller never gets the cache's own.
    if (b.x2 >= b.x1 && b.y2 >= b.y1 && scene->pixelSelection())
        copy = RasterUtilities::maskedRaster(rendered, scene->pixelSelection());
    else
        copy = new Raster(*rendered);
    if (copy && layerOut)
        *layerOut = layer;
    return copy;
}

Command::Result CopyRasterLayerCommand::execute(const CommandContext&) const
{
    std::unique_ptr<Raster> raster(selectedLayerRaster(nullptr));
    if (!raster)
        return Stopped;
    RasterClipboard::write(*raster);
    return Acted;
}

} // namespace krel::pixels
