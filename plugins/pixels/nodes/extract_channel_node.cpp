#include "plugins/pixels/nodes/extract_channel_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"
#include "plugins/pixels/plugin/raster_views.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include "kernel/raster/pixel_buffer.h"
#include "kernel/raster/raster.h"

#include <cstdint>
#include <cstring>

namespace krel::pixels {

const QByteArray ExtractChannelNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.extract_channel");

namespace {

struct RowRange {
    unsigned first = 0;
    unsigned count = 0;
};

// Every `Channels`-th word of `from` into `width` packed words: a fixed
// stride, which the compiler turns into vector shuffles on every depth.
template <class T, std::size_t Channels>
void copyEveryWord(const unsigned char* from, unsigned char* out, std::size_t width)
{
    for (std::size_t x = 0; x < width; ++x)
        std::memcpy(out + x * sizeof(T), from + x * Channels * sizeof(T), sizeof(T));
}

// Copies channel `channel` of rows [first, first + count) as words of type T.
template <class T>
void copyChannelRows(const Raster& input, Raster& output, int channel, const RowRange& rows)
{
    const unsigned channels = input.channelCount();
    // The word each pixel gives: one of its own at `offset` words in, or
    // the constant `fixed` where the channel is not there.
    bool read = true;
    std::size_t offset = 0;
    T fixed = 0;
    if (channels == 1 && channel >= 0 && channel <= 3)
        offset = 0;
    else if (channel >= 0 && unsigned(channel) < channels)
        offset = unsigned(channel);
    else {
        read = false;
        fixed = channel == 3 && channels == 3 ? T(~T(0)) : T(0);
    }
    const std::size_t width = input.width();
    const std::size_t step = std::size_t(channels) * sizeof(T);
    if (read && width < 16) {
        // A call or a vector loop's set-up costs more than it saves on a
        // handful of words: short rows (a one-pixel column above all) take
        // the plain loop.
        for (unsigned y = rows.first; y < rows.first + rows.count; ++y) {
            const unsigned char* from = input.pixelData() + std::size_t(y) * input.scanWidth() + offset * sizeof(T);
            unsigned char* out = output.pixelData() + std::size_t(y) * output.scanWidth();
            for (std::size_t x = 0; x < width; ++x)
                std::memcpy(out + x * sizeof(T), from + x * step, sizeof(T));
        }
        return;
    }
    for (unsigned y = rows.first; y < rows.first + rows.count; ++y) {
        const unsigned char* in = input.pixelData() + std::size_t(y) * input.scanWidth();
        unsigned char* out = output.pixelData() + std::size_t(y) * output.scanWidth();
        if (!read) {
            // All bits clear or all set: every byte of the row is the same.
            std::memset(out, fixed == 0 ? 0 : 0xff, width * sizeof(T));
            continue;
        }
        const unsigned char* from = in + offset * sizeof(T);
        if (channels == 1) {
            std::memcpy(out, from, width * sizeof(T));
        } else if (channels == 4) {
            copyEveryWord<T, 4>(from, out, width);
        } else if (channels == 3 && sizeof(T) == 2) {
            // Three-channel bytes run faster in the plain loop below.
            copyEveryWord<T, 3>(from, out, width);
        } else {
            for (std::size_t x = 0; x < width; ++x)
                std::memcpy(out + x * sizeof(T), from + x * step, sizeof(T));
        }
    }
}

} // namespace

Raster* extractChannel(const Raster& input, int channel)
{
    if (input.isNull() || !input.pixelData())
        return new Raster();
    const bool wide = input.colorDepth() == 1;
    // The strips below write every word of the output, so its buffer is
    // handed over as allocated instead of being filled first.
    const std::size_t bytes = std::size_t(input.width()) * input.height() * (wide ? 2 : 1);
    auto* output = new Raster(newPixelBuffer(bytes), input.width(), input.height(), wide ? Gray16 : Gray8, false);
    output->position = input.position;
    if (std::int64_t(input.width()) * input.height() < 10000) {
        // subdivideViews never cuts so small a raster: its one strip is
        // every row, copied here without the plan and the strip map, which
        // cost more than the words do.
        const RowRange all {0, input.height()};
        if (wide)
            copyChannelRows<std::uint16_t>(input, *output, channel, all);
        else
            copyChannelRows<std::uint8_t>(input, *output, channel, all);
        return output;
    }
    // The strip rule cuts the output; each strip copies its own rows.
    QList<RowRange> ranges;
    unsigned row = 0;
    if (wide) {
        for (const gray16_view& strip : subdivideViews(rasterView<gray16_view>(*output), 0)) {
            ranges.append({row, unsigned(strip.height())});
            row += unsigned(strip.height());
        }
    } else {
        for (const gray8_view& strip : subdivideViews(rasterView<gray8_view>(*output), 0)) {
            ranges.append({row, unsigned(strip.height())});
            row += unsigned(strip.height());
        }
    }
    blockingStripMap(ranges, [&input, output, channel, wide](const RowRange& rows) {
        if (wide)
            copyChannelRows<std::uint16_t>(input, *output, channel, rows);
        else
            copyChannelRows<std::uint8_t>(input, *output, channel, rows);
    });
    return output;
}

using namespace krel::rows;

const ParameterRow ExtractChannelNodeRows[] = {
    {ExtractChannelNode::ChannelParameter, plain("Channel")},
};

ExtractChannelNode::ExtractChannelNode() : GroupedRowsNode(ExtractChannelNodeRows, IdType, RasterInput) {}

void ExtractChannelNode::init()
{
    SceneNode::init();
    addDataPort(portWithEmptyData(DataRaster, InputPort, translate(47), InputDirection));
    addDataPort(portWithEmptyData(DataRaster, OutputPort, translate(24), OutputDirection));
    addParameter(new OptionParameter(ChannelParameter,
                                     {QStringLiteral("Blue"), QStringLiteral("Green"), QStringLiteral("Red"),
                                      QStringLiteral("Alpha")},
                                     0, 0x82));
}

void ExtractChannelNode::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    const auto* input = static_cast<const Raster*>(cache->data(InputPort, 0));
    Raster* output = input ? extractChannel(*input, cache->integerValue(ChannelParameter)) : new Raster();
    cache->setData(OutputPort, output, true, 0);
}

} // namespace krel::pixels
