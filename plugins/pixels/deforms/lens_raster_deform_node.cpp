/*
 * Feeds a circular warp to the shared resampling pass. Evaluation reads the centre, amount and
 * radius from the cache, loads them into an AGG magnifier and hands that to resample, which asks
 * it for the source point of each output pixel. The class adds just its parameters and this
 * transform to what its bases do.
 */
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
    : CentredRasterDeformNode(LensRasterDeformNodeRows, IdType)
{
}

void LensRasterDeformNode::addOwnParameters()
{
    // Amount is a factor on the distance from the centre, applied from output to source. At 3 an
    // output pixel 10 px from the centre samples 30 px away, so the picture shrinks inside the
    // radius; below 1 it grows.
    addParameter(DoubleParameter::createBounded(AmountParameter, QVariant(3.0), 0.01, 4.0, 0x82));
    addParameter(DoubleParameter::createBoundedMin(RadiusParameter, QVariant(70.0), 0.0, 0x82));
    addParameter(new PointDParameter(CenterParameter, point_d(0, 0), 0x82));
}

void LensRasterDeformNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    addIdsGroup(cache, layout, IdType, {AmountParameter, RadiusParameter, CenterParameter});
    RasterModifierNode::layoutParameters(cache, layout);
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
    // wrap stores a pointer to lens, not a copy, so lens must stay alive until resample returns.
    distortion::resample(destination, source->integerBounds(), distortion::wrap(lens));
}

} // namespace krel::pixels
