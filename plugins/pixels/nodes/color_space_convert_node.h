#pragma once
// Maps the colours of a raster from its own colour space into a chosen
// named RGB colour space.

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/raster_modifier_node.h"

#include "kernel/raster/strips.h"

#include <QColorSpace>

namespace krel::pixels {

// Maps every pixel (straight colour) of the view from `from` to `to` in
// parallel strips, keeping alpha; colour spaces of which either is not
// valid leave the pixels as they are.
void convertColorSpace(const bgra8_view& view, const QColorSpace& from, const QColorSpace& to);

class ColorSpaceConvertNode : public GroupedRowsNode<RasterModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { ColorSpaceParameter = 2 };

    ColorSpaceConvertNode();
    // The named colour space of an option index; not valid outside the list.
    static QColorSpace colorSpaceOf(int option);

    void addOwnParameters() override;
    void evaluateBGRA8(NodeCache* cache, boost::gil::bgra8_view_t& source, const bounds_base<int>& sourceRegion,
                       boost::gil::bgra8_view_t& destination, const bounds_base<int>& destinationRegion,
                       const EvaluationContext& context) const override;
};

} // namespace krel::pixels
