#pragma once
// Blends from the main input to "Input B" across a straight, optionally
// soft edge at any angle that moves over the raster with "Amount".

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/raster_transition_node.h"

#include "kernel/raster/strips.h"

namespace krel::pixels {

// The wipe's blend over three views of one size: t = 1 keeps A, t = 0
// gives B; amount in percent, soften in pixels, rotate in degrees.
void wipeViews(const bgra8_view& a, const bgra8_view& b, const bgra8_view& output, double amount, double soften,
               double rotate);
void wipeViews(const gray8_view& a, const gray8_view& b, const gray8_view& output, double amount, double soften,
               double rotate);

class WipeTransitionNode : public GroupedRowsNode<RasterTransitionNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { AmountParameter = 2, SoftenParameter = 3, RotateParameter = 4 };

    WipeTransitionNode();

    void init() override;
    void evaluateTransitionBGRA8(boost::gil::bgra8_view_t& a, boost::gil::bgra8_view_t& b,
                                 boost::gil::bgra8_view_t& output, NodeCache* cache,
                                 const EvaluationContext& context) const override;
    void evaluateTransitionGRAY8(boost::gil::gray8_view_t& a, boost::gil::gray8_view_t& b,
                                 boost::gil::gray8_view_t& output, NodeCache* cache,
                                 const EvaluationContext& context) const override;
};

} // namespace krel::pixels
