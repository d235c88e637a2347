#pragma once
// Pushes the colours of a raster toward a chosen colour.

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/raster_modifier_node.h"

#include "kernel/raster/color.h"
#include "kernel/raster/strips.h"

namespace krel::pixels {

// Premultiplied source into the destination (same size), row by row: mode
// 0 moves each straight channel toward 1 by the premultiplied colour's
// channel, mode 1 toward that channel by the colour's alpha.
void evalTint(const bgra8_view& source, const bgra8_view& destination, const Color& color, int mode);

class TintNode : public GroupedRowsNode<RasterModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { ColorParameter = 2, ModeParameter = 3 };
    enum Mode : int { Tint = 0, Colorize = 1 };

    TintNode();

    void addOwnParameters() override;
    void evaluateBGRA8(NodeCache* cache, boost::gil::bgra8_view_t& source, const bounds_base<int>& sourceRegion,
                       boost::gil::bgra8_view_t& destination, const bounds_base<int>& destinationRegion,
                       const EvaluationContext& context) const override;
};

} // namespace krel::pixels
