/*
 * Recolours a raster by replacing each pixel with the gradient colour found at its luminance. The
 * process method copies the source, samples the gradient into 256 entries and rewrites the copy in
 * place, strip by strip. 16-bit pixels are computed one by one; 8-bit pixels take that route in
 * small rasters and precomputed byte tables in larger ones. The two 8-bit routes must keep the
 * same arithmetic, or the result would depend on the raster's size.
 */
#include "plugins/pixels/process/process_gradient_remap.h"

#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/value_parameter.h"

#include "kernel/paint/gradient.h"
#include "kernel/raster/premultiply.h"
#include "kernel/raster/strips.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace krel::pixels {

const QByteArray ProcessGradientRemap::IdType = QByteArrayLiteral("krel.plugin.process.gradient_remap");

namespace {

// Blue comes first to match the channel order of the pixels. The colours are multiplied by alpha
// only when a pixel is written.
struct RemapEntry {
    double blue, green, red, alpha;
};

using RemapTable = std::array<RemapEntry, 256>;

// Here s is the full scale of a channel, 255 or 65535, and must fit the view's pixel type. The
// luminance weights add up to 1, so a grey of 0.5 gives 127.5, which is truncated to entry 127.
template <class View>
void remapStrip(const View& strip, const RemapTable& table, double s)
{
    for (std::ptrdiff_t y = 0; y < strip.height(); ++y) {
        auto it = strip.row_begin(y);
        for (std::ptrdiff_t x = 0; x < strip.width(); ++x, ++it) {
            auto& p = *it;
            const StraightFractions f = straightFractions(p, s);
            const double luminance = 0.21 * f.red + 0.72 * f.green + 0.07 * f.blue;
            const int index = std::min(255, std::max(0, int(255.0 * luminance)));
            const RemapEntry& c = table[std::size_t(index)];
            // The pixel's own alpha scales the gradient's, so a fully transparent pixel becomes 0
            // in all four channels.
            const double alpha = f.alpha * c.alpha;
            using Channel = typename std::remove_reference<decltype(p[0])>::type;
            p[0] = Channel(std::min(s, c.blue * alpha * s));
            p[1] = Channel(std::min(s, c.green * alpha * s));
            p[2] = Channel(std::min(s, c.red * alpha * s));
            p[3] = Channel(std::min(s, alpha * s));
        }
    }
}

// The lambda holds the table by reference, which relies on the call returning only after the last
// strip is done.
template <class View>
void remapView(const View& view, const RemapTable& table, double s)
{
    QList<View> strips = subdivideViews(view, 0);
    blockingStripMap(strips, [&table, s](View& strip) { remapStrip(strip, table, s); });
}

// Bytes have 256 values under 256 alphas: remapStrip's arithmetic done once
// for every pair instead of once per pixel, giving the same doubles and so
// the same bytes. `straight` holds a channel's byte v over alpha a as
// remapStrip divides it (at a * 256 + v); `written` the four bytes a pixel
// of alpha a whose luminance falls on entry i becomes (at i * 256 + a).
struct ByteRemap {
    std::vector<double> straight;
    std::vector<std::array<std::uint8_t, 4>> written;
};

// For example, byte 64 under alpha 128 is stored in straight at 128 * 256 + 64 = 32832 as 64 / 128
// = 0.5.
ByteRemap byteRemap(const RemapTable& table)
{
    constexpr double s = 255.0;
    ByteRemap m;
    m.straight.resize(256 * 256);
    m.written.resize(256 * 256);
    for (int a = 0; a < 256; ++a) {
        const double alpha = double(a) / s;
        // Alpha 0 is left out to avoid dividing by zero, and at alpha 255 the division would
        // change nothing.
        const bool divide = alpha > 0.0 && alpha < 1.0;
        for (int v = 0; v < 256; ++v) {
            double x = double(v) / s;
            if (divide)
                x /= alpha;
            m.straight[std::size_t(a) * 256 + std::size_t(v)] = x;
        }
    }
    for (int i = 0; i < 256; ++i) {
        const RemapEntry& c = table[std::size_t(i)];
        for (int a = 0; a < 256; ++a) {
            // The factors are multiplied in the same order as in remapStrip. Another order could
            // round differently, and the truncation below can turn a tiny difference into a byte
            // that is one lower.
            const double alpha = double(a) / s * c.alpha;
            m.written[std::size_t(i) * 256 + std::size_t(a)] = {
                std::uint8_t(std::min(s, c.blue * alpha * s)), std::uint8_t(std::min(s, c.green * alpha * s)),
                std::uint8_t(std::min(s, c.red * alpha * s)), std::uint8_t(std::min(s, alpha * s))};
        }
    }
    return m;
}

void remapStripByTable(const bgra8_view& strip, const ByteRemap& m)
{
    for (std::ptrdiff_t y = 0; y < strip.height(); ++y) {
        // Taken anew for each row, so any padding between rows is stepped over.
        auto* p = reinterpret_cast<std::uint8_t*>(&*strip.row_begin(y));
        for (std::ptrdiff_t x = 0; x < strip.width(); ++x, p += 4) {
            const std::size_t a = p[3];
            const double* row = m.straight.data() + a * 256;
            const double luminance = 0.21 * row[p[2]] + 0.72 * row[p[1]] + 0.07 * row[p[0]];
            const int index = std::min(255, std::max(0, int(255.0 * luminance)));
            // Overwrites the pixel, alpha included, so everything read from p has to come before
            // it.
            std::memcpy(p, m.written[std::size_t(index) * 256 + a].data(), 4);
        }
    }
}

// Below this many pixels building the tables costs more than it saves.
constexpr std::uint64_t ByteRemapMinimumPixels = 65536;

void remapBytes(const bgra8_view& view, const RemapTable& table)
{
    // The sides are widened before the multiplication so that the product cannot overflow an int.
    // A raster of 256 by 256 pixels reaches the limit and uses the tables; 255 by 256 does not.
    if (std::uint64_t(view.width()) * std::uint64_t(view.height()) < ByteRemapMinimumPixels) {
        remapView(view, table, 255.0);
        return;
    }
    const ByteRemap m = byteRemap(table);
    QList<bgra8_view> strips = subdivideViews(view, 0);
    blockingStripMap(strips, [&m](bgra8_view& strip) { remapStripByTable(strip, m); });
}

} // namespace

