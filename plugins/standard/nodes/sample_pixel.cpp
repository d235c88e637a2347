/*
 * Reads one pixel of the input raster and publishes its colour through the cache. evaluate
 * truncates the position to whole indices, and colorAt checks them against the raster's size and
 * decodes the bytes by pixel format. The indices count from the raster's first pixel; the raster's
 * own position is not applied.
 */
#include "plugins/standard/nodes/sample_pixel.h"

#include "plugins/standard/nodes/raster_output_port.h"

#include "studio/core/core.h"
#include "studio/core/logging.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/unit_manager.h"
#include "studio/parameters/variant_value.h"

#include "kernel/raster/raster.h"

#include <QColor>

#include <algorithm>
#include <cstring>

namespace krel::standard {

namespace {

// The built-in translation of "Position".
constexpr Translation SamplePixelPositionText = 3;

// Truncation toward zero, with what no int can hold kept outside every
// raster.
int truncatedCoordinate(double v)
{
    // True only for NaN, which would slip through both range checks below and has no defined
    // conversion to int.
    if (!(v == v))
        return -1;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -1;
    // In range by now, so the cast is defined: 12.7 gives 12, -0.5 gives 0, and -1.5 gives -1,
    // which colorAt rejects.
    return int(v);
}

unsigned sampledChannel(const unsigned char* pixel, unsigned channel, unsigned channelSize)
{
    // Channel 2 of a 16-bit pixel starts at byte 4. The copy through memcpy needs no alignment of
    // the pixel address and takes the word in the machine's byte order.
    if (channelSize == 16) {
        quint16 word = 0;
        std::memcpy(&word, pixel + 2 * channel, 2);
        return word;
    }
    return pixel[channel];
}

} // namespace

const QByteArray SamplePixel::IdType = QByteArrayLiteral("krel.plugin.node.raster.sample_pixel");

using namespace krel::rows;

const ParameterRow SamplePixelRows[] = {
    {SamplePixel::PositionParameter, common(SamplePixelPositionText), int(Pixel)},
    {SamplePixel::ColorParameter, plain("Color"), 0, ReadOnly},
};

SamplePixel::SamplePixel() : WithParameterRows(SamplePixelRows, IdType, RasterInput) {}

NodeInformation SamplePixel::info()
{
    using C = NodeInformation::NodeCategoryIds;
    return kindInformation<SamplePixel>({C::Raster, C::Query}, DataRaster, DataRaster);
}

void SamplePixel::init()
{
    SceneNode::init();
    addParameter(new PointDParameter(PositionParameter, point_d(0.0, 0.0), 0x82));
    addParameter(new krel::ColorParameter(ColorParameter, Color(1.0, 0.0, 0.0, 0.0, 1.0, Color::RGB), 0x82));
    addDataPort(emptyRasterPort(InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(emptyRasterPort(OutputPort, QStringLiteral("Output"), OutputDirection));
}

void SamplePixel::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    addIdsGroup(cache, layout, IdType, {PositionParameter, ColorParameter});
}

Color SamplePixel::colorAt(const Raster* raster, int x, int y, bool* found)
{
    // Cleared up front, so that the early returns for a bad position or an unknown format report a
    // miss.
    if (found)
        *found = false;
    Color transparent;
    transparent.fromQColor(QColor(Qt::transparent));
    if (!raster || x < 0 || y < 0 || unsigned(x) >= raster->width() || unsigned(y) >= raster->height())
        return transparent;
    const PixelFormatInfo format = pixelFormatInfo(raster->format());
    if (!format.known)
        return transparent;
    // Set before the pixel memory is looked at: a valid position counts as found even if the data
    // is null or its layout does not fit the format. The colour is then all zeros, since the
    // offsets computed below would not be valid.
    if (found)
        *found = true;
    const unsigned char* data = raster->pixelData();
    // A raster whose pixels were never allocated reads as zero bytes.
    if (!data || raster->pitch() != format.pitch()
        || raster->scanWidth() < quint64(raster->width()) * format.pitch())
        return Color(0.0, 0.0, 0.0, 0.0, 0.0, Color::RGB);
    // Rows are scanWidth bytes apart, which may exceed width times pitch. With scanWidth 400 and
    // pitch 4, pixel (3, 2) is at byte 2 * 400 + 3 * 4 = 812. The 64-bit product keeps large
    // rasters from overflowing.
    const unsigned char* pixel = data + quint64(y) * raster->scanWidth() + quint64(x) * format.pitch();
    const double full = format.channelSize == 16 ? 65535.0 : 255.0;
    // An 8-bit 51 and a 16-bit 13107 both give 0.2. Values are returned as stored, without
    // dividing the colour by alpha.
    auto channel = [&](unsigned index) {
        return std::clamp(double(sampledChannel(pixel, index, format.channelSize)) / full, 0.0, 1.0);
    };
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    // Colour pixels are stored blue first. Formats with fewer than three channels are grey, with
    // the grey value in channel 0.
    if (format.channelCount >= 3) {
        blue = channel(0);
        green = channel(1);
        red = channel(2);
    } else {
        red = green = blue = channel(0);
    }
    // Alpha is the last channel, index 3 of four or index 1 of two.
    const double alpha = format.hasAlpha ? channel(format.channelCount - 1) : 1.0;
    return Color(red, green, blue, 0.0, alpha, Color::RGB);
}

void SamplePixel::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    const point_d position = variantAs(cache->value(PositionParameter), point_d(0.0, 0.0));
    const int x = truncatedCoordinate(position.x);
    const int y = truncatedCoordinate(position.y);
    auto* input = static_cast<Raster*>(cache->data(InputPort, 0));
    bool found = false;
    // colorAt accepts a null raster, so a missing input needs no check here and yields
    // transparent.
    const Color color = colorAt(input, x, y, &found);
    if (found) {
        auto byte = [](double v) { return int(v * 255.0 + 0.5); };
        qCDebug(lcNodes).nospace() << "Point (" << x << "," << y << ")"
                                   << "  r: " << byte(color.red()) << " g: " << byte(color.green())
                                   << " b: " << byte(color.blue()) << " a: " << byte(color.alpha());
    }
    // Stored on a miss too, so that transparent replaces the colour of an earlier pass.
    cache->setValue(ColorParameter, QVariant::fromValue(color));
    // Passed on, not handed over: the input's owner keeps it.
    if (input)
        cache->setData(OutputPort, input, false, 0);
}

} // namespace krel::standard
