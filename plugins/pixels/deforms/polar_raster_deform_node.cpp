/*
 * Bends a raster around a centre by giving the resampler a mapping in which x becomes an angle and
 * y a distance. generateRaster sizes the output, then evaluateRaster sets up a trans_polar from
 * the cached parameters and fills it. Both test the radius in the same way, so a change to that
 * test belongs in both.
 */
#include "plugins/pixels/deforms/polar_raster_deform_node.h"

#include "plugins/pixels/deforms/distortion_render.h"
#include "plugins/pixels/deforms/trans_polar.h"
#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/point_d_parameter.h"

#include "kernel/raster/raster.h"

#include <cmath>

namespace krel::pixels {

const QByteArray PolarRasterDeformNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.polar_deform");

using namespace krel::rows;

const ParameterRow PolarRasterDeformNodeRows[] = {
    {PolarRasterDeformNode::AmountParameter, plain("Amount")},
    {PolarRasterDeformNode::RadiusParameter, plain("Radius")},
    {PolarRasterDeformNode::TwistParameter, plain("Twist")},
    {PolarRasterDeformNode::CenterParameter, plain("Center")},
};

PolarRasterDeformNode::PolarRasterDeformNode()
    : CentredRasterDeformNode(PolarRasterDeformNodeRows, IdType)
{
}

void PolarRasterDeformNode::addOwnParameters()
{
    addParameter(new DoubleParameter(AmountParameter, QVariant(5.0), 0x82, 1, DataDecimal));
    addParameter(new DoubleParameter(RadiusParameter, QVariant(-400.0), 0x82, 1, DataDecimal));
    addParameter(new DoubleParameter(TwistParameter, QVariant(0.0), 0x82, 1, DataDecimal));
    addParameter(new PointDParameter(CenterParameter, point_d(0, 0), 0x82));
}

void PolarRasterDeformNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    addIdsGroup(cache, layout, IdType, {AmountParameter, RadiusParameter, TwistParameter, CenterParameter});
    RasterModifierNode::layoutParameters(cache, layout);
}

Raster* PolarRasterDeformNode::generateRaster(Raster* input, NodeCache* cache, const EvaluationContext&) const
{
    // A radius of 0 has no angle step: the output is empty.
    const double radius = cache ? cache->doubleValue(RadiusParameter) : 0.0;
    // NaN passes the first radius test, since NaN != 0.0 is true, and is caught by isfinite. A
    // null cache arrives here as radius 0.
    if (!input || !(radius != 0.0) || !std::isfinite(radius))
        return new Raster();
    return input->resizedDelta(size_i(5, 5));
}

void PolarRasterDeformNode::evaluateRaster(NodeCache* cache, Raster* source, const bounds_i&, Raster* destination,
                                           const bounds_i&, const EvaluationContext&) const
{
    if (!cache || !source || !destination)
        return;
    const double radius = cache->doubleValue(RadiusParameter);
    if (!(radius != 0.0) || !std::isfinite(radius))
        return;
    const point_d center = cache->pointValue(CenterParameter);
    trans_polar polar;
    // One full turn spans |radius| units of x and the sign sets its direction: at -400, x = 100
    // gives an angle of -pi/2.
    polar.base_angle(2.0 * kPi / radius);
    // The distance becomes -(y + Amount) plus the spiral's share: with Amount 5 and no twist, y =
    // 10 gives -15, a point opposite its angle.
    polar.base_scale(-1.0);
    polar.base_offset(0.0, cache->doubleValue(AmountParameter));
    polar.translation(center.x, center.y);
    // The radians serve as a slope: a Twist of 90 adds about 1.57 to the distance per unit of x.
    polar.spiral(cache->doubleValue(TwistParameter) * kPi / 180.0);
    distortion::resample(destination, source->integerBounds(), distortion::wrap(polar));
}

} // namespace krel::pixels
