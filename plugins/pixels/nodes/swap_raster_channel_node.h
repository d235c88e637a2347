#pragma once
// Rebuilds each channel of a raster from a chosen source channel.

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/raster_modifier_node.h"

#include "kernel/raster/strips.h"

namespace krel::pixels {

// The memory channel that feeds each output channel (0 blue, 1 green,
// 2 red, 3 alpha); any other value fills the channel with 0.
struct ChannelSources {
    int blue = 0;
    int green = 1;
    int red = 2;
    int alpha = 3;
};

// Option index (Red, Green, Blue, Alpha) to memory channel; -1 outside.
int memoryChannelOfOption(int option);
void swapChannels(const bgra8_view& view, const ChannelSources& sources);
// The same rebuild from `source` into `destination`, two views of one size
// (nothing is written otherwise); the destination's pixels are not read.
void swapChannels(const bgra8c_view& source, const bgra8_view& destination, const ChannelSources& sources);

class SwapRasterChannelNode : public GroupedRowsNode<RasterModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { RedParameter = 2, BlueParameter = 3, GreenParameter = 4, AlphaParameter = 5 };

    SwapRasterChannelNode();

    void addOwnParameters() override;
    // The 8-bit colour hook writes every pixel from the input, so an RGBA8
    // output need not start as a copy of it.
    Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const override;
    void evaluateBGRA8(NodeCache* cache, boost::gil::bgra8_view_t& source, const bounds_base<int>& sourceRegion,
                       boost::gil::bgra8_view_t& destination, const bounds_base<int>& destinationRegion,
                       const EvaluationContext& context) const override;
};

} // namespace krel::pixels
