/*
 * Mixes two equally sized rasters along a straight ramp whose position, width and angle come from
 * three parameters. Both pixel formats take the same path: the evaluate method passes its views to
 * wipeCached, which reads the parameters from the cache and calls the wipeViews overload for that
 * view type, and that runs the shared template. No state is kept between calls, so the result
 * depends only on the views and the cached values.
 */
#include "plugins/pixels/nodes/wipe_transition_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/unit_manager.h"

#include "kernel/geometry/primitives.h"

#include <algorithm>
#include <cmath>

namespace krel::pixels {

const QByteArray WipeTransitionNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.wipe");

namespace {

// Projects each pixel onto the wipe direction (c, -s) and turns the distance from the moving edge
// into the weight t of A. Alpha is mixed like the other channels. Both inputs are read before the
// same channel is written.
template <class View>
void wipeWith(const View& a, const View& b, const View& output, double amount, double soften, double rotate)
{
    constexpr int channels = int(boost::gil::num_channels<View>::value);
    const std::ptrdiff_t W = a.width();
    const std::ptrdiff_t H = a.height();
    // Empty views or differing sizes leave the output untouched; the row loops index all three
    // views with the bounds of A.
    if (W <= 0 || H <= 0 || b.width() != W || b.height() != H || output.width() != W || output.height() != H)
        return;
    const double theta = rotate * kPi / 180.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // Length of the W by H rectangle projected onto the wipe direction: W at 0 degrees, H at 90.
    const double span = double(W) * std::fabs(c) + double(H) * std::fabs(s);
    // The travel is longer by soften at each end, giving a soft ramp room to leave the image.
    const double L = span + 2.0 * soften;
    // At least one pixel wide, which also keeps the division by D valid when soften is 0.
    const double D = std::max(1.0, soften);
    // Measures from the image centre and shifts by the share of L already travelled. With W = 100,
    // rotate 0, soften 10 and amount 50, L is 120 and offset is 60 - 50 - 60 = -50.
    const double offset = 0.5 * L - (c * double(W) / 2.0 - s * double(H) / 2.0) - (amount / 100.0) * L;
    for (std::ptrdiff_t i = 0; i < H; ++i) {
        auto ra = a.row_begin(i);
        auto rb = b.row_begin(i);
        auto ro = output.row_begin(i);
        for (std::ptrdiff_t j = 0; j < W; ++j) {
            // Continuing that example, t = (j - 45) / 10: column 45 gives 0 (all B), 50 gives 0.5
            // and 55 gives 1 (all A).
            const double t = std::clamp((c * double(j) - s * double(i) + offset + 0.5 * D) / D, 0.0, 1.0);
            for (int k = 0; k < channels; ++k) {
                const int va = int(ra[j][k]);
                const int vb = int(rb[j][k]);
                // With t in 0 to 1 the value stays between va and vb, so it fits a byte. The
                // fraction is dropped: 200 and 101 at t = 0.5 give 150.5, stored as 150.
                ro[j][k] = std::uint8_t(int(double(va - vb) * t + double(vb)));
            }
        }
    }
}

} // namespace

void wipeViews(const bgra8_view& a, const bgra8_view& b, const bgra8_view& output, double amount, double soften,
               double rotate)
{
    wipeWith(a, b, output, amount, soften, rotate);
}

void wipeViews(const gray8_view& a, const gray8_view& b, const gray8_view& output, double amount, double soften,
               double rotate)
{
    wipeWith(a, b, output, amount, soften, rotate);
}

namespace {

// The wipe with the cached parameters; nothing without a cache.
template <class View>
void wipeCached(const View& a, const View& b, const View& output, NodeCache* cache)
{
    if (cache)
        wipeViews(a, b, output, cache->doubleValue(WipeTransitionNode::AmountParameter),
                  cache->doubleValue(WipeTransitionNode::SoftenParameter),
                  cache->doubleValue(WipeTransitionNode::RotateParameter));
}

} // namespace

using namespace krel::rows;

const ParameterRow WipeTransitionNodeRows[] = {
    {WipeTransitionNode::AmountParameter, plain("Amount"), int(Percent) | int(Decimal)},
    {WipeTransitionNode::RotateParameter, plain("Rotate")},
    {WipeTransitionNode::SoftenParameter, plain("Soften")},
};

WipeTransitionNode::WipeTransitionNode() : GroupedRowsNode(WipeTransitionNodeRows, IdType, 0) {}

void WipeTransitionNode::init()
{
    RasterTransitionNode::init();
    addParameter(DoubleParameter::createBounded(AmountParameter, 50.0, 0.0, 100.0, 0x82));
    addParameter(DoubleParameter::createBounded(SoftenParameter, 0.0, 0.0, 500.0, 0x82));
    // Unbounded, since sine and cosine accept any angle: 370 degrees wipes like 10.
    addParameter(new DoubleParameter(RotateParameter, 0.0, 0x82));
}

void WipeTransitionNode::evaluateTransitionBGRA8(boost::gil::bgra8_view_t& a, boost::gil::bgra8_view_t& b,
                                                 boost::gil::bgra8_view_t& output, NodeCache* cache,
                                                 const EvaluationContext&) const
{
    wipeCached(a, b, output, cache);
}

void WipeTransitionNode::evaluateTransitionGRAY8(boost::gil::gray8_view_t& a, boost::gil::gray8_view_t& b,
                                                 boost::gil::gray8_view_t& output, NodeCache* cache,
                                                 const EvaluationContext&) const
{
    wipeCached(a, b, output, cache);
}

} // namespace krel::pixels
