/*
 * Shifts a colour at random within given widths, repeatably for a given seed. evaluateValues takes
 * the seed, the colour and four widths from the cache, works in HSL, adds one draw from offset to
 * each channel with a positive width, and stores the result as RGB. offset is static and depends
 * on its arguments alone, so equal inputs give equal colours whatever the order or number of
 * evaluations.
 */
#include "plugins/calc/nodes/color_variant_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"

#include <QRandomGenerator>

#include <algorithm>
#include <limits>

namespace krel {
namespace calc {

const QByteArray ColorVariantNode::IdType = QByteArrayLiteral("krel.plugin.node.color_variant");

const ParameterRow ColorVariantNodeRows[] = {
    {ColorVariantNode::SeedParameter, plain("Seed"), 0, Writable},
    {ColorVariantNode::InputColorParameter, plain("Input Color"), 0, Writable},
    {ColorVariantNode::HueParameter, plain("Hue"), kAngleUnits, Writable},
    {ColorVariantNode::SaturationParameter, plain("Saturation"), kPercentUnits, Writable},
    {ColorVariantNode::LightnessParameter, plain("Lightness"), kPercentUnits, Writable},
    {ColorVariantNode::AlphaParameter, plain("Alpha"), kPercentUnits, Writable},
    {ColorVariantNode::OutputParameter, plain("Output"), 0, ReadOnly},
};

ColorVariantNode::ColorVariantNode() : CacheComputedNode(ColorVariantNodeRows, IdType, 0) {}

void ColorVariantNode::addOwnParameters()
{
    constexpr qint32 lowest = std::numeric_limits<qint32>::min();
    constexpr qint32 highest = std::numeric_limits<qint32>::max();
    // The whole qint32 range is allowed, negative seeds included, because offset reinterprets the
    // seed as unsigned.
    addExposedParameter(IntegerParameter::createBounded(SeedParameter, QVariant(0), lowest, highest, calc::kDirty));
    addExposedParameter(new ColorParameter(InputColorParameter, calc::opaqueRed(), calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(HueParameter, QVariant(20.0), 0.0, 360.0, calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(SaturationParameter, QVariant(20.0), 0.0, 100.0, calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(LightnessParameter, QVariant(20.0), 0.0, 100.0, calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(AlphaParameter, QVariant(0.0), 0.0, 100.0, calc::kDirty));
    // Its driven role gives it an output port only.
    addExposedParameter(new ColorParameter(OutputParameter, calc::opaqueRed(), calc::kDirty));
}

void ColorVariantNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    // The output is listed with the inputs, so the group holds all seven parameters; the base
    // class adds its own layout after it.
    calc::addParameterGroup(this, cache, layout,
                            {SeedParameter, InputColorParameter, HueParameter, SaturationParameter, LightnessParameter,
                             AlphaParameter, OutputParameter});
    ParameterNode::layoutParameters(cache, layout);
}

double ColorVariantNode::offset(qint32 seed, int channel, double width)
{
    // The seed words wrap as unsigned 32-bit numbers; a generator of the
    // call's own, so evaluations on other threads share nothing.
    const quint32 word = quint32(seed) + quint32(channel);
    // Seeding with the single word makes the draw repeatable. A seed of -1 with channel 1 wraps to
    // the word 0.
    QRandomGenerator generator(&word, 1);
    const double u = generator.generateDouble();
    // Maps u from [0, 1) to [-width, width): with u = 0.75 and width = 0.2 the offset is 0.3 - 0.2
    // = 0.1.
    return u * 2.0 * width - width;
}

void ColorVariantNode::evaluateValues(NodeCache* cache) const
{
    const qint32 seed = cache->integerValue(SeedParameter);
    // Widths become fractions of the full channel range, so 90 degrees is 0.25 and 20 percent is
    // 0.2. Their order must match the channel numbers of offset and the order of values below.
    const double widths[4] = {cache->doubleValue(HueParameter) / 360.0, cache->doubleValue(SaturationParameter) / 100.0,
                              cache->doubleValue(LightnessParameter) / 100.0,
                              cache->doubleValue(AlphaParameter) / 100.0};
    Color color = cache->colorValue(InputColorParameter);
    if (color.format != Color::HSL)
        color = color.convertedTo(Color::HSL);
    double values[4] = {color.channels[0], color.channels[1], color.channels[2], color.alpha()};
    // A width of zero skips the draw, which leaves that channel exactly as it came in.
    for (int k = 0; k < 4; ++k)
        if (widths[k] > 0.0)
            values[k] += offset(seed, k, widths[k]);
    // Hue is a circle, so it wraps instead of stopping at an end: 0.95 + 0.1 gives 1.05 and then
    // 0.05. One turn is enough, because a width of at most 360 degrees moves the hue by no more
    // than 1.0.
    if (values[0] > 1.0)
        values[0] -= 1.0;
    else if (values[0] < 0.0)
        values[0] += 1.0;
    // Alpha does not wrap; 0.95 + 0.1 stops at 1.0.
    values[3] = std::clamp(values[3], 0.0, 1.0);
    color.setHue(values[0]);
    color.setSaturation(values[1]);
    color.setLightness(values[2]);
    color.setAlpha(values[3]);
    cache->setValue(OutputParameter, QVariant::fromValue(color.convertedTo(Color::RGB)));
}

} // namespace calc
} // namespace krel
