/*
 * Supplies the absolute-value kind: the constructor gives UnaryNode the id and a numeric operand,
 * and operation() turns the input read from the cache into the value it returns.
 */
#include "plugins/calc/absolute_value_node.h"

#include "plugins/calc/calc_node_support.h"
#include "studio/evaluation/node_cache.h"

#include <cmath>

namespace krel {

const QByteArray AbsoluteValueNode::IdType = QByteArrayLiteral("krel.plugin.node.absolute");

AbsoluteValueNode::AbsoluteValueNode() : UnaryNode(IdType, Operand::Number) {}

NodeInformation AbsoluteValueNode::info()
{
    return calc::nodeInfo(IdType, [] { return new AbsoluteValueNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Math},
                          NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu);
}

QVariant AbsoluteValueNode::operation(NodeCache* cache) const
{
    // The result stays a double: -2.5 gives 2.5, and -0.0 gives 0.0.
    return QVariant(std::fabs(cache->doubleValue(InputParameter)));
}

} // namespace krel
