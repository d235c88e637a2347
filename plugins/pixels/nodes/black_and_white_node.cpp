/*
 * Turns colour into a weighted grey, by one of two paths that the convert switch selects. When
 * converting, generateRaster allocates a one-channel raster and evaluateRaster fills it from the
 * source; otherwise the grey overwrites the colour channels of the destination in place. Both
 * methods read the switch from the cache and must agree on it, because the raster made by the
 * first decides which format the second finds.
 */
#include "plugins/pixels/nodes/black_and_white_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"
#include "plugins/pixels/plugin/raster_views.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include "kernel/raster/premultiply.h"

#include <algorithm>

namespace krel::pixels {

const QByteArray BlackAndWhiteNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.black_and_white");

namespace {

// Writes alpha times the limited mean, where limit is the channel maximum. With weights of 0.5, an
// opaque 8-bit pixel of 200, 200, 200 gives a sum of 300 / 3 = 100 and is stored as 100. Weights
// up to 1 cannot push the mean past limit; the min matters for larger ones. The cast drops the
// fraction.
template <class ColorView, class GrayView>
void grayscaleStrips(const ColorView& source, const GrayView& destination, const GrayWeights& w, double limit)
{
    using Gray = typename boost::gil::channel_type<GrayView>::type;
    concurrentViewTransform(source, destination, [&w, limit](const ColorView& s, const GrayView& d) {
        for (std::ptrdiff_t y = 0; y < s.height(); ++y) {
            auto in = s.row_begin(y);
            auto out = d.row_begin(y);
            for (std::ptrdiff_t x = 0; x < s.width(); ++x) {
                const auto& p = in[x];
                // Memory order B, G, R, A.
                const double sum = (w.red * double(p[2]) + w.green * double(p[1]) + w.blue * double(p[0])) / 3.0;
                out[x][0] = Gray(double(p[3]) * std::min(limit, sum) / limit);
            }
        }
    });
}

// Works on straight fractions, so the weights act on the colour before alpha, and multiplies alpha
// back in at the end. Here the weighted sum is not divided by three: fractions of 0.4 with weights
// of 0.5 give t = 0.6, and at alpha 0.5 in 8 bits 76.5 is stored as 76. The alpha channel p[3] is
// left as it was.
template <class ColorView>
void colorStrips(const ColorView& view, const GrayWeights& w, double limit)
{
    using Channel = typename boost::gil::channel_type<ColorView>::type;
    forEachStrip(view, [&w, limit](const ColorView& strip) {
        forEachPixel(strip, [&w, limit](auto& p) {
            const StraightFractions f = straightFractions(p, limit);
            const double t = std::min(1.0, w.red * f.red + w.green * f.green + w.blue * f.blue);
            const Channel v = Channel(f.alpha * t * limit);
            p[0] = v;
            p[1] = v;
            p[2] = v;
        });
    });
}

GrayWeights weightsOf(NodeCache* cache)
{
    GrayWeights w;
    // Without a cache the struct's own 0.5 weights stand, equal to the parameters' default of 50
    // percent.
    if (!cache)
        return w;
    w.red = cache->doubleValue(BlackAndWhiteNode::RedParameter) / 100.0;
    w.green = cache->doubleValue(BlackAndWhiteNode::GreenParameter) / 100.0;
    w.blue = cache->doubleValue(BlackAndWhiteNode::BlueParameter) / 100.0;
    return w;
}

} // namespace

void evalGrayscale(const bgra8_view& source, const gray8_view& destination, const GrayWeights& weights)
{
    grayscaleStrips(source, destination, weights, 255.0);
}

void evalGrayscale(const bgra16_view& source, const gray16_view& destination, const GrayWeights& weights)
{
    grayscaleStrips(source, destination, weights, 65535.0);
}

void evalColor(const bgra8_view& view, const GrayWeights& weights)
{
    colorStrips(view, weights, 255.0);
}

void evalColor(const bgra16_view& view, const GrayWeights& weights)
{
    colorStrips(view, weights, 65535.0);
}

using namespace krel::rows;

const ParameterRow BlackAndWhiteNodeRows[] = {
    {BlackAndWhiteNode::RedParameter, plain("Red"), 3072},
    {BlackAndWhiteNode::GreenParameter, plain("Green"), 3072},
    {BlackAndWhiteNode::BlueParameter, plain("Blue"), 3072},
    {BlackAndWhiteNode::ConvertParameter, plain("Convert to Grayscale")},
};

BlackAndWhiteNode::BlackAndWhiteNode()
    : GroupedRowsNode(BlackAndWhiteNodeRows, IdType, 0, StraightAlpha, MaskBlend)
{
}

void BlackAndWhiteNode::addOwnParameters()
{
    for (unsigned int id : {RedParameter, GreenParameter, BlueParameter})
        addParameter(DoubleParameter::createBounded(id, 50.0, 0.0, 100.0, 0x82));
    addParameter(new BoolParameter(ConvertParameter, false, 0x82));
}

Raster* BlackAndWhiteNode::generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const
{
    const bool converting = cache && cache->boolValue(ConvertParameter);
    // A one-channel input has no colours to mix, so it takes the base class's route even when
    // converting.
    if (!converting || !input || input->isNull() || input->channelCount() == 1)
        return RasterModifierNode::generateRaster(input, cache, context);
    auto* grey = new Raster(input->width(), input->height(), input->colorDepth() != 0 ? Gray16 : Gray8, Color());
    // evaluateRaster writes nothing for a format pair it does not handle, so the pixels need a
    // defined value beforehand.
    grey->clear();
    // Keeps the grey raster at the input's place; a fresh raster knows nothing of it.
    grey->position = input->position;
    return grey;
}

void BlackAndWhiteNode::evaluateRaster(NodeCache* cache, Raster* source, const bounds_i& sourceRegion,
                                       Raster* destination, const bounds_i& destinationRegion,
                                       const EvaluationContext&) const
{
    if (!source || !destination)
        return;
    const GrayWeights w = weightsOf(cache);
    const bool converting = cache && cache->boolValue(ConvertParameter);
    if (converting) {
        // Source and destination must share a depth, as generateRaster arranges, since the limit
        // used for scaling is the same on both sides.
        if (source->format() == RGBA8 && destination->format() == Gray8) {
            bgra8_view s;
            gray8_view d;
            pairedViews(*source, sourceRegion, *destination, destinationRegion, &s, &d);
            evalGrayscale(s, d, w);
        } else if (source->format() == RGBA16 && destination->format() == Gray16) {
            bgra16_view s;
            gray16_view d;
            pairedViews(*source, sourceRegion, *destination, destinationRegion, &s, &d);
            evalGrayscale(s, d, w);
        }
        // Returns even if no pair matched: a grey source, for instance, leaves the destination
        // untouched instead of falling through to the in-place path.
        return;
    }
    // This path never reads source, so destination must already hold the image's pixels. Formats
    // other than RGBA8 and RGBA16 stay unchanged.
    if (destination->format() == RGBA8)
        evalColor(regionViewOf<bgra8_view>(*destination, destinationRegion), w);
    else if (destination->format() == RGBA16)
        evalColor(regionViewOf<bgra16_view>(*destination, destinationRegion), w);
}

} // namespace krel::pixels
