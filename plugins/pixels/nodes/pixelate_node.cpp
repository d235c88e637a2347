/*
 * Turns a view into a mosaic in place, in two passes. The first samples one pixel per block into a
 * buffer, the second spreads the buffer over the whole view, and pixelateIndices supplies the
 * coordinates for both. The node takes the block size from its parameters, one value for square
 * blocks or two for free ones, and applies it to the destination view, ignoring the source.
 */
#include "plugins/pixels/nodes/pixelate_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace krel::pixels {

const QByteArray PixelateNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.pixelate");

namespace {

// Nearest-neighbour index of destination index `i` when `from` samples are
// stretched over `to`: i · max(from − 1, 1) / max(to − 1, 1), halves away
// from zero. An index past the last sample reads the last one, so that a
// single block column or row covers the whole width or height.
std::vector<std::ptrdiff_t> pixelateIndices(std::ptrdiff_t from, std::ptrdiff_t to)
{
    std::vector<std::ptrdiff_t> indices(std::size_t(std::max<std::ptrdiff_t>(to, 0)));
    // Maps first to first and last to last. For 10 pixels and 2 blocks, sampling down has scale 9
    // and reads pixels 0 and 9; going back up has scale 1/9, so pixels 0 to 4 take block 0 (4/9
    // rounds to 0) and 5 to 9 take block 1.
    const double scale = double(std::max<std::ptrdiff_t>(from - 1, 1)) / double(std::max<std::ptrdiff_t>(to - 1, 1));
    for (std::ptrdiff_t i = 0; i < to; ++i)
        indices[std::size_t(i)] = std::min<std::ptrdiff_t>(std::ptrdiff_t(std::round(double(i) * scale)), from - 1);
    return indices;
}

template <class View, class Pixel>
void pixelateWith(const View& view, int bw, int bh)
{
    const std::ptrdiff_t W = view.width();
    const std::ptrdiff_t H = view.height();
    // Also keeps the divisions below from dividing by zero.
    if (bw < 1 || bh < 1 || W <= 0 || H <= 0)
        return;
    // The division drops the remainder, and the blocks stretch to fill the view: 10 pixels with a
    // block width of 4 give 2 blocks of 5 pixels each.
    const std::ptrdiff_t w = W / bw;
    const std::ptrdiff_t h = H / bh;
    // From here on there is at least one block each way, so the index tables never hold −1.
    if (w == 0 || h == 0)
        return;
    // All samples are taken before the first write. The view is both input and output, and
    // sampling while writing would read pixels already replaced.
    std::vector<Pixel> blocks(std::size_t(w * h));
    const auto downX = pixelateIndices(W, w);
    const auto downY = pixelateIndices(H, h);
    for (std::ptrdiff_t y = 0; y < h; ++y) {
        auto row = view.row_begin(downY[std::size_t(y)]);
        for (std::ptrdiff_t x = 0; x < w; ++x)
            blocks[std::size_t(y * w + x)] = row[downX[std::size_t(x)]];
    }
    const auto upX = pixelateIndices(w, W);
    const auto upY = pixelateIndices(h, H);
    for (std::ptrdiff_t y = 0; y < H; ++y) {
        auto row = view.row_begin(y);
        if (y > 0 && upY[std::size_t(y)] == upY[std::size_t(y - 1)]) {
            // The same row of blocks as the row above: the same pixels.
            std::memcpy(static_cast<void*>(&row[0]), static_cast<const void*>(&view.row_begin(y - 1)[0]),
                        std::size_t(W) * sizeof(Pixel));
            continue;
        }
        // Blocks are stored row after row, w to a row, so this is the first block of the row that
        // covers y.
        const Pixel* block = blocks.data() + upY[std::size_t(y)] * w;
        for (std::ptrdiff_t x = 0; x < W; ++x)
            row[x] = block[upX[std::size_t(x)]];
    }
}

} // namespace

void pixelateView(const bgra8_view& view, int bw, int bh)
{
    pixelateWith<bgra8_view, boost::gil::bgra8_pixel_t>(view, bw, bh);
}

void pixelateView(const gray8_view& view, int bw, int bh)
{
    pixelateWith<gray8_view, boost::gil::gray8_pixel_t>(view, bw, bh);
}

using namespace krel::rows;

const ParameterRow PixelateNodeRows[] = {
    {PixelateNode::SizeParameter, plain("Pixel Size")},
    {PixelateNode::SquareParameter, plain("Pixel Square")},
    {PixelateNode::WidthParameter, plain("Pixel Width")},
    {PixelateNode::HeightParameter, plain("Pixel Height")},
};

PixelateNode::PixelateNode() : EightBitViewsNode(PixelateNodeRows, IdType, 0, StraightAlpha, MaskBlend) {}

void PixelateNode::addOwnParameters()
{
    // The lower bound of 1 keeps a block size that pixelateWith accepts; below it the view would
    // be left unchanged.
    addParameter(IntegerParameter::createBoundedMin(SizeParameter, 10, 1, 0x82));
    addParameter(new BoolParameter(SquareParameter, true, 0x40082));
    addParameter(IntegerParameter::createBoundedMin(WidthParameter, 10, 1, 0x82));
    addParameter(IntegerParameter::createBoundedMin(HeightParameter, 10, 1, 0x82));
}

// Shows the rows that count in the current mode: the single size for square blocks, else width and
// height. Without a cache it falls back to the square layout, which matches the default of
// SquareParameter.
void PixelateNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    RasterModifierNode::layoutParameters(cache, layout);
    if (!cache || cache->boolValue(SquareParameter))
        addIdsGroup(cache, layout, IdType, {SquareParameter, SizeParameter});
    else
        addIdsGroup(cache, layout, IdType, {SquareParameter, WidthParameter, HeightParameter});
}

namespace {
// Reads the same switch as layoutParameters, so the rows shown are the ones used. The cache must
// not be null; evaluateView checks it first.
void pixelateBlock(const NodeCache* cache, int* bw, int* bh)
{
    if (cache->boolValue(PixelateNode::SquareParameter)) {
        *bw = *bh = cache->integerValue(PixelateNode::SizeParameter);
        return;
    }
    *bw = cache->integerValue(PixelateNode::WidthParameter);
    *bh = cache->integerValue(PixelateNode::HeightParameter);
}
} // namespace

template <class View>
void PixelateNode::evaluateView(NodeCache* cache, View&, View& destination) const
{
    if (!cache)
        return;
    int bw = 1;
    int bh = 1;
    pixelateBlock(cache, &bw, &bh);
    // The type of the view picks the colour or the grey overload.
    pixelateView(destination, bw, bh);
}

} // namespace krel::pixels
