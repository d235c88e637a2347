/*
 * Rebuilds the bytes of each pixel from that pixel's own channels or from zero. The four option
 * values become memory channels in memoryChannelOfOption, travel together in a ChannelSources, and
 * are turned by channelReads into byte indexes for the pixel loops. evaluateBGRA8 uses the
 * two-view swapChannels when the sizes agree and the in-place one otherwise. Options count from
 * red but memory counts from blue, so the two numberings must not be mixed.
 */
#include "plugins/pixels/nodes/swap_raster_channel_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"
#include "plugins/pixels/plugin/raster_views.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include <cstring>

namespace krel::pixels {

const QByteArray SwapRasterChannelNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.channel_swap");

// The cases follow the order of the list in addOwnParameters; reordering one without the other
// would pick wrong channels.
int memoryChannelOfOption(int option)
{
    switch (option) {
    case 0: return 2; // Red
    case 1: return 1; // Green
    case 2: return 0; // Blue
    case 3: return 3; // Alpha
    // The -1 is not an error: channelReads turns it into the index of the zero byte, so the
    // channel is filled with 0.
    default: return -1;
    }
}

namespace {

// Where each memory channel reads from: one of the pixel's four bytes, or 4
// for the zero that channels without a source read. True when every channel
// reads itself.
bool channelReads(const ChannelSources& sources, std::size_t at[4])
{
    // Listed in memory order, so that the index c below is also the byte that gets written.
    const int from[4] = {sources.blue, sources.green, sources.red, sources.alpha};
    bool identity = true;
    for (std::size_t c = 0; c < 4; ++c) {
        // With red fed from blue and the rest at their defaults, the indexes are 0, 1, 0, 3 and
        // the result is false. A source of -1 gives 4, which equals no c, so a zeroed channel can
        // never count as identity.
        at[c] = from[c] >= 0 && from[c] <= 3 ? std::size_t(from[c]) : 4;
        identity = identity && at[c] == c;
    }
    return identity;
}

} // namespace

void swapChannels(const bgra8_view& view, const ChannelSources& sources)
{
    std::size_t at[4];
    // Every channel from itself leaves every byte as it is.
    if (channelReads(sources, at))
        return;
    forEachStrip(view, [&at](const bgra8_view& strip) {
        // Local copies, because byte stores through p may alias the array and could force the
        // indexes to be read again for each pixel.
        const std::size_t b = at[0];
        const std::size_t g = at[1];
        const std::size_t r = at[2];
        const std::size_t a = at[3];
        forEachRun(strip, [b, g, r, a](auto first, std::size_t count) {
            auto* p = reinterpret_cast<std::uint8_t*>(&*first);
            for (std::size_t i = 0; i < count; ++i, p += 4) {
                // All four bytes are saved before the first store, since a later channel may need
                // one already overwritten. With red and blue exchanged, 10, 20, 30, 255 becomes
                // 30, 20, 10, 255; without the copy the third byte would read the new 30.
                const std::uint8_t in[5] = {p[0], p[1], p[2], p[3], 0};
                p[0] = in[b];
                p[1] = in[g];
                p[2] = in[r];
                p[3] = in[a];
            }
        });
    });
}

void swapChannels(const bgra8c_view& source, const bgra8_view& destination, const ChannelSources& sources)
{
    if (source.width() != destination.width() || source.height() != destination.height() || source.width() <= 0
        || source.height() <= 0)
        return;
    std::size_t at[4];
    // Unlike the in-place form, an identity mapping cannot return early here: the destination may
    // be blank and still needs the pixels.
    const bool identity = channelReads(sources, at);
    concurrentViewTransform(source, destination, [&at, identity](const bgra8c_view& from, const bgra8_view& to) {
        const std::size_t width = std::size_t(from.width());
        const std::size_t b = at[0];
        const std::size_t g = at[1];
        const std::size_t r = at[2];
        const std::size_t a = at[3];
        for (std::ptrdiff_t y = 0; y < from.height(); ++y) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&*from.row_begin(y));
            auto* o = reinterpret_cast<std::uint8_t*>(&*to.row_begin(y));
            // An unchanged mapping copies whole rows; memcpy requires that the source and
            // destination rows do not overlap.
            if (identity) {
                std::memcpy(o, p, width * 4);
                continue;
            }
            for (std::size_t x = 0; x < width; ++x, p += 4, o += 4) {
                // The fifth entry is the zero that index 4 reads, which spares the loop a test per
                // channel.
                const std::uint8_t in[5] = {p[0], p[1], p[2], p[3], 0};
                o[0] = in[b];
                o[1] = in[g];
                o[2] = in[r];
                o[3] = in[a];
            }
        }
    });
}

using namespace krel::rows;

const ParameterRow SwapRasterChannelNodeRows[] = {
    {SwapRasterChannelNode::RedParameter, plain("Red")},
    {SwapRasterChannelNode::GreenParameter, plain("Green")},
    {SwapRasterChannelNode::BlueParameter, plain("Blue")},
    {SwapRasterChannelNode::AlphaParameter, plain("Alpha")},
};

// Bytes are moved without regard to alpha, which suits straight pixels; in premultiplied ones a
// colour could end up larger than its new alpha.
SwapRasterChannelNode::SwapRasterChannelNode()
    : GroupedRowsNode(SwapRasterChannelNodeRows, IdType, 0, StraightAlpha, MaskBlend)
{
}

// Each channel starts on its own option, so a new node changes nothing. The parameter ids run red,
// blue, green, alpha, unlike the options, so neither can be derived from the other.
void SwapRasterChannelNode::addOwnParameters()
{
    const QStringList channels {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue"),
                                QStringLiteral("Alpha")};
    addParameter(new OptionParameter(RedParameter, channels, 0, 0x82));
    addParameter(new OptionParameter(GreenParameter, channels, 1, 0x82));
    addParameter(new OptionParameter(BlueParameter, channels, 2, 0x82));
    addParameter(new OptionParameter(AlphaParameter, channels, 3, 0x82));
}

Raster* SwapRasterChannelNode::generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const
{
    // Only this format may skip the copy; other formats keep the base's default raster.
    if (input && input->format() == RGBA8)
        return generateOverwrittenRaster(input, cache, context);
    return RasterModifierNode::generateRaster(input, cache, context);
}

void SwapRasterChannelNode::evaluateBGRA8(NodeCache* cache, boost::gil::bgra8_view_t& source, const bounds_i&,
                                          boost::gil::bgra8_view_t& destination, const bounds_i&,
                                          const EvaluationContext&) const
{
    if (!cache)
        return;
    ChannelSources sources;
    sources.red = memoryChannelOfOption(cache->integerValue(RedParameter));
    sources.green = memoryChannelOfOption(cache->integerValue(GreenParameter));
    sources.blue = memoryChannelOfOption(cache->integerValue(BlueParameter));
    sources.alpha = memoryChannelOfOption(cache->integerValue(AlphaParameter));
    // The base hands over views of one size over the same pixels, the
    // destination blank or a copy of the source; any other pair is
    // rebuilt in place, as the copy holds the source's pixels.
    if (source.width() == destination.width() && source.height() == destination.height())
        swapChannels(bgra8c_view(source), destination, sources);
    else
        swapChannels(destination, sources);
}

} // namespace krel::pixels
