/*
 * Rounds a value to a multiple of a target on a grid shifted by an offset. addOwnParameters
 * creates the parameters under the header's ids; evaluateValues reads the inputs back from the
 * cache by the same ids and writes the single output. The node itself keeps no state between
 * evaluations.
 */
#include "plugins/calc/nodes/round_number_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"

#include <cmath>

namespace krel {
namespace calc {

const QByteArray RoundNumberNode::IdType = QByteArrayLiteral("krel.plugin.node.round_number");

const ParameterRow RoundNumberNodeRows[] = {
    {RoundNumberNode::InputParameter, plain("Value"), 0, Writable},
    {RoundNumberNode::TargetParameter, plain("Round to Target"), 0, Writable},
    {RoundNumberNode::OffsetParameter, plain("Offset"), 0, Writable},
    {RoundNumberNode::ModeParameter, plain("Mode"), 0, Writable},
    {RoundNumberNode::OutputParameter, plain("Output"), 0, ReadOnly},
};

RoundNumberNode::RoundNumberNode() : RowsGroupParameterNode(RoundNumberNodeRows, IdType, 0) {}

void RoundNumberNode::addOwnParameters()
{
    addExposedParameter(new DoubleParameter(InputParameter, QVariant(0.0), calc::kDirty));
    addParameter(new DoubleParameter(TargetParameter, QVariant(1.0), calc::kDirty));
    addParameter(new DoubleParameter(OffsetParameter, QVariant(0.0), calc::kDirty));
    // The position in this list is the number evaluateValues switches on, so the list and the
    // cases must change together.
    addParameter(new OptionParameter(
        ModeParameter, {QStringLiteral("Round"), QStringLiteral("Round Up"), QStringLiteral("Round Down")}, 0,
        calc::kDirty));
    addOutputParameter(new DoubleParameter(OutputParameter, QVariant(0.0), calc::kDirty));
}

void RoundNumberNode::evaluateValues(NodeCache* cache) const
{
    const double v = cache->doubleValue(InputParameter);
    const double offset = cache->doubleValue(OffsetParameter);
    const double target = cache->doubleValue(TargetParameter);
    // Zero has no multiples to round to and would be the divisor below; the output becomes a plain
    // 0, without the offset.
    if (target == 0.0) {
        cache->setValue(OutputParameter, QVariant(0.0));
        return;
    }
    // Value 7, offset 1 and target 5 give q = 1.6: Round and Round Up take k = 2 and yield 2 * 5 -
    // 1 = 9, Round Down takes k = 1 and yields 4.
    const double q = (v + offset) / target;
    double k = 0.0;
    switch (cache->integerValue(ModeParameter)) {
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    case 0: k = std::round(q); break;
    case 1: k = std::ceil(q); break;
    case 2: k = std::floor(q); break;
    default: return; // an unknown mode keeps the previous result
    }
    cache->setValue(OutputParameter, QVariant(k * target - offset));
}

} // namespace calc
} // namespace krel
