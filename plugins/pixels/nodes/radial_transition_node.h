#pragma once
// Blends from the main input to "Input B" along an angle swept about a
// centre. Part of the plug-in but not offered to users.

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/raster_transition_node.h"
#include "studio/plugins/node_information.h"

#include "kernel/raster/strips.h"

namespace krel::pixels {

// The radial blend over three views of one size; angles in degrees,
// amount in percent, the centre in the views' pixel coordinates.
void radialWipeViews(const bgra8_view& a, const bgra8_view& b, const bgra8_view& output, const point_d& center,
                     double startAngle, double amount, double soften);

class RadialTransitionNode : public GroupedRowsNode<RasterTransitionNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { StartAngleParameter = 2, AmountParameter = 3, SoftenParameter = 4, CenterParameter = 5 };

    RadialTransitionNode();

    void init() override;
    void initDefaultConnection(void* upstream, NodeCache* cache) override;
    void evaluateTransitionBGRA8(boost::gil::bgra8_view_t& a, boost::gil::bgra8_view_t& b,
                                 boost::gil::bgra8_view_t& output, NodeCache* cache,
                                 const EvaluationContext& context) const override;
    void evaluateTransitionGRAY8(boost::gil::gray8_view_t& a, boost::gil::gray8_view_t& b,
                                 boost::gil::gray8_view_t& output, NodeCache* cache,
                                 const EvaluationContext& context) const override;
};

} // namespace krel::pixels
