/*
 * Fills a raster with opaque grey noise, one value per pixel. generateRaster picks the output: the
 * base's raster for a connected, non-null input, otherwise a cleared one over the bounds of the
 * mask or the scene. The hooks for the four pixel formats ignore the source view and give
 * fillNoise a writer for their format. fillNoise configures one generator from the cache and lets
 * all strips read it.
 */
#include "plugins/standard/nodes/raster_noise_node.h"

#include "studio/document/scene.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/noise_node_features.h"

#include "kernel/noise/noise_generator.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/strips.h"

#include <algorithm>
#include <cstdint>

namespace krel::standard {

const QByteArray RasterNoiseNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.noise");

namespace {

// The noise value of a pixel as a fraction in 0..1; values outside
// saturate, and a value that is no number counts as 0.
inline float noiseFraction(const NoiseGenerator& generator, double x, double y)
{
    const float v = float(generator.noise1D(x, y));
    // The negated comparison also catches NaN, for which v > 0 is false. std::min would return NaN
    // unchanged, and the writers' cast of it to an integer is undefined.
    if (!(v > 0.0f))
        return 0.0f;
    return std::min(v, 1.0f);
}

// Fills `view` (covering `bounds` in raster space) strip by strip;
// `write(pixel, fraction)` stores one value.
template <class View, class Write>
void fillNoise(NodeCache* cache, const View& view, const bounds_i& bounds, Write write)
{
    if (view.width() <= 0 || view.height() <= 0)
        return;
    NoiseGenerator generator(NoiseGenerator::NodeMode);
    NoiseNodeFeatures::initGenerator(RasterNoiseNode::NoiseBase, cache, &generator);
    // The strips share the generator and the writer by reference, which holds only because the
    // call below waits for them. The const reference keeps the strips from changing the generator.
    const NoiseGenerator& shared = generator;
    concurrentViewTransform(view, bounds, [&shared, &write](const View& strip, const bounds_i& stripBounds) {
        // Noise is sampled at raster coordinates, not strip coordinates: a strip whose bounds
        // start at y 74 samples its row 0 at 74, as a single pass would.
        const double left = stripBounds.x1;
        const double top = stripBounds.y1;
        for (std::ptrdiff_t i = 0; i < strip.height(); ++i) {
            auto row = strip.row_begin(i);
            for (std::ptrdiff_t j = 0; j < strip.width(); ++j)
                write(row[j], noiseFraction(shared, left + double(j), top + double(i)));
        }
    });
}

} // namespace

RasterNoiseNode::RasterNoiseNode() : RasterNoiseKind(IdType, 0, StraightAlpha, MaskBlend) {}

NodeInformation RasterNoiseNode::info()
{
    using C = NodeInformation::NodeCategoryIds;
    return kindInformation<RasterNoiseNode>({C::Raster, C::Generator}, 0, DataRaster);
}

void RasterNoiseNode::init()
{
    // The base's init comes first, since the lines below adjust a port and a parameter that must
    // already exist.
    RasterNoiseKind::init();
    if (Port* input = dataPort(InputPort))
        input->setIsOptional(true);
    // noiseFraction cuts noise below 0 to black, so this kind starts with a minimum of 0.
    setParameterValue(NoiseBase + NoiseNodeFeatures::Minimum, QVariant(0));
}

Raster* RasterNoiseNode::generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const
{
    const auto* mask = cache ? static_cast<const Raster*>(cache->data(MaskInputPort, 0)) : nullptr;
    // A connected input that is null does not count, and the size then comes from the mask or the
    // scene.
    if (cache && cache->isDataInputConnected(InputPort) && input && !input->isNull())
        return RasterModifierNode::generateRaster(input, cache, context);
    bounds_d b;
    const Scene* owner = scene();
    if (mask && !mask->isNull())
        b = mask->bounds();
    else if (owner)
        b = owner->bounds();
    const bounds_i r = truncatedRegion(b);
    // The subtraction is done in 64 bits: from -2000000000 to 2000000000 the width is 4000000000,
    // more than an int can hold.
    const std::int64_t width = std::int64_t(r.x2) - r.x1;
    const std::int64_t height = std::int64_t(r.y2) - r.y1;
    // A scene without extent gives an empty raster.
    if (!r.isValid() || width <= 0 || height <= 0)
        return new Raster();
    const PixelFormat format = owner ? owner->pixelFormat(1) : RGBA8;
    // A side over the limit is cut, not scaled: the raster keeps its x1, y1 corner and loses the
    // far columns or rows.
    auto* raster = new Raster(unsigned(std::min<std::int64_t>(width, Raster::MaxDimension)),
                              unsigned(std::min<std::int64_t>(height, Raster::MaxDimension)), format, Color());
    raster->clear();
    raster->position = point_d(r.x1, r.y1);
    return raster;
}

void RasterNoiseNode::evaluateRaster(NodeCache* cache, Raster* source, const bounds_i& sourceRegion,
                                     Raster* destination, const bounds_i& destinationRegion,
                                     const EvaluationContext& context) const
{
    RasterModifierNode::evaluateRaster(cache, source, sourceRegion, destination, destinationRegion, context);
}

void RasterNoiseNode::evaluateBGRA8(NodeCache* cache, boost::gil::bgra8_view_t&, const bounds_i&,
                                    boost::gil::bgra8_view_t& destination, const bounds_i& destinationRegion,
                                    const EvaluationContext&) const
{
    // The cast truncates: 0.5 gives 127 and 1 gives 255. The fraction never leaves 0..1, so the
    // product fits a byte.
    fillNoise(cache, destination, destinationRegion, [](auto& p, float f) {
        const auto g = std::uint8_t(f * 255.0f);
        p[0] = g;
        p[1] = g;
        p[2] = g;
        p[3] = 255;
    });
}

void RasterNoiseNode::evaluateGRAY8(NodeCache* cache, boost::gil::gray8_view_t&, const bounds_i&,
                                    boost::gil::gray8_view_t& destination, const bounds_i& destinationRegion,
                                    const EvaluationContext&) const
{
    fillNoise(cache, destination, destinationRegion, [](auto& p, float f) { p[0] = std::uint8_t(f * 255.0f); });
}

void RasterNoiseNode::evaluateBGRA16(NodeCache* cache, boost::gil::bgra16_view_t&, const bounds_i&,
                                     boost::gil::bgra16_view_t& destination, const bounds_i& destinationRegion,
                                     const EvaluationContext&) const
{
    // Scaled from the fraction itself, not widened from 8 bits: 0.5 gives 32767, where a widened
    // 127 would be 32639.
    fillNoise(cache, destination, destinationRegion, [](auto& p, float f) {
        const auto g = std::uint16_t(double(f) * 65535.0);
        p[0] = g;
        p[1] = g;
        p[2] = g;
        p[3] = 65535;
    });
}

void RasterNoiseNode::evaluateGRAY16(NodeCache* cache, boost::gil::gray16_view_t&, const bounds_i&,
                                     boost::gil::gray16_view_t& destination, const bounds_i& destinationRegion,
                                     const EvaluationContext&) const
{
    fillNoise(cache, destination, destinationRegion,
              [](auto& p, float f) { p[0] = std::uint16_t(double(f) * 65535.0); });
}

} // namespace krel::standard
