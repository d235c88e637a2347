/*
 * Implements a node that mixes two colours by a percentage. The row table describes the
 * parameters, addOwnParameters() creates them with their defaults, and evaluateValues() reads both
 * colours and the percentage from the cache and stores the mixed colour there.
 */
#include "plugins/calc/nodes/blend_color_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"

namespace krel {
namespace calc {

const QByteArray BlendColorNode::IdType = QByteArrayLiteral("krel.plugin.node.blend_color");

const ParameterRow BlendColorNodeRows[] = {
    {BlendColorNode::ColorAParameter, plain("Color A"), 0, Writable},
    {BlendColorNode::ColorBParameter, plain("Color B"), 0, Writable},
    {BlendColorNode::BlendParameter, plain("Blend"), kPercentUnits, Writable},
    {BlendColorNode::OutputParameter, plain("Output"), 0, ReadOnly},
};

BlendColorNode::BlendColorNode() : RowsGroupParameterNode(BlendColorNodeRows, IdType, 0) {}

void BlendColorNode::addOwnParameters()
{
    addExposedParameter(new ColorParameter(ColorAParameter, calc::opaqueRed(), calc::kDirty));
    addExposedParameter(new ColorParameter(ColorBParameter, calc::opaqueRed(), calc::kDirty));
    // The bounds of 0 and 100 correspond to the fractions 0 and 1 that evaluateValues() derives;
    // changing the scale here means changing the divisor there.
    addExposedParameter(DoubleParameter::createBounded(BlendParameter, QVariant(50.0), 0.0, 100.0, calc::kDirty));
    // Its driven role gives it an output port only.
    addExposedParameter(new ColorParameter(OutputParameter, calc::opaqueRed(), calc::kDirty));
}

void BlendColorNode::evaluateValues(NodeCache* cache) const
{
    const Color a = cache->colorValue(ColorAParameter);
    const Color b = cache->colorValue(ColorBParameter);
    // The default of 50 reaches blend() as 0.5. The colour is wrapped with fromValue because
    // QVariant has no constructor of its own for this type.
    cache->setValue(OutputParameter, QVariant::fromValue(a.blend(b, cache->doubleValue(BlendParameter) / 100.0)));
}

} // namespace calc
} // namespace krel
