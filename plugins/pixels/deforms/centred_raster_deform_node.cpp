/*
 * Places the deform's centre when a raster is first connected and enlarges the input to make the
 * output.
 */
#include "plugins/pixels/deforms/centred_raster_deform_node.h"

#include "plugins/pixels/deforms/distortion_render.h"

#include "kernel/raster/raster.h"

namespace krel::pixels {

bool CentredRasterDeformNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    return Node::setParameterValue(id, value);
}

void CentredRasterDeformNode::initDefaultConnection(void* upstream, NodeCache* cache)
{
    if (!distortion::isUpstreamRaster(upstream, cache))
        return;
    const bounds_d b = static_cast<const Raster*>(upstream)->bounds();
    // The position of the bounds is not added: a raster of width 100 and height 50 gives (50, 25)
    // wherever it lies.
    if (b.isValid())
        setParameterValue(CenterParameter, QVariant::fromValue(point_d(b.width() / 2.0, b.height() / 2.0)));
}

Raster* CentredRasterDeformNode::generateRaster(Raster* input, NodeCache*, const EvaluationContext&) const
{
    return input ? input->resizedDelta(size_i(5, 5)) : nullptr;
}

} // namespace krel::pixels
