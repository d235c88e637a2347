/*
 * Implements a node that builds a colour from hue, saturation, value and alpha. addOwnParameters()
 * creates the four bounded inputs and the colour output; evaluateValues() scales the cached inputs
 * to fractions, checks them, and lets QColor do the conversion before the result goes back into
 * the cache.
 */
#include "plugins/calc/nodes/color_from_hsv_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"

#include <QColor>

namespace krel {
namespace calc {

const QByteArray ColorFromHSVNode::IdType = QByteArrayLiteral("krel.plugin.node.color_from_hsv");

const ParameterRow ColorFromHSVNodeRows[] = {
    {ColorFromHSVNode::HueParameter, plain("Hue"), kAngleUnits, 0},
    {ColorFromHSVNode::SaturationParameter, plain("Saturation"), kPercentUnits, 0},
    {ColorFromHSVNode::ValueChannelParameter, plain("Value"), kPercentUnits, 0},
    {ColorFromHSVNode::AlphaParameter, plain("Alpha"), kPercentUnits, 0},
    {ColorFromHSVNode::OutputColorParameter, common(24), 0, ReadOnly},
};

ColorFromHSVNode::ColorFromHSVNode() : RowsGroupParameterNode(ColorFromHSVNodeRows, IdType, 0) {}

void ColorFromHSVNode::addOwnParameters()
{
    addExposedParameter(DoubleParameter::createBounded(HueParameter, QVariant(0.0), 0.0, 360.0, calc::kDirty));
    // With these defaults, hue 0 and 100 for the other three, the conversion yields opaque red,
    // which matches the starting value of the output.
    addExposedParameter(DoubleParameter::createBounded(SaturationParameter, QVariant(100.0), 0.0, 100.0, calc::kDirty));
    addExposedParameter(
        DoubleParameter::createBounded(ValueChannelParameter, QVariant(100.0), 0.0, 100.0, calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(AlphaParameter, QVariant(100.0), 0.0, 100.0, calc::kDirty));
    addOutputParameter(new ColorParameter(OutputColorParameter, calc::opaqueRed(), calc::kDirty));
}

void ColorFromHSVNode::evaluateValues(NodeCache* cache) const
{
    // Hue is in degrees and the other channels are percentages, so 120 degrees becomes one third
    // and 50 percent becomes 0.5. A hue of 360 gives 1.0 and still passes the check, but 370 is
    // not wrapped round to 10 and fails it.
    const double h = cache->doubleValue(HueParameter) / 360.0;
    const double s = cache->doubleValue(SaturationParameter) / 100.0;
    const double v = cache->doubleValue(ValueChannelParameter) / 100.0;
    const double a = cache->doubleValue(AlphaParameter) / 100.0;
    // Qt warns about and rejects fractions outside 0..1; such a colour
    // leaves the all-zero colour. Checked here so that no warning is logged
    // from an evaluation thread for a value a port delivered unclamped.
    Color color;
    // Not-a-number fails both comparisons and is therefore rejected as well.
    const auto inRange = [](double f) { return f >= 0.0 && f <= 1.0; };
    if (inRange(h) && inRange(s) && inRange(v) && inRange(a))
        color.fromQColor(QColor::fromHsvF(h, s, v, a));
    // Written in either case, so a rejected input replaces the previous colour instead of leaving
    // it in place.
    cache->setValue(OutputColorParameter, QVariant::fromValue(color));
}

} // namespace calc
} // namespace krel
