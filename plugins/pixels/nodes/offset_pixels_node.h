#pragma once
// Scrolls a raster's content by whole pixels with wrap-around; the bounds
// stay.

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/raster_modifier_node.h"

#include "kernel/raster/strips.h"

namespace krel::pixels {

// output(x, y) = input((x + ox) mod W, (y + oy) mod H) for views of one
// size, with 0 ≤ ox < W and 0 ≤ oy < H; pixels are copied bit for bit.
// Views of different sizes or offsets out of range change nothing.
void offsetRaster(const bgra8_view& input, const bgra8_view& output, int ox, int oy);
void offsetRaster(const gray8_view& input, const gray8_view& output, int ox, int oy);
// An offset brought into 0..size−1 (truncated toward zero first); 0 for
// an empty size.
int wrappedOffset(double offset, std::ptrdiff_t size);

class OffsetPixelsNode : public EightBitViewsNode<OffsetPixelsNode, GroupedRowsNode<RasterModifierNode>>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { OffsetParameter = 2 };

    OffsetPixelsNode();

    void addOwnParameters() override;
    // The eight-bit colour and grey passes.
    template <class View>
    void evaluateView(NodeCache* cache, View& source, View& destination) const;
};

} // namespace krel::pixels
