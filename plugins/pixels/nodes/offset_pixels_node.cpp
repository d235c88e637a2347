#include "plugins/pixels/nodes/offset_pixels_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/point_d_parameter.h"

#include <cmath>
#include <cstring>

namespace krel::pixels {

const QByteArray OffsetPixelsNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.offset_pixels");

namespace {

// Copies the w × h block at (sx, sy) of the input to (dx, dy) of the
// output: one move when both views' rows follow each other without a gap
// and the block spans whole rows, else row by row.
template <class View>
void copyOffsetBlock(const View& input, const View& output, std::ptrdiff_t sx, std::ptrdiff_t sy, std::ptrdiff_t dx,
                     std::ptrdiff_t dy, std::ptrdiff_t w, std::ptrdiff_t h)
{
    if (w <= 0 || h <= 0)
        return;
    constexpr std::size_t pixel = sizeof(typename View::value_type);
    // Pixels are bytes here: move them as such.
    auto bytesAt = [](const View& view, std::ptrdiff_t x, std::ptrdiff_t y) {
        return static_cast<void*>(&view.row_begin(y)[x]);
    };
    if (input.is_1d_traversable() && output.is_1d_traversable() && w == input.width()) {
        std::memmove(bytesAt(output, 0, dy), bytesAt(input, 0, sy), std::size_t(w * h) * pixel);
        return;
    }
    for (std::ptrdiff_t y = 0; y < h; ++y)
        std::memmove(bytesAt(output, dx, dy + y), bytesAt(input, sx, sy + y), std::size_t(w) * pixel);
}

template <class View>
void offsetView(const View& input, const View& output, int ox, int oy)
{
    const std::ptrdiff_t W = output.width();
    const std::ptrdiff_t H = output.height();
    if (W <= 0 || H <= 0 || input.width() != W || input.height() != H || ox < 0 || oy < 0 || ox >= W || oy >= H)
        return;
    copyOffsetBlock(input, output, ox, oy, 0, 0, W - ox, H - oy);
    if (ox > 0 && oy > 0)
        copyOffsetBlock(input, output, 0, 0, W - ox, H - oy, ox, oy);
    if (ox > 0)
        copyOffsetBlock(input, output, 0, oy, W - ox, 0, ox, H - oy);
    if (oy > 0)
        copyOffsetBlock(input, output, ox, 0, 0, H - oy, W - ox, oy);
}

template <class View>
void offsetHook(const NodeCache* cache, const View& source, const View& destination)
{
    if (!cache)
        return;
    const point_d offset = cache->pointValue(OffsetPixelsNode::OffsetParameter);
    // Nothing to move over an empty region: the base's copy stands.
    if (destination.width() <= 0 || destination.height() <= 0)
        return;
    offsetRaster(source, destination, wrappedOffset(offset.x, destination.width()),
                 wrappedOffset(offset.y, destination.height()));
}

} // namespace

void offsetRaster(const bgra8_view& input, const bgra8_view& output, int ox, int oy)
{
    offsetView(input, output, ox, oy);
}

void offsetRaster(const gray8_view& input, const gray8_view& output, int ox, int oy)
{
    offsetView(input, output, ox, oy);
}

int wrappedOffset(double offset, std::ptrdiff_t size)
{
    if (size <= 0 || !std::isfinite(offset))
        return 0;
    const double t = std::trunc(offset);
    double r = std::remainder(t, double(size));
    if (r < 0.0)
        r += double(size);
    // Rounding at huge offsets must not leave the range.
    const std::ptrdiff_t k = std::ptrdiff_t(r);
    return int(k < 0 || k >= size ? 0 : k);
}

using namespace krel::rows;

const ParameterRow OffsetPixelsNodeRows[] = {
    {OffsetPixelsNode::OffsetParameter, plain("Offset")},
};

OffsetPixelsNode::OffsetPixelsNode() : EightBitViewsNode(OffsetPixelsNodeRows, IdType, 0, UnchangedAlpha, MaskBlend) {}

void OffsetPixelsNode::addOwnParameters()
{
    addParameter(new PointDParameter(OffsetParameter, point_d(20.0, 20.0), 0x82));
}

template <class View>
void OffsetPixelsNode::evaluateView(NodeCache* cache, View& source, View& destination) const
{
    offsetHook(cache, source, destination);
}

} // namespace krel::pixels
