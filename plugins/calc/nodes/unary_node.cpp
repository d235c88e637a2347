/*
 * Carries the parameters, layout and evaluation shared by nodes with one input and one output. A
 * derived class passes its id and operand kind to the constructor and implements operation; the
 * operand kind then decides the parameter types and the layout, while evaluateValues stores what
 * operation returns.
 */
#include "plugins/calc/nodes/unary_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"

namespace krel {
namespace calc {

const ParameterRow UnaryNodeRows[] = {
    {UnaryNode::InputParameter, plain("Input"), 0, Writable | Animatable},
    {UnaryNode::OutputParameter, common(46), 0, ReadOnly | Animatable},
};

UnaryNode::UnaryNode(const QByteArray& type, Operand operand)
    : CacheComputedNode(UnaryNodeRows, type, 0), m_operand(operand)
{
}

void UnaryNode::addOwnParameters()
{
    // Both branches use the same two ids, so evaluateValues needs no case for the operand kind.
    if (m_operand == Operand::TruthValue) {
        addExposedParameter(new BoolParameter(InputParameter, false, calc::kDirty));
        addOutputParameter(new BoolParameter(OutputParameter, false, calc::kDirty));
    } else {
        addExposedParameter(new DoubleParameter(InputParameter, QVariant(0.0), calc::kDirty));
        addOutputParameter(new DoubleParameter(OutputParameter, QVariant(0.0), calc::kDirty));
    }
}

void UnaryNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    // A number's input is edited where it is typed; a truth value's
    // check box sits in the group beside its result.
    if (m_operand == Operand::TruthValue)
        calc::addParameterGroup(this, cache, layout, {InputParameter, OutputParameter});
    else
        calc::addParameterGroup(this, cache, layout, {OutputParameter});
    // Names ParameterNode directly, so an override in the templates between it and this class
    // would not run.
    ParameterNode::layoutParameters(cache, layout);
}

void UnaryNode::evaluateValues(NodeCache* cache) const
{
    // The value is stored as operation returns it, so a derived class must return a number or a
    // truth value to match its operand kind.
    cache->setValue(OutputParameter, operation(cache));
}

} // namespace calc
} // namespace krel
