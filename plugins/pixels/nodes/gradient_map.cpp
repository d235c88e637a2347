/*
 * Maps each pixel's brightness through a gradient sampled into 256 colours. evaluateRaster and
 * evaluateBGRA8 build that table once per call from the gradient parameter in the cache, then
 * evalGradientMap looks every pixel up in it, strip by strip. Grey sources take their own path:
 * generateRaster gives them a four-channel destination, because a one-channel one could not hold
 * the colours, and evaluateRaster pairs the grey and colour views. Anything else is left to the
 * base class.
 */
#include "plugins/pixels/nodes/gradient_map.h"

#include "plugins/pixels/plugin/pixel_node_support.h"
#include "plugins/pixels/plugin/raster_views.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/value_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/paint/gradient.h"
#include "kernel/raster/raster.h"

#include <algorithm>

namespace krel::pixels {

const QByteArray GradientMap::IdType = QByteArrayLiteral("krel.plugin.node.raster.gradient_map");

namespace {

// Scales a 0..1 colour to bytes in blue, green, red, alpha order and premultiplies it by alpha,
// truncating the fraction. At alpha 100 a channel of 1.0 gives 100 and one of 0.5 gives 50; at
// alpha 0 all four bytes are 0.
void writeEntry(std::uint8_t* p, const GradientEntry& c, double alpha)
{
    p[0] = std::uint8_t(c.blue * 255.0 * alpha / 255.0);
    p[1] = std::uint8_t(c.green * 255.0 * alpha / 255.0);
    p[2] = std::uint8_t(c.red * 255.0 * alpha / 255.0);
    p[3] = std::uint8_t(alpha);
}

// The shift brings a grey value down to the table's 0..255 range: 0 for eight bits, 8 for sixteen,
// where 33023 >> 8 picks entry 128.
template <class GrayView>
void grayGradientMap(const GrayView& source, const bgra8_view& destination, const GradientTable& table, int shift)
{
    // The lambda holds the table by reference and only reads it, so strips can share it without a
    // lock; the table has to outlive the transform.
    concurrentViewTransform(source, destination, [&table, shift](const GrayView& s, const bgra8_view& d) {
        for (std::ptrdiff_t y = 0; y < s.height(); ++y) {
            auto in = s.row_begin(y);
            auto* out = reinterpret_cast<std::uint8_t*>(&*d.row_begin(y));
            for (std::ptrdiff_t x = 0; x < s.width(); ++x, out += 4)
                writeEntry(out, table[std::size_t(int(in[x][0]) >> shift)], 255.0);
        }
    });
}

} // namespace

GradientTable gradientTable(const Gradient& gradient)
{
    // The copy leaves the caller's gradient as it is. Converting it before the loop means the
    // positions are sampled in RGB, and dividing by 255 puts entry 0 at the start and entry 255
    // exactly at the end.
    Gradient rgb = gradient;
    rgb.convertTo(Color::RGB);
    GradientTable table;
    for (int i = 0; i < 256; ++i) {
        const Color c = rgb.colorAtPosition(double(i) / 255.0).convertedTo(Color::RGB);
        table[std::size_t(i)] = {c.red(), c.green(), c.blue()};
    }
    return table;
}

void evalGradientMap(const bgra8_view& source, const bgra8_view& destination, const GradientTable& table)
{
    concurrentViewTransform(source, destination, [&table](const bgra8_view& s, const bgra8_view& d) {
        for (std::ptrdiff_t y = 0; y < s.height(); ++y) {
            const auto* in = reinterpret_cast<const std::uint8_t*>(&*s.row_begin(y));
            auto* out = reinterpret_cast<std::uint8_t*>(&*d.row_begin(y));
            for (std::ptrdiff_t x = 0; x < s.width(); ++x, in += 4, out += 4) {
                const double a = in[3];
                double b = in[0];
                double g = in[1];
                double r = in[2];
                // Brightness is judged on straight colour, so premultiplied bytes are divided by
                // alpha first: 50 at alpha 100 becomes 127.5. Opaque pixels need no division, and
                // alpha 0 would divide by zero; such a pixel is still written, as four zero bytes.
                if (in[3] != 0 && in[3] != 255) {
                    b = b / a * 255.0;
                    g = g / a * 255.0;
                    r = r / a * 255.0;
                }
                const double level = (0.07 * b + 0.72 * g) + 0.21 * r;
                // The weights add up to 1, so a grey of 127.5 truncates to entry 127. A colour
                // byte larger than its alpha gives a straight value over 255, and the clamp keeps
                // the index inside the table.
                const int index = std::min(255, std::max(0, int(level)));
                writeEntry(out, table[std::size_t(index)], a);
            }
        }
    });
}

void evalGradientMap(const gray8_view& source, const bgra8_view& destination, const GradientTable& table)
{
    grayGradientMap(source, destination, table, 0);
}

void evalGradientMap(const gray16_view& source, const bgra8_view& destination, const GradientTable& table)
{
    grayGradientMap(source, destination, table, 8);
}

using namespace krel::rows;

const ParameterRow GradientMapRows[] = {
    {GradientMap::GradientParameter, plain("Gradient")},
};

GradientMap::GradientMap() : GroupedRowsNode(GradientMapRows, IdType, 0, PremultipliedAlpha, MaskBlend) {}

void GradientMap::addOwnParameters()
{
    addParameter(new krel::GradientParameter(GradientParameter, Gradient(), 0x82));
}

Raster* GradientMap::generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const
{
    if (!input || input->isNull() || input->channelCount() >= 2)
        return RasterModifierNode::generateRaster(input, cache, context);
    auto* colour = new Raster(input->width(), input->height(), RGBA8, Color());
    colour->clear();
    colour->position = input->position;
    return colour;
}

void GradientMap::evaluateBGRA8(NodeCache* cache, boost::gil::bgra8_view_t& source, const bounds_i&,
                                boost::gil::bgra8_view_t& destination, const bounds_i&, const EvaluationContext&) const
{
    if (!cache)
        return;
    evalGradientMap(source, destination, gradientTable(variantAs(cache->value(GradientParameter), Gradient())));
}

void GradientMap::evaluateRaster(NodeCache* cache, Raster* source, const bounds_i& sourceRegion, Raster* destination,
                                 const bounds_i& destinationRegion, const EvaluationContext& context) const
{
    const bool grey = source && (source->format() == Gray8 || source->format() == Gray16);
    // The destination must have the format generateRaster chooses for grey, since the passes below
    // write four bytes per pixel.
    if (!grey || !destination || destination->format() != RGBA8 || !cache) {
        RasterModifierNode::evaluateRaster(cache, source, sourceRegion, destination, destinationRegion, context);
        return;
    }
    const GradientTable table = gradientTable(variantAs(cache->value(GradientParameter), Gradient()));
    bgra8_view d;
    // Each branch declares the view type that matches the source's format, as a grey pixel takes
    // one byte in one and two in the other.
    if (source->format() == Gray8) {
        gray8_view s;
        pairedViews(*source, sourceRegion, *destination, destinationRegion, &s, &d);
        evalGradientMap(s, d, table);
    } else {
        gray16_view s;
        pairedViews(*source, sourceRegion, *destination, destinationRegion, &s, &d);
        evalGradientMap(s, d, table);
    }
}

} // namespace krel::pixels
