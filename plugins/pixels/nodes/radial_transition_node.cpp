/*
 * Wipes from one raster to another around a centre, like a clock hand: inside the swept angle the
 * output shows a, outside it b. radialWipeViews does the work on three views of equal size,
 * finding each pixel's angle and from it a weight t for the blend. The node supplies centre,
 * angles and amount from the cache, and places the centre in the middle of a raster when a default
 * connection is made.
 */
#include "plugins/pixels/nodes/radial_transition_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/unit_manager.h"

#include "kernel/geometry/primitives.h"
#include "kernel/raster/raster.h"

#include <boost/gil/algorithm.hpp>

#include <algorithm>
#include <cmath>

namespace krel::pixels {

const QByteArray RadialTransitionNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.radial_wipe");

void radialWipeViews(const bgra8_view& a, const bgra8_view& b, const bgra8_view& output, const point_d& center,
                     double startAngle, double amount, double soften)
{
    const std::ptrdiff_t W = output.width();
    const std::ptrdiff_t H = output.height();
    // Views of different sizes are refused, since one pair of indices addresses all three.
    if (W <= 0 || H <= 0 || a.width() != W || a.height() != H || b.width() != W || b.height() != H)
        return;
    const double fraction = amount / 100.0;
    if (fraction <= 0.0) {
        boost::gil::copy_pixels(b, output);
        return;
    }
    // A full wipe is settled here, because the strict comparisons of the hard edge below would
    // still give b to a pixel lying exactly on the start angle.
    if (fraction >= 1.0) {
        boost::gil::copy_pixels(a, output);
        return;
    }
    // Angles are worked in radians. The sweep runs from c to e1: a start of 0 and an amount of 25
    // end it at π/2, a quarter turn.
    const double c = startAngle * kPi / 180.0;
    const double w = soften * kPi / 180.0;
    const double e1 = c + 2.0 * kPi * fraction;
    const double e0 = e1 - w / 2.0;
    for (std::ptrdiff_t i = 0; i < H; ++i) {
        auto ra = a.row_begin(i);
        auto rb = b.row_begin(i);
        auto ro = output.row_begin(i);
        for (std::ptrdiff_t j = 0; j < W; ++j) {
            // Adding π makes the angle run from 0 to 2π, starting left of the centre and, with
            // rows counted downward, going clockwise. A pixel one up and one left of the centre
            // has −3π/4 + π = π/4. The centre is measured from the view's corner, not in scene
            // coordinates.
            double phi = std::atan2(double(i) - center.y, double(j) - center.x) + kPi;
            // Keeps a sweep that passes the full turn in one piece. With a start of 270 degrees
            // and an amount of 50 it ends at 450; a pixel at 30 degrees becomes 390 and falls
            // inside.
            if (phi < c)
                phi += 2.0 * kPi;
            double t = 0.0;
            if (w > 0.0) {
                const double p = phi + w / 2.0;
                if (p < e0)
                    t = 1.0;
                else if (p > e1)
                    t = 0.0;
                else
                    t = std::clamp((e1 - p) / w, 0.0, 1.0);
            } else {
                t = c < phi && phi < e1 ? 1.0 : 0.0;
            }
            // Both inputs are straight colour, and so is their blend: it
            // is not demultiplied again.
            for (int k = 0; k < 4; ++k) {
                // Widened to int because the difference may be negative. With 200 over 100 and t =
                // 0.25 the result is 125; t = 1 gives a and t = 0 gives b exactly, and fractions
                // are cut off.
                const int va = int(ra[j][k]);
                const int vb = int(rb[j][k]);
                ro[j][k] = std::uint8_t(int(double(va - vb) * t + double(vb)));
            }
        }
    }
}

using namespace krel::rows;

const ParameterRow RadialTransitionNodeRows[] = {
    {RadialTransitionNode::AmountParameter, plain("Amount"), int(Percent) | int(Decimal)},
    {RadialTransitionNode::StartAngleParameter, plain("Start Angle"), int(Degree) | int(Radian)},
    {RadialTransitionNode::CenterParameter, plain("Center"), 255},
    {RadialTransitionNode::SoftenParameter, plain("Soften")},
};

RadialTransitionNode::RadialTransitionNode() : GroupedRowsNode(RadialTransitionNodeRows, IdType, 0) {}

void RadialTransitionNode::init()
{
    RasterTransitionNode::init();
    // The origin is a placeholder until initDefaultConnection sets the middle of a raster.
    auto* center = new PointDParameter(CenterParameter, point_d(0.0, 0.0), 0x82);
    addParameter(center);
    addParameter(DoubleParameter::createBounded(SoftenParameter, 0.0, 0.0, 180.0, 0x82));
    addParameter(DoubleParameter::createBounded(StartAngleParameter, 0.0, 0.0, 360.0, 0x82));
    // The amount is a percentage; radialWipeViews divides it by 100, so its bounds match the two
    // plain copies there.
    addParameter(DoubleParameter::createBounded(AmountParameter, 33.0, 0.0, 100.0, 0x82));
}

void RadialTransitionNode::initDefaultConnection(void* upstream, NodeCache* cache)
{
    RasterTransitionNode::initDefaultConnection(upstream, cache);
    // The pointer carries no type, so the caller must pass a Raster. A null or empty one leaves
    // the centre as it was.
    const auto* raster = static_cast<const Raster*>(upstream);
    if (!raster || raster->isNull())
        return;
    const bounds_d b = raster->bounds();
    // Half the size without the raster's position, as the wipe counts from the view's corner:
    // bounds from (100, 50) to (300, 150) give (100, 50). An earlier centre is overwritten.
    setParameterValue(CenterParameter, QVariant::fromValue(point_d((b.x2 - b.x1) / 2.0, (b.y2 - b.y1) / 2.0)));
}

void RadialTransitionNode::evaluateTransitionBGRA8(boost::gil::bgra8_view_t& a, boost::gil::bgra8_view_t& b,
                                                   boost::gil::bgra8_view_t& output, NodeCache* cache,
                                                   const EvaluationContext&) const
{
    // Without a cache there are no parameters to read, and the output is left untouched.
    if (!cache)
        return;
    radialWipeViews(a, b, output, cache->pointValue(CenterParameter), cache->doubleValue(StartAngleParameter),
                    cache->doubleValue(AmountParameter), cache->doubleValue(SoftenParameter));
}

void RadialTransitionNode::evaluateTransitionGRAY8(boost::gil::gray8_view_t&, boost::gil::gray8_view_t&,
                                                   boost::gil::gray8_view_t&, NodeCache*,
                                                   const EvaluationContext&) const
{
    // No grey blend: the output stays as the base made it.
}

} // namespace krel::pixels
