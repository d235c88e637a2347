/*
 * Inverts eight-bit pixels in place. The colour pass reads four switches from the cache and flips
 * the chosen channels with one XOR per pixel; the grey pass has no switches and flips each value.
 * Both evaluateView overloads ignore the source view and work on what the destination already
 * holds, so the pixels must be there before they run.
 */
#include "plugins/pixels/nodes/invert_channel_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"
#include "plugins/pixels/plugin/raster_views.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include <cstdint>
#include <cstring>

namespace krel::pixels {

const QByteArray InvertChannelNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.invert");

// For a byte, v XOR 255 equals 255 − v and v XOR 0 leaves v alone, so one mask serves any mix of
// switches. With the default switches the mask bytes are 255, 255, 255, 0: a blue of 200 becomes
// 55 and alpha stays.
void invertChannels(const bgra8_view& view, const InvertSwitches& switches)
{
    // An XOR mask over the four bytes in memory order B, G, R, A, laid out
    // as one pixel's word so that whole pixels flip at once.
    const std::uint8_t bytes[4] = {std::uint8_t(switches.blue ? 255 : 0), std::uint8_t(switches.green ? 255 : 0),
                                   std::uint8_t(switches.red ? 255 : 0), std::uint8_t(switches.alpha ? 255 : 0)};
    std::uint32_t mask;
    // Copying bytes into the word, here and for the pixels below, keeps memory order on both
    // sides, so the mask fits whatever the machine's byte order.
    std::memcpy(&mask, bytes, 4);
    forEachStrip(view, [mask](const bgra8_view& strip) {
        forEachRun(strip, [mask](auto first, std::size_t count) {
            // A run is addressed as plain bytes from its first pixel; count is in pixels, hence
            // the step of 4.
            auto* p = reinterpret_cast<std::uint8_t*>(&*first);
            for (std::size_t i = 0; i < count; ++i) {
                std::uint32_t word;
                // Going through memcpy asks for no four-byte alignment and breaks no aliasing
                // rule.
                std::memcpy(&word, p + i * 4, 4);
                word ^= mask;
                std::memcpy(p + i * 4, &word, 4);
            }
        });
    });
}

void invertChannels(const gray8_view& view)
{
    forEachStrip(view, [](const gray8_view& strip) {
        forEachRun(strip, [](auto first, std::size_t count) {
            auto* p = reinterpret_cast<std::uint8_t*>(&*first);
            for (std::size_t i = 0; i < count; ++i)
                p[i] = std::uint8_t(255 - p[i]);
        });
    });
}

using namespace krel::rows;

// Labels keyed by parameter id; addOwnParameters creates the parameters under the same ids, so a
// new switch needs an entry in both.
const ParameterRow InvertChannelNodeRows[] = {
    {InvertChannelNode::RedParameter, plain("Invert Red")},
    {InvertChannelNode::GreenParameter, plain("Invert Green")},
    {InvertChannelNode::BlueParameter, plain("Invert Blue")},
    {InvertChannelNode::AlphaParameter, plain("Invert Alpha")},
};

InvertChannelNode::InvertChannelNode()
    : EightBitViewsNode(InvertChannelNodeRows, IdType, 0, StraightAlpha, MaskBlend)
{
}

void InvertChannelNode::addOwnParameters()
{
    // The defaults repeat those of InvertSwitches: the three colours on and alpha off, so a fresh
    // node gives a negative with its transparency kept.
    addParameter(new BoolParameter(RedParameter, true, 0x82));
    addParameter(new BoolParameter(GreenParameter, true, 0x82));
    addParameter(new BoolParameter(BlueParameter, true, 0x82));
    addParameter(new BoolParameter(AlphaParameter, false, 0x82));
}

// Without a cache there are no switches to read, and the destination stays as it came in.
// Otherwise all four are set from the cache, so the defaults of InvertSwitches play no part here.
void InvertChannelNode::evaluateView(NodeCache* cache, bgra8_view&, bgra8_view& destination) const
{
    if (!cache)
        return;
    InvertSwitches switches;
    switches.red = cache->boolValue(RedParameter);
    switches.green = cache->boolValue(GreenParameter);
    switches.blue = cache->boolValue(BlueParameter);
    switches.alpha = cache->boolValue(AlphaParameter);
    invertChannels(destination, switches);
}

void InvertChannelNode::evaluateView(NodeCache*, gray8_view&, gray8_view& destination) const
{
    invertChannels(destination);
}

void InvertChannelNode::evaluateRaster(NodeCache* cache, Raster* source, const bounds_i& sourceRegion,
                                       Raster* destination, const bounds_i& destinationRegion,
                                       const EvaluationContext& context) const
{
    // The qualified name calls RasterModifierNode's version directly, past any override in the
    // template bases between.
    RasterModifierNode::evaluateRaster(cache, source, sourceRegion, destination, destinationRegion, context);
}

} // namespace krel::pixels
