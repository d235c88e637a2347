#include "plugins/pixels/deforms/lens_raster_deform_node.h"

#include "plugins/pixels/deforms/distortion_render.h"
#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/point_d_parameter.h"

#include "kernel/raster/raster.h"

#include <agg_trans_warp_magnifier.h>

namespace krel::pixels {

const QByteArray LensRasterDeformNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.lens_deform");

using namespace krel::rows;

const ParameterRow LensRasterDeformNodeRows[] = {
    {LensRasterDeformNode::AmountParameter, plain("Amount")},
    {LensRasterDeformNode::RadiusParameter, plain("Radius")},
    {LensRasterDeformNode::CenterParameter, plain("Center")},
};

LensRasterDeformNode::LensRasterDeformNode()
    : WithParameterRows(LensRasterDeformNodeRows, IdType, 0, StraightAlpha, MaskExtract)
{
}

void LensRasterDeformNode::init()
{
    RasterModifierNode::init();
    addParameter(DoubleParameter::createBounded(AmountParameter, QVariant(3.0), 0.01, 4.0, 0x82));
    addParameter(DoubleParameter::createBoundedMin(RadiusParameter, QVariant(70.0), 0.0, 0x82));
    addParameter(new PointDParameter(CenterParameter, point_d(0, 0), 0x82));
}

bool LensRasterDeformNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    return Node::setParameterValue(id, value);
}

void LensRasterDeformNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    addNodeGroup(cache, layout, IdType, {AmountParameter, RadiusParameter, CenterParameter});
    RasterModifierNode::layoutParameters(cache, layout);
}

void LensRasterDeformNode::initDefaultConnection(void* upstream, NodeCache* cache)
{
    if (!distortion::isUpstreamRaster(upstream, cache))
        return;
    const bounds_d b = static_cast<const Raster*>(upstream)->bounds();
    if (b.isValid())
        setParameterValue(CenterParameter, QVariant::fromValue(point_d(b.width() / 2.0, b.height() / 2.0)));
}

Raster* LensRasterDeformNode::generateRaster(Raster* input, NodeCache*, const EvaluationContext&) const
{
    return input ? input->resizedDelta(size_i(5, 5)) : nullptr;
}

void LensRasterDeformNode::evaluateRaster(NodeCache* cache, Raster* source, const bounds_i&, Raster* destination,
                                          const bounds_i&, const EvaluationContext&) const
{
    if (!cache || !source || !destination)
        return;
    const point_d center = cache->pointValue(CenterParameter);
    // Output pixel coordinates: the centre is read in the output's pixels.
    agg::trans_warp_magnifier lens;
    lens.center(center.x, center.y);
    lens.magnification(cache->doubleValue(AmountParameter));
    lens.radius(cache->doubleValue(RadiusParameter));
    distortion::resample(destination, source->integerBounds(), distortion::wrap(lens));
}

} // namespace krel::pixels
