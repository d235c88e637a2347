#include "plugins/pixels/nodes/brightness_contrast_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"
#include "plugins/pixels/plugin/raster_views.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace krel::pixels {

const QByteArray BrightnessContrastNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.brightness_contrast");

namespace {

constexpr int kToneColorChannels = 3;

int offsetChannel(int v, int k)
{
    return std::min(255, std::max(0, v + k));
}

// The offset of each of the 256 levels, clamped: looked up in colour
// pixels, where the alpha byte between keeps the compiler from clamping in
// vectors and on real pixels whether a level clamps is a coin toss the
// branch predictor loses.
std::array<std::uint8_t, 256> offsetLevels(int k)
{
    std::array<std::uint8_t, 256> levels;
    for (int v = 0; v < 256; ++v)
        levels[std::size_t(v)] = std::uint8_t(offsetChannel(v, k));
    return levels;
}

std::uint8_t stretchChannel(int v, double pivot, double contrast)
{
    const double e = (double(v) - pivot) * contrast + pivot;
    if (e > 255.0)
        return 255;
    if (e < 0.0)
        return 0;
    return std::uint8_t(e);
}

// A strip's channel sum before the offset and its pixel count.
struct StripLevel {
    double sum = 0.0;
    double pixels = 0.0;
};

template <class View>
void toneStrips(const View& view, double b, double c)
{
    QList<View> strips = subdivideViews(view, 0);
    // Every strip's share is kept apart and added up afterwards, weighed
    // by its pixel count: the pivot is the image's, however it was cut.
    struct StripShare {
        View strip;
        StripLevel level;
    };
    std::vector<StripShare> shares;
    shares.reserve(std::size_t(strips.size()));
    for (const View& strip : qAsConst(strips))
        shares.push_back({strip, StripLevel {}});
    blockingStripMap(shares, [b](StripShare& share) {
        share.level = StripLevel {brightness(share.strip, b), double(share.strip.width()) * double(share.strip.height())};
    });
    double sum = 0.0;
    double pixels = 0.0;
    for (const StripShare& share : shares) {
        sum += share.level.sum;
        pixels += share.level.pixels;
    }
    // One third of the mean channel level.
    const double pivot = pixels > 0.0 ? sum / (pixels * kToneColorChannels) / kToneColorChannels : 0.0;
    // The stretch of each of the 256 levels, looked up instead of worked
    // out again for every channel of every pixel.
    std::array<std::uint8_t, 256> stretched;
    for (int v = 0; v < 256; ++v)
        stretched[std::size_t(v)] = stretchChannel(v, pivot, c);
    blockingStripMap(strips, [&stretched](View& strip) {
        forEachPixel(strip, [&stretched](auto& p) {
            if constexpr (boost::gil::num_channels<View>::value == 1) {
                p[0] = stretched[p[0]];
            } else {
                p[0] = stretched[p[0]];
                p[1] = stretched[p[1]];
                p[2] = stretched[p[2]];
            }
        });
    });
}

} // namespace

double brightness(const bgra8_view& strip, double b)
{
    const std::array<std::uint8_t, 256> offset = offsetLevels(int(b * 255.0));
    // Whole levels add up in 64 bits to the double sum they always gave:
    // a raster's levels total far below 2^53, where doubles are exact.
    std::uint64_t sum = 0;
    forEachRun(strip, [&offset, &sum](auto first, std::size_t count) {
        auto* p = reinterpret_cast<std::uint8_t*>(&*first);
        std::uint64_t run = 0;
        for (std::size_t i = 0; i < count * 4; i += 4)
            for (int c = 0; c < kToneColorChannels; ++c) {
                std::uint8_t& v = p[i + std::size_t(c)];
                run += v;
                v = offset[v];
            }
        sum += run;
    });
    return double(sum);
}

double brightness(const gray8_view& strip, double b)
{
    // Contiguous grey levels clamp in vector registers without branches.
    const int k = int(b * 255.0);
    std::uint64_t sum = 0;
    forEachPixel(strip, [k, &sum](auto& p) {
        sum += std::uint64_t(kToneColorChannels) * p[0];
        p[0] = std::uint8_t(offsetChannel(p[0], k));
    });
    return double(sum);
}

void evalBrightnessContrast(const bgra8_view& view, double b, double c)
{
    toneStrips(view, b, c);
}

void evalBrightnessContrast(const gray8_view& view, double b, double c)
{
    toneStrips(view, b, c);
}

using namespace krel::rows;

const ParameterRow BrightnessContrastNodeRows[] = {
    {BrightnessContrastNode::BrightnessParameter, plain("Brightness"), 3072},
    {BrightnessContrastNode::ContrastParameter, plain("Contrast"), 3072},
};

BrightnessContrastNode::BrightnessContrastNode()
    : EightBitViewsNode(BrightnessContrastNodeRows, IdType, 0, StraightAlpha, MaskBlend)
{
}

void BrightnessContrastNode::addOwnParameters()
{
    addParameter(DoubleParameter::createBounded(BrightnessParameter, 30.0, -100.0, 100.0, 0x82));
    addParameter(DoubleParameter::createBounded(ContrastParameter, 100.0, 0.0, 400.0, 0x82));
}

template <class View>
void BrightnessContrastNode::evaluateView(NodeCache* cache, View&, View& destination) const
{
    if (!cache)
        return;
    evalBrightnessContrast(destination, cache->doubleValue(BrightnessParameter) / 100.0,
                           cache->doubleValue(ContrastParameter) / 100.0);
}

} // namespace krel::pixels
