/*
 * Implements a node that combines two numbers with a selectable operation. The row table describes
 * the parameters, addOwnParameters() creates them during init(), and evaluateValues() reads mode
 * and inputs from the cache and writes the result back.
 */
#include "plugins/calc/nodes/arithmetic_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"

#include <cmath>

namespace krel {
namespace calc {

const QByteArray ArithmeticNode::IdType = QByteArrayLiteral("krel.plugin.node.arithmetic");

const ParameterRow ArithmeticNodeRows[] = {
    {ArithmeticNode::ModeParameter, common(14), 0, Writable | Animatable},
    {ArithmeticNode::InputAParameter, key("krel.plugin.node.arithmetic.input_a"), 0, Writable | Animatable},
    {ArithmeticNode::InputBParameter, key("krel.plugin.node.arithmetic.input_b"), 0, Writable | Animatable},
    {ArithmeticNode::OutputParameter, common(46), 0, ReadOnly | Animatable},
};

ArithmeticNode::ArithmeticNode() : RowsGroupParameterNode(ArithmeticNodeRows, IdType, 0) {}

void ArithmeticNode::addOwnParameters()
{
    // The position of a text in this list is the number evaluateValues() switches on, so the
    // translated list has to keep the order sum, difference, product, quotient, remainder.
    addParameter(
        new OptionParameter(ModeParameter, translateStringList("krel.plugin.node.arithmetic.modes"), 0, calc::kDirty));
    addExposedParameter(new DoubleParameter(InputAParameter, QVariant(0.0), calc::kDirty));
    addExposedParameter(new DoubleParameter(InputBParameter, QVariant(0.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(OutputParameter, QVariant(0.0), calc::kDirty));
}

void ArithmeticNode::evaluateValues(NodeCache* cache) const
{
    const double a = cache->doubleValue(InputAParameter);
    const double b = cache->doubleValue(InputBParameter);
    double result = 0.0;
    // The cast turns a negative mode into a large number, which lands in the default branch.
    switch (static_cast<unsigned int>(cache->integerValue(ModeParameter))) {
    case 0: result = a + b; break;
    case 1: result = a - b; break;
    case 2: result = a * b; break;
    // Division by zero gives 0 instead of infinity or not-a-number.
    case 3: result = b == 0.0 ? 0.0 : a / b; break;
    // fmod takes the sign of the dividend: -7 and 3 give -1, not 2.
    case 4: result = b == 0.0 ? 0.0 : std::fmod(a, b); break;
    default: return; // an unknown mode keeps the previous result
    }
    cache->setValue(OutputParameter, QVariant(result));
}

} // namespace calc
} // namespace krel
