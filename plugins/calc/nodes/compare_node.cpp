/*
 * Compares two numbers by a chosen relation and puts out a truth value. addOwnParameters offers
 * six relations as options, and evaluateValues switches on the option's index to pick the matching
 * operator. The link between the two is position alone, so the labels and the case numbers must
 * keep the same order. Nothing is stored in the node itself; inputs and result pass through the
 * cache.
 */
#include "plugins/calc/nodes/compare_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"

namespace krel {
namespace calc {

const QByteArray CompareNode::IdType = QByteArrayLiteral("krel.plugin.node.compare");

const ParameterRow CompareNodeRows[] = {
    {CompareNode::ModeParameter, common(14), 0, Writable},
    {CompareNode::InputAParameter, key("krel.plugin.node.arithmetic.input_a"), 0, Writable},
    {CompareNode::InputBParameter, key("krel.plugin.node.arithmetic.input_b"), 0, Writable},
    {CompareNode::OutputParameter, common(46), 0, ReadOnly},
};

CompareNode::CompareNode() : RowsGroupParameterNode(CompareNodeRows, IdType, 0) {}

void CompareNode::addOwnParameters()
{
    // Exposed, so that a connected node can choose the relation.
    addExposedParameter(new OptionParameter(ModeParameter,
                                            {QStringLiteral("A < B"), QStringLiteral("A <= B"),
                                             QStringLiteral("A == B"), QStringLiteral("A != B"),
                                             QStringLiteral("A >= B"), QStringLiteral("A > B")},
                                            0, calc::kDirty));
    // Both inputs are unbounded doubles starting at 0.0, so with the default relation, index 0,
    // the result is 0 < 0, which is false like the output's own default.
    addExposedParameter(new DoubleParameter(InputAParameter, QVariant(0.0), calc::kDirty));
    addExposedParameter(new DoubleParameter(InputBParameter, QVariant(0.0), calc::kDirty));
    addOutputParameter(new BoolParameter(OutputParameter, false, calc::kDirty));
}

void CompareNode::evaluateValues(NodeCache* cache) const
{
    const double a = cache->doubleValue(InputAParameter);
    const double b = cache->doubleValue(InputBParameter);
    // Exact IEEE relations: no tolerance, and not-a-number is unequal to all.
    bool result = false;
    // With a = 2 and b = 3, cases 0, 1 and 3 give true and the others false. If either number is
    // not-a-number, only case 3 gives true. As there is no tolerance, 0.1 + 0.2 does not equal 0.3
    // here.
    switch (cache->integerValue(ModeParameter)) {
    case 0: result = a < b; break;
    case 1: result = a <= b; break;
    case 2: result = a == b; break;
    case 3: result = !(a == b); break;
    case 4: result = a >= b; break;
    case 5: result = a > b; break;
    // Returning here skips setValue below, so false is not written in place of the earlier result.
    default: return; // an unknown relation keeps the previous result
    }
    cache->setValue(OutputParameter, QVariant(result));
}

} // namespace calc
} // namespace krel
