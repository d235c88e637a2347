/*
 * Implements a node that outputs the opposite of a truth value. init() creates parameter 2 as the
 * input and 3 as the output, parameterData() describes the two, and evaluate() reads 2 from the
 * cache and writes 3. The same literal ids are used in the layout, so a change to one must be made
 * in all four methods.
 */
#include "plugins/calc/invert_bool_node.h"

#include "plugins/calc/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/bool_parameter.h"

namespace krel {

const QByteArray InvertBoolNode::IdType = QByteArrayLiteral("krel.plugin.node.invert_bool");

InvertBoolNode::InvertBoolNode() : ParameterNode(IdType, 0) {}

NodeInformation InvertBoolNode::info()
{
    return calc::nodeInfo(IdType, [] { return new InvertBoolNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Math},
                          NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu);
}

QVariant InvertBoolNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id == 2 || id == 3) {
        switch (role) {
        case Parameter::NameRole: return id == 2 ? QStringLiteral("Input") : translate(46);
        case Parameter::ReadOnlyRole: return id == 3;
        case Parameter::AnimatableRole: return true;
        // Other roles leave the switch and get the base class's answer, as do ids other than 2 and
        // 3.
        default: break;
        }
    }
    return ParameterNode::parameterData(id, role);
}

void InvertBoolNode::init()
{
    ParameterNode::init();
    addExposedParameter(new BoolParameter(2, false, calc::kDirty));
    // The false is only a starting value: with the input at its default of false, evaluate()
    // writes true.
    addOutputParameter(new BoolParameter(3, false, calc::kDirty));
}

void InvertBoolNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    calc::addParameterGroup(this, cache, layout, {2, 3});
    ParameterNode::layoutParameters(cache, layout);
}

void InvertBoolNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    cache->setValue(3, QVariant(!cache->boolValue(2)));
}

} // namespace krel
