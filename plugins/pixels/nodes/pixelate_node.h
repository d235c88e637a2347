#pragma once
// A block mosaic: the raster is sampled down to one pixel per block and
// back up, nearest neighbour both ways.

#include "studio/nodes/raster_modifier_node.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

#include "kernel/raster/strips.h"

namespace krel::pixels {

// Blocks of bw × bh pixels over the whole view; a view narrower or lower
// than one block is left as it is.
void pixelateView(const bgra8_view& view, int bw, int bh);
void pixelateView(const gray8_view& view, int bw, int bh);

class PixelateNode : public WithParameterRows<RasterModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { SizeParameter = 2, SquareParameter = 3, WidthParameter = 4, HeightParameter = 5 };

    PixelateNode();
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateBGRA8(NodeCache* cache, boost::gil::bgra8_view_t& source, const bounds_base<int>& sourceRegion,
                       boost::gil::bgra8_view_t& destination, const bounds_base<int>& destinationRegion,
                       const EvaluationContext& context) const override;
    void evaluateGRAY8(NodeCache* cache, boost::gil::gray8_view_t& source, const bounds_base<int>& sourceRegion,
                       boost::gil::gray8_view_t& destination, const bounds_base<int>& destinationRegion,
                       const EvaluationContext& context) const override;
};

} // namespace krel::pixels
