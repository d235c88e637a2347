/*
 * Zeroes every byte of the destination view, four per colour pixel and one per grey pixel, without
 * looking at the source. Because no old value is needed, generateRaster asks for a raster that is
 * to be overwritten.
 */
#include "plugins/pixels/nodes/delete_pixels_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "kernel/raster/strips.h"

#include <cstring>

namespace krel::pixels {

const QByteArray DeletePixelsNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.delete_pixels");

DeletePixelsNode::DeletePixelsNode() : EightBitViewsNode(IdType, 0, StraightAlpha, MaskBlend) {}

void DeletePixelsNode::addOwnParameters()
{
}

void DeletePixelsNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    RasterModifierNode::layoutParameters(cache, layout);
}

Raster* DeletePixelsNode::generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const
{
    return generateOverwrittenRaster(input, cache, context);
}

void DeletePixelsNode::evaluateView(NodeCache*, bgra8_view&, bgra8_view& destination) const
{
    // Each run is a stretch of adjacent pixels, so one memset clears it whole: 100 colour pixels
    // are 400 bytes.
    forEachRun(destination,
               [](auto first, std::size_t count) { std::memset(static_cast<void*>(&*first), 0, count * 4); });
}

void DeletePixelsNode::evaluateView(NodeCache*, gray8_view&, gray8_view& destination) const
{
    forEachRun(destination, [](auto first, std::size_t count) { std::memset(static_cast<void*>(&*first), 0, count); });
}

} // namespace krel::pixels
