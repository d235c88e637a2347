#pragma once
// The base of raster nodes that blend two inputs into one output (the
// plug-ins' radial and wipe transitions). A raster modifier with a second
// optional input "Input B"; the output starts transparent at the first
// input's size, and the kind writes it through one of two 8-bit kernels.
//
// Inputs of another format than the output are converted to it first, so
// the kernels always see three views of one pixel type; a 16-bit output
// has no kernel and stays transparent.

#include "studio/nodes/raster_modifier_node.h"

namespace krel {

class RasterTransitionNode : public RasterModifierNode
{
public:
    enum : unsigned int { InputBPort = 3 };

    // Straight alpha, mask blend.
    RasterTransitionNode(const QByteArray& type, int attributes);

    void init() override;
    // Transparent, of the input's size, format, position and premultiplied
    // flag.
    Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const override;
    void evaluateRaster(NodeCache* cache, Raster* source, const bounds_base<int>& sourceRegion,
                        Raster* destination, const bounds_base<int>& destinationRegion,
                        const EvaluationContext& context) const override;

    // The kernels: read A and B, write the output; the three views have one
    // size. Empty in the base.
    virtual void evaluateTransitionBGRA8(boost::gil::bgra8_view_t& a, boost::gil::bgra8_view_t& b,
                                         boost::gil::bgra8_view_t& output, NodeCache* cache,
                                         const EvaluationContext& context) const;
    virtual void evaluateTransitionGRAY8(boost::gil::gray8_view_t& a, boost::gil::gray8_view_t& b,
                                         boost::gil::gray8_view_t& output, NodeCache* cache,
                                         const EvaluationContext& context) const;
};

} // namespace krel
