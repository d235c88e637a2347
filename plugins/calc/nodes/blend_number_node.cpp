/*
 * Implements a node that interpolates linearly between two numbers. The parameters created in
 * addOwnParameters() hold the two values and a percentage; evaluateValues() reads them from the
 * cache and writes the weighted sum to the output.
 */
#include "plugins/calc/nodes/blend_number_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"

namespace krel {
namespace calc {

const QByteArray BlendNumberNode::IdType = QByteArrayLiteral("krel.plugin.node.blend_number");

const ParameterRow BlendNumberNodeRows[] = {
    {BlendNumberNode::ValueAParameter, plain("Value A"), 0, Writable},
    {BlendNumberNode::ValueBParameter, plain("Value B"), 0, Writable},
    {BlendNumberNode::BlendParameter, plain("Blend"), kPercentUnits, Writable},
    {BlendNumberNode::OutputParameter, plain("Output"), 0, ReadOnly},
};

BlendNumberNode::BlendNumberNode() : RowsGroupParameterNode(BlendNumberNodeRows, IdType, 0) {}

void BlendNumberNode::addOwnParameters()
{
    addExposedParameter(new DoubleParameter(ValueAParameter, QVariant(0.0), calc::kDirty));
    addExposedParameter(new DoubleParameter(ValueBParameter, QVariant(0.0), calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(BlendParameter, QVariant(50.0), 0.0, 100.0, calc::kDirty));
    // Its driven role gives it an output port only.
    addExposedParameter(new DoubleParameter(OutputParameter, QVariant(0.0), calc::kDirty));
}

void BlendNumberNode::evaluateValues(NodeCache* cache) const
{
    // The percentage is not limited again here: a cached 150 gives 1.5 and so extrapolates past B.
    const double t = cache->doubleValue(BlendParameter) / 100.0;
    // The weights add up to 1: with A 10, B 20 and a blend of 25, this is 20 * 0.25 + 0.75 * 10 =
    // 12.5. For finite values, 0 gives exactly A and 100 exactly B.
    cache->setValue(OutputParameter, QVariant(cache->doubleValue(ValueBParameter) * t +
                                              (1.0 - t) * cache->doubleValue(ValueAParameter)));
}

} // namespace calc
} // namespace krel
