/*
 * Implements a node that outputs a number with its sign flipped. Parameter 2 is the input and 3
 * the result; evaluate() takes the one from the cache and stores the other there, so the node
 * object itself is not changed by an evaluation.
 */
#include "plugins/calc/negate_node.h"

#include "plugins/calc/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"

#include <cmath>

namespace krel {

const QByteArray NegateNode::IdType = QByteArrayLiteral("krel.plugin.node.negate");

NegateNode::NegateNode() : ParameterNode(IdType, 0) {}

NodeInformation NegateNode::info()
{
    return calc::nodeInfo(IdType, [] { return new NegateNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Math},
                          NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu);
}

QVariant NegateNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id == 2 || id == 3) {
        switch (role) {
        case Parameter::NameRole: return id == 2 ? QStringLiteral("Input") : translate(46);
        // Only the result is read-only, since evaluate() overwrites it each time it runs with a
        // cache.
        case Parameter::ReadOnlyRole: return id == 3;
        case Parameter::AnimatableRole: return true;
        // Roles not answered above fall through to ParameterNode, which also handles the remaining
        // ids.
        default: break;
        }
    }
    return ParameterNode::parameterData(id, role);
}

void NegateNode::init()
{
    ParameterNode::init();
    addExposedParameter(new DoubleParameter(2, QVariant(0.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(3, QVariant(0.0), calc::kDirty));
}

void NegateNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    calc::addParameterGroup(this, cache, layout, {3});
    ParameterNode::layoutParameters(cache, layout);
}

void NegateNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    // 2.5 becomes -2.5. Zero changes sign too, giving -0.0, which still compares equal to 0.0.
    cache->setValue(3, QVariant(-cache->doubleValue(2)));
}

} // namespace krel
