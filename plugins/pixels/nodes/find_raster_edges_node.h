#pragma once
// Replaces every pixel's colour by the 3 × 3 Laplacian of its
// neighbourhood: zero on flat areas, large at edges. Part of the plug-in
// but not offered to users.

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/raster_modifier_node.h"
#include "studio/plugins/node_information.h"

#include "kernel/raster/strips.h"

namespace krel::pixels {

// The 3 × 3 convolution from `source` into `destination` (views of one
// size), in strips on the global pool; a neighbour outside the view
// counts as 0 and sums are clamped to 0..255. Colour: blue, green and red;
// the destination's alpha is not written.
void concurrentConvolveThreeChannel3X3(const bgra8_view& source, const bgra8_view& destination,
                                       const float (&kernel)[9]);
void concurrentConvolveSingleChannel3X3(const gray8_view& source, const gray8_view& destination,
                                        const float (&kernel)[9]);

class FindRasterEdgesNode : public EightBitViewsNode<FindRasterEdgesNode, GroupedRowsNode<RasterModifierNode>>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { ModeParameter = 2 };
    // Weights by (dx, dy), row by row from the top left.
    static const float Laplacian[9];

    FindRasterEdgesNode();

    void addOwnParameters() override;
    // The eight-bit colour and grey passes.
    void evaluateView(NodeCache* cache, bgra8_view& source, bgra8_view& destination) const;
    void evaluateView(NodeCache* cache, gray8_view& source, gray8_view& destination) const;
};

} // namespace krel::pixels
