#pragma once
// A block mosaic: the raster is sampled down to one pixel per block and
// back up, nearest neighbour both ways.

#include "plugins/pixels/plugin/pixel_node_support.h"
#include "studio/nodes/raster_modifier_node.h"
#include "studio/parameters/parameter_rows.h"

#include "kernel/raster/strips.h"

namespace krel::pixels {

// Blocks of bw × bh pixels over the whole view; a view narrower or lower
// than one block is left as it is.
void pixelateView(const bgra8_view& view, int bw, int bh);
void pixelateView(const gray8_view& view, int bw, int bh);

class PixelateNode : public EightBitViewsNode<PixelateNode, WithParameterRows<RasterModifierNode>>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { SizeParameter = 2, SquareParameter = 3, WidthParameter = 4, HeightParameter = 5 };

    PixelateNode();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    // The eight-bit colour and grey passes.
    template <class View>
    void evaluateView(NodeCache* cache, View& source, View& destination) const;
};

} // namespace krel::pixels