ProcessGradientRemap::ProcessGradientRemap() : ProcessRasterPlugin(IdType)
{
    addParameter(new GradientParameter(0, Gradient(), 0x82));
}

Raster ProcessGradientRemap::process(const Raster& source, const QHash<unsigned int, QVariant>& values)
{
    Raster result(source);
    // A null raster or one in another format comes back as an unchanged copy.
    if (result.isNull() || !result.pixelData() || (result.format() != RGBA8 && result.format() != RGBA16))
        return result;
    // A missing value, or one of another type, falls back to a default gradient.
    const QVariant value = values.value(0);
    const Gradient gradient = value.canConvert<Gradient>() ? value.value<Gradient>() : Gradient();
    // One lookup table per call: the gradient is not evaluated per pixel.
    RemapTable table;
    // Dividing by 255 puts the first entry at position 0 and the last at exactly 1, so both ends
    // of the gradient are sampled.
    for (int i = 0; i < 256; ++i) {
        const Color c = gradient.colorAtPosition(double(i) / 255.0).convertedTo(Color::RGB);
        table[std::size_t(i)] = {c.blue(), c.green(), c.red(), c.alpha()};
    }
    if (result.format() == RGBA8)
        remapBytes(rasterView<bgra8_view>(result), table);
    else
        remapView(rasterView<bgra16_view>(result), table, 65535.0);
    // The colours written above are already multiplied by alpha, whatever the source's flag said.
    result.setIsPremultiplied(true);
    return result;
}

void ProcessGradientRemap::layoutParameters(ParameterViewGroup* group)
{
    group->addParameter(0u);
}

} // namespace krel::pixels
