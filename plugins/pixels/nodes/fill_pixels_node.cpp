/*
 * Paints one colour over a raster, or makes a raster of that colour when there is no input to
 * paint on. generateRaster decides the size and content the passes start from, and evaluateView
 * then writes the colour into the eight-bit views. Both ask generatesFromNothing, so they agree on
 * whether the colour is already in place.
 */
#include "plugins/pixels/nodes/fill_pixels_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/document/scene.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/strips.h"

#include <algorithm>
#include <cmath>

namespace krel::pixels {

const QByteArray FillPixelsNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.fill_pixels");

namespace {

// Integer bounds by truncation; the empty bounds stay empty.
bounds_i fillRegion(const bounds_d& b)
{
    if (!b.isValid())
        return bounds_i();
    return bounds_i(detail::truncToInt(b.x1), detail::truncToInt(b.y1), detail::truncToInt(b.x2),
                    detail::truncToInt(b.y2));
}

std::uint8_t fillByte(double c)
{
    // Rounds to the nearest level and clamps: 0.5 gives 127.5 and so 128, while 1.2 gives 306 and
    // ends at 255.
    return std::uint8_t(std::clamp(std::round(c * 255.0), 0.0, 255.0));
}

} // namespace

using namespace krel::rows;

const ParameterRow FillPixelsNodeRows[] = {
    {FillPixelsNode::ColorParameter, plain("Color")},
    {FillPixelsNode::ExpandParameter, plain("Expand If Needed")},
};

FillPixelsNode::FillPixelsNode() : EightBitViewsNode(FillPixelsNodeRows, IdType, 0, StraightAlpha, MaskBlend) {}

NodeInformation FillPixelsNode::info()
{
    return rasterNodeInfo(IdType, [] { return new FillPixelsNode(); }, NodeInformation::NodeCategoryIds::Generator, 0);
}

void FillPixelsNode::addOwnParameters()
{
    // Without this the input port would stay mandatory, yet the node also has to work with nothing
    // connected.
    if (Port* input = dataPort(InputPort))
        input->setIsOptional(true);
    // The fill colour of the current settings is the starting value; a default Material stands in
    // when there are no settings.
    const Color fill = core::settings() ? core::settings()->material().fillColor() : Material().fillColor();
    addParameter(new krel::ColorParameter(ColorParameter, fill, 0x82));
    addParameter(new BoolParameter(ExpandParameter, true, 0x82));
}

bool FillPixelsNode::generatesFromNothing(NodeCache* cache) const
{
    if (cache && cache->isDataInputConnected(InputPort)) {
        const auto* input = static_cast<const Raster*>(cache->data(InputPort, 0));
        return !input || input->isNull();
    }
    return true;
}

Raster* FillPixelsNode::generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const
{
    if (!cache)
        return new Raster();
    const auto* mask = static_cast<const Raster*>(cache->data(MaskInputPort, 0));
    const bounds_d maskBounds = mask && !mask->isNull() ? mask->bounds() : bounds_d();
    if (generatesFromNothing(cache)) {
        bounds_d b = maskBounds;
        PixelFormat format = RGBA8;
        if (const Scene* owner = scene()) {
            // The mask's bounds take precedence, and the scene's are used only when no mask gives
            // valid ones. The pixel format comes from the scene in both cases.
            if (!b.isValid())
                b = owner->bounds();
            format = owner->pixelFormat(1);
        }
        const bounds_i r = fillRegion(b);
        // A node outside any scene has no size to fill without a mask.
        if (!r.isValid())
            return new Raster();
        // The subtraction is done in 64 bits because the span of two ints may not fit in one: from
        // -2000000000 to 2000000000 is 4000000000, which is then cut to MaxDimension.
        const std::int64_t w = std::min<std::int64_t>(std::int64_t(r.x2) - r.x1, Raster::MaxDimension);
        const std::int64_t h = std::min<std::int64_t>(std::int64_t(r.y2) - r.y1, Raster::MaxDimension);
        auto* made = new Raster(unsigned(w), unsigned(h), format, cache->colorValue(ColorParameter));
        made->position = point_d(r.x1, r.y1);
        return made;
    }
    const bounds_d own = input->bounds();
    const bool inside = maskBounds.isValid() && maskBounds.x1 >= own.x1 && maskBounds.x2 <= own.x2
        && maskBounds.y1 >= own.y1 && maskBounds.y2 <= own.y2;
    // With no usable mask the fill covers the whole raster, so the old pixels need not be carried
    // over.
    if (!maskBounds.isValid())
        return generateOverwrittenRaster(input, cache, context);
    // A mask within the input needs no extra room, and with expanding switched off one that
    // reaches beyond it does not enlarge the raster either.
    if (inside || !cache->boolValue(ExpandParameter))
        return RasterModifierNode::generateRaster(input, cache, context);
    bounds_d grown = own;
    // The union of both bounds: an input spanning x 0 to 100 and a mask spanning 50 to 150 give 0
    // to 150.
    grown.include(maskBounds);
    return input->resizedBounds(fillRegion(grown));
}

void FillPixelsNode::evaluateView(NodeCache* cache, bgra8_view&, bgra8_view& destination) const
{
    // A generated raster was built with the colour in generateRaster, so there is nothing left to
    // write.
    if (!cache || generatesFromNothing(cache))
        return;
    const Color c = cache->colorValue(ColorParameter);
    // Ordered blue, green, red, alpha to match the memory order of the view. Converting once here
    // keeps the rounding out of the pixel loop.
    const std::uint8_t value[4] = {fillByte(c.blue()), fillByte(c.green()), fillByte(c.red()), fillByte(c.alpha())};
    forEachPixel(destination, [&value](auto& p) {
        p[0] = value[0];
        p[1] = value[1];
        p[2] = value[2];
        p[3] = value[3];
    });
}

void FillPixelsNode::evaluateView(NodeCache* cache, gray8_view&, gray8_view& destination) const
{
    if (!cache || generatesFromNothing(cache))
        return;
    const std::uint8_t value = fillByte(cache->colorValue(ColorParameter).gray());
    forEachPixel(destination, [value](auto& p) { p[0] = value; });
}

} // namespace krel::pixels
