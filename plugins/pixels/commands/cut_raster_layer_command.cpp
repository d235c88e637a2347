/*
 * Cuts by taking the layer's raster through CopyRasterLayerCommand, appending a node that deletes
 * pixels behind the render node, and only then writing the clipboard. The raster is owned here,
 * apart from the cache, so it can still be written after the graph has changed. Without a raster
 * or layer, both graph and clipboard stay untouched.
 */
#include "plugins/pixels/commands/cut_raster_layer_command.h"

#include "plugins/pixels/commands/copy_raster_layer_command.h"
#include "plugins/pixels/commands/raster_clipboard.h"
#include "plugins/pixels/nodes/delete_pixels_node.h"

#include "studio/commands/graph_builder.h"
#include "studio/graph/layer.h"

#include "kernel/raster/raster.h"

#include <memory>

namespace krel::pixels {

const QByteArray CutRasterLayerCommand::IdType = QByteArrayLiteral("krel.plugin.command.graph.cut_raster_layer");

CutRasterLayerCommand::CutRasterLayerCommand(CommandContainer* container)
    : Command(container, IdType, LayerSelection, nullptr)
{
}

Command::Result CutRasterLayerCommand::execute(const CommandContext&) const
{
    Layer* layer = nullptr;
    // Taken before the graph changes: the append re-evaluates the layer.
    std::unique_ptr<Raster> raster(CopyRasterLayerCommand::selectedLayerRaster(&layer));
    if (!raster || !layer)
        return Stopped;
    if (Node* render = layer->renderNode(0))
        GraphBuilder::appendToNode(DeletePixelsNode::IdType, render, 0x73, GraphBuilder::Values());
    RasterClipboard::write(*raster);
    return Acted;
}

} // namespace krel::pixels
