/*
 * Recolours a raster by brightness: each pixel's luminance picks a colour from a gradient, and the
 * gradient's alpha scales the pixel's own. process samples the gradient into a 256-entry table,
 * then remapView cuts the copied raster into strips and remapStrip rewrites them in place. The
 * strips share only the table, which is not written once they start. One template serves 8-bit and
 * 16-bit channels, with s as the channel maximum.
 */
#include "plugins/pixels/process_gradient_remap.h"

#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/value_parameter.h"

#include "kernel/paint/gradient.h"
#include "kernel/raster/strips.h"

#include <algorithm>
#include <array>

namespace krel {

const QByteArray ProcessGradientRemap::IdType = QByteArrayLiteral("krel.plugin.process.gradient_remap");

namespace {

struct RemapEntry {
    double blue, green, red, alpha;
};

using RemapTable = std::array<RemapEntry, 256>;

template <class View>
void remapStrip(const View& strip, const RemapTable& table, double s)
{
    for (std::ptrdiff_t y = 0; y < strip.height(); ++y) {
        auto it = strip.row_begin(y);
        for (std::ptrdiff_t x = 0; x < strip.width(); ++x, ++it) {
            auto& p = *it;
            const double a = double(p[3]) / s;
            double b = double(p[0]) / s;
            double g = double(p[1]) / s;
            double r = double(p[2]) / s;
            // Dividing by alpha undoes premultiplication, so 0.25 at alpha 0.5 counts as 0.5.
            // Alpha 0 would divide by zero, and alpha 1 changes nothing.
            if (a > 0.0 && a < 1.0) {
                b /= a;
                g /= a;
                r /= a;
            }
            const double luminance = 0.21 * r + 0.72 * g + 0.07 * b;
            // Truncates, so luminance 0.5 gives 127; the clamp keeps the index inside the table
            // when a channel exceeds its alpha.
            const int index = std::min(255, std::max(0, int(255.0 * luminance)));
            const RemapEntry& c = table[std::size_t(index)];
            const double alpha = a * c.alpha;
            using Channel = typename std::remove_reference<decltype(p[0])>::type;
            // Colours are stored multiplied by the combined alpha, and the cap at s keeps the
            // conversion within Channel's range.
            p[0] = Channel(std::min(s, c.blue * alpha * s));
            p[1] = Channel(std::min(s, c.green * alpha * s));
            p[2] = Channel(std::min(s, c.red * alpha * s));
            p[3] = Channel(std::min(s, alpha * s));
        }
    }
}

template <class View>
void remapView(const View& view, const RemapTable& table, double s)
{
    QList<View> strips = subdivideViews(view, 0);
    blockingStripMap(strips, [&table, s](View& strip) { remapStrip(strip, table, s); });
}

} // namespace

ProcessGradientRemap::ProcessGradientRemap() : ProcessRasterPlugin(IdType)
{
    addParameter(new GradientParameter(0, Gradient(), 0x82));
}

Raster ProcessGradientRemap::process(const Raster& source, const QHash<unsigned int, QVariant>& values)
{
    Raster result(source);
    if (result.isNull() || !result.pixelData() || (result.format() != RGBA8 && result.format() != RGBA16))
        return result;
    const QVariant value = values.value(0);
    const Gradient gradient = value.canConvert<Gradient>() ? value.value<Gradient>() : Gradient();
    // One lookup table per call: the gradient is not evaluated per pixel.
    RemapTable table;
    // Dividing by 255 puts entry 0 at position 0.0 and entry 255 at exactly 1.0, so both ends of
    // the gradient are reachable.
    for (int i = 0; i < 256; ++i) {
        const Color c = gradient.colorAtPosition(double(i) / 255.0).convertedTo(Color::RGB);
        table[std::size_t(i)] = {c.blue(), c.green(), c.red(), c.alpha()};
    }
    if (result.format() == RGBA8)
        remapView(rasterView<bgra8_view>(result), table, 255.0);
    else
        remapView(rasterView<bgra16_view>(result), table, 65535.0);
    // Must follow the remap, which writes premultiplied colours whatever the flag said before.
    result.setIsPremultiplied(true);
    return result;
}

void ProcessGradientRemap::layoutParameters(ParameterViewGroup* group)
{
    group->addParameter(0u);
}

} // namespace krel
