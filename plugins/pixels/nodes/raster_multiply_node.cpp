/*
 * Converts a raster between straight and premultiplied alpha, in the direction the mode parameter
 * gives. For a straight, unmasked RGBA8 input that is to be multiplied, generateRaster does the
 * whole job in one pass and returns a finished raster. Other inputs go to the base class for their
 * output raster, and evaluateRaster converts the destination in place.
 */
#include "plugins/pixels/nodes/raster_multiply_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include "kernel/raster/premultiply.h"
#include "kernel/raster/raster.h"

namespace krel::pixels {

const QByteArray RasterMultiplyNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.multiply");

using namespace krel::rows;

const ParameterRow RasterMultiplyNodeRows[] = {
    {RasterMultiplyNode::ModeParameter, common(14)},
};

RasterMultiplyNode::RasterMultiplyNode()
    : GroupedRowsNode(RasterMultiplyNodeRows, IdType, 0, StraightAlpha, MaskBlend)
{
}

void RasterMultiplyNode::addOwnParameters()
{
    addParameter(
        new OptionParameter(ModeParameter, {QStringLiteral("Multiply"), QStringLiteral("Demultiply")}, 0, 0x82));
}

namespace {

// Premultiplies `source` into `destination`, views of one size, in one
// pass with the arithmetic of premultiplying a copy in place.
void premultiplyInto(const bgra8c_view& source, const bgra8_view& destination)
{
    // Rows are looked up one at a time through row_begin, so the two views may have different row
    // strides.
    concurrentViewTransform(source, destination, [](const bgra8c_view& from, const bgra8_view& to) {
        const std::size_t w = std::size_t(to.width());
        for (std::ptrdiff_t y = 0; y < to.height(); ++y)
            premultiplyPixels(reinterpret_cast<const std::uint8_t*>(&*from.row_begin(y)),
                              reinterpret_cast<std::uint8_t*>(&*to.row_begin(y)), w);
    });
}

} // namespace

Raster* RasterMultiplyNode::generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const
{
    const auto* mask = cache ? static_cast<const Raster*>(cache->data(MaskInputPort, 0)) : nullptr;
    // With no cache, or with a value other than Demultiply, the mode is multiply. evaluateRaster
    // decides the same way, and the two must stay in step.
    const bool multiply = !cache || cache->integerValue(ModeParameter) != Demultiply;
    // An input already premultiplied must not pass here: a channel of 200 at alpha 128 becomes
    // about 100, and a second pass would make it about 50.
    if (!multiply || !input || input->format() != RGBA8 || input->isPremultiplied() || !input->pixelData()
        || (mask && !mask->isNull()))
        return RasterModifierNode::generateRaster(input, cache, context);
    // A raster of the input's size and settings: blank, or a copy where the
    // base would not hand out a blank one; either way every pixel is
    // written below.
    Raster* output = generateOverwrittenRaster(input, cache, context);
    // The pass below needs equal sizes and four-byte pixels on both sides. An output that does not
    // fit is still owned here, so it is freed before the base makes its own.
    if (!output || output->format() != RGBA8 || output->width() != input->width()
        || output->height() != input->height() || !output->pixelData()) {
        delete output;
        return RasterModifierNode::generateRaster(input, cache, context);
    }
    premultiplyInto(rasterView<bgra8c_view>(static_cast<const Raster&>(*input)), rasterView<bgra8_view>(*output));
    // premultiplyInto writes bare bytes and cannot reach the raster's flag; left unset, the result
    // would pass for straight.
    output->setIsPremultiplied(true);
    return output;
}

void RasterMultiplyNode::evaluateRaster(NodeCache* cache, Raster*, const bounds_i&, Raster* destination,
                                        const bounds_i&, const EvaluationContext&) const
{
    if (!destination)
        return;
    if (cache && cache->integerValue(ModeParameter) == Demultiply)
        destination->demultiply();
    else
        destination->premultiply();
}

} // namespace krel::pixels
