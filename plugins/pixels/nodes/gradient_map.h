#pragma once
// Replaces each pixel's brightness by the colour a gradient has there.

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/raster_modifier_node.h"

#include "kernel/raster/strips.h"

#include <array>

namespace krel {

class Gradient;

} // namespace krel

namespace krel::pixels {

// Byte channels of one table entry, in the gradient's RGB colour.
struct GradientEntry {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};
using GradientTable = std::array<GradientEntry, 256>;

// Entry i is the gradient's colour at i / 255, in the RGB colour format.
GradientTable gradientTable(const Gradient& gradient);
// Premultiplied colour source: the straight brightness
// (0.07 B + 0.72 G) + 0.21 R picks the entry, which the source alpha
// premultiplies. Source and destination have the same size.
void evalGradientMap(const bgra8_view& source, const bgra8_view& destination, const GradientTable& table);
// Grey source: the grey value picks the entry, at full opacity.
void evalGradientMap(const gray8_view& source, const bgra8_view& destination, const GradientTable& table);
void evalGradientMap(const gray16_view& source, const bgra8_view& destination, const GradientTable& table);

class GradientMap : public GroupedRowsNode<RasterModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { GradientParameter = 2 };

    GradientMap();

    void addOwnParameters() override;
    // A grey input gets a new transparent RGBA8 raster of its size and
    // position; others the base's copy.
    Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const override;
    void evaluateBGRA8(NodeCache* cache, boost::gil::bgra8_view_t& source, const bounds_base<int>& sourceRegion,
                       boost::gil::bgra8_view_t& destination, const bounds_base<int>& destinationRegion,
                       const EvaluationContext& context) const override;
    // Grey sources are read as grey; everything else goes to the base.
    void evaluateRaster(NodeCache* cache, Raster* source, const bounds_base<int>& sourceRegion, Raster* destination,
                        const bounds_base<int>& destinationRegion, const EvaluationContext& context) const override;
};

} // namespace krel::pixels
