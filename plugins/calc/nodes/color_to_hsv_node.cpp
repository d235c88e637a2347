/*
 * Splits a colour into separate hue, saturation, value and alpha numbers. addOwnParameters sets up
 * one exposed colour input and four bounded number outputs, and evaluateValues reads the colour
 * from the cache, brings it to HSV and writes the four numbers back to the same cache. The
 * parameter ids tie the rows, the parameters and the cache entries together.
 */
#include "plugins/calc/nodes/color_to_hsv_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"

namespace krel {
namespace calc {

const QByteArray ColorToHSVNode::IdType = QByteArrayLiteral("krel.plugin.node.color_to_hsv");

const ParameterRow ColorToHSVNodeRows[] = {
    {ColorToHSVNode::InputColorParameter, common(24), 0, 0},
    {ColorToHSVNode::HueParameter, plain("Hue"), kAngleUnits, ReadOnly},
    {ColorToHSVNode::SaturationParameter, plain("Saturation"), kPercentUnits, ReadOnly},
    {ColorToHSVNode::ValueChannelParameter, plain("Value"), kPercentUnits, ReadOnly},
    {ColorToHSVNode::AlphaParameter, plain("Alpha"), kPercentUnits, ReadOnly},
};

ColorToHSVNode::ColorToHSVNode() : RowsGroupParameterNode(ColorToHSVNodeRows, IdType, 0) {}

void ColorToHSVNode::addOwnParameters()
{
    addExposedParameter(new ColorParameter(InputColorParameter, calc::opaqueRed(), calc::kDirty));
    // Hue is bounded by 360 and the other three outputs by 100; evaluateValues multiplies by the
    // same figures, so the two places must change together.
    addOutputParameter(DoubleParameter::createBounded(HueParameter, QVariant(0.0), 0.0, 360.0, calc::kDirty));
    addOutputParameter(DoubleParameter::createBounded(SaturationParameter, QVariant(100.0), 0.0, 100.0, calc::kDirty));
    addOutputParameter(
        DoubleParameter::createBounded(ValueChannelParameter, QVariant(100.0), 0.0, 100.0, calc::kDirty));
    addOutputParameter(DoubleParameter::createBounded(AlphaParameter, QVariant(100.0), 0.0, 100.0, calc::kDirty));
}

void ColorToHSVNode::evaluateValues(NodeCache* cache) const
{
    Color color = cache->colorValue(InputColorParameter);
    // The hue, saturation and value getters below need the HSV form, so a colour in another format
    // is converted first.
    if (color.format != Color::HSV)
        color = color.convertedTo(Color::HSV);
    // The channels are fractions and the outputs are degrees or percent: a hue of 0.5 becomes 180
    // and a saturation of 0.25 becomes 25.
    cache->setValue(HueParameter, QVariant(color.getHue() * 360.0));
    cache->setValue(SaturationParameter, QVariant(color.getSaturation() * 100.0));
    cache->setValue(ValueChannelParameter, QVariant(color.getValue() * 100.0));
    cache->setValue(AlphaParameter, QVariant(color.alpha() * 100.0));
}

} // namespace calc
} // namespace krel
