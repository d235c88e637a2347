#pragma once
// Inverts chosen channels of a raster.

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/raster_modifier_node.h"

#include "kernel/raster/strips.h"

namespace krel::pixels {

// Which channels invertChannels turns into 255 minus themselves.
struct InvertSwitches {
    bool red = true;
    bool green = true;
    bool blue = true;
    bool alpha = false;
};

void invertChannels(const bgra8_view& view, const InvertSwitches& switches);
// Every grey value, whatever the switches say.
void invertChannels(const gray8_view& view);

class InvertChannelNode : public EightBitViewsNode<InvertChannelNode, GroupedRowsNode<RasterModifierNode>>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { RedParameter = 2, GreenParameter = 3, BlueParameter = 4, AlphaParameter = 5 };

    InvertChannelNode();

    void addOwnParameters() override;
    // The eight-bit colour and grey passes.
    void evaluateView(NodeCache* cache, bgra8_view& source, bgra8_view& destination) const;
    void evaluateView(NodeCache* cache, gray8_view& source, gray8_view& destination) const;
    void evaluateRaster(NodeCache* cache, Raster* source, const bounds_base<int>& sourceRegion, Raster* destination,
                        const bounds_base<int>& destinationRegion, const EvaluationContext& context) const override;
};

} // namespace krel::pixels
