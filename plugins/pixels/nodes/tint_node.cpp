/*
 * Recolours a raster by blending each pixel's straight colour with a chosen colour. evaluateBGRA8
 * reads the colour and mode from the cache and passes them to evalTint, which divides alpha out of
 * each premultiplied pixel, blends, and multiplies alpha back in.
 */
#include "plugins/pixels/nodes/tint_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"

namespace krel::pixels {

const QByteArray TintNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.tint");

void evalTint(const bgra8_view& source, const bgra8_view& destination, const Color& color, int mode)
{
    // A fully transparent colour has zero in all four values here, so both modes then add nothing
    // to a pixel's colour.
    const Color c = color.premultiplied();
    const double cR = c.red();
    const double cG = c.green();
    const double cB = c.blue();
    const double cA = c.alpha();
    // Where sizes differ only the shared top left area is written.
    const std::ptrdiff_t w = std::min(source.width(), destination.width());
    const std::ptrdiff_t h = std::min(source.height(), destination.height());
    for (std::ptrdiff_t y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const std::uint8_t*>(&*source.row_begin(y));
        auto* out = reinterpret_cast<std::uint8_t*>(&*destination.row_begin(y));
        for (std::ptrdiff_t x = 0; x < w; ++x, in += 4, out += 4) {
            const double a = in[3] / 255.0;
            // Leaves before the divisions by alpha below, which would otherwise divide by zero.
            if (a == 0.0) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            // Recovers the straight value: a byte of 100 at alpha 200 gives 0.5.
            const double b = in[0] / 255.0 / a;
            const double g = in[1] / 255.0 / a;
            const double r = in[2] / 255.0 / a;
            double b2;
            double g2;
            double r2;
            if (mode == TintNode::Colorize) {
                b2 = b + cA * (cB - b);
                g2 = g + cA * (cG - g);
                r2 = r + cA * (cR - r);
            } else {
                // Any mode other than Colorize lands here. A channel of 0.4 with a colour channel
                // of 0.5 becomes 0.4 + 0.5 * 0.6 = 0.7; a colour channel of 0 leaves it alone.
                b2 = b + cB * (1.0 - b);
                g2 = g + cG * (1.0 - g);
                r2 = r + cR * (1.0 - r);
            }
            // The cast drops the fraction, so 127.5 is stored as 127. With colour values from 0 to
            // 1, the product stays within a byte.
            out[0] = std::uint8_t(b2 * a * 255.0);
            out[1] = std::uint8_t(g2 * a * 255.0);
            out[2] = std::uint8_t(r2 * a * 255.0);
            out[3] = std::uint8_t(a * 255.0);
        }
    }
}

using namespace krel::rows;

const ParameterRow TintNodeRows[] = {
    {TintNode::ModeParameter, plain("Mode")},
    {TintNode::ColorParameter, plain("Color")},
};

// Premultiplied pixels are requested because evalTint divides by alpha itself; straight ones would
// come out too bright.
TintNode::TintNode() : GroupedRowsNode(TintNodeRows, IdType, 0, PremultipliedAlpha, MaskBlend) {}

void TintNode::addOwnParameters()
{
    addParameter(new OptionParameter(ModeParameter, {QStringLiteral("Tint"), QStringLiteral("Colorize")}, 0, 0x82));
    addParameter(new krel::ColorParameter(ColorParameter, Color(1.0, 0.0, 0.0, 0.0, 1.0, Color::RGB), 0x82));
}

void TintNode::evaluateBGRA8(NodeCache* cache, boost::gil::bgra8_view_t& source, const bounds_i&,
                             boost::gil::bgra8_view_t& destination, const bounds_i&, const EvaluationContext&) const
{
    if (!cache)
        return;
    evalTint(source, destination, cache->colorValue(ColorParameter), cache->integerValue(ModeParameter));
}

} // namespace krel::pixels
