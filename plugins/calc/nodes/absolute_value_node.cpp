/*
 * Computes the magnitude of a number: the constructor declares a numeric operand to UnaryNode, and
 * operation() returns the cached input without its sign, so -3.5 gives 3.5.
 */
#include "plugins/calc/nodes/absolute_value_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/evaluation/node_cache.h"

#include <cmath>

namespace krel {
namespace calc {

const QByteArray AbsoluteValueNode::IdType = QByteArrayLiteral("krel.plugin.node.absolute");

AbsoluteValueNode::AbsoluteValueNode() : UnaryNode(IdType, Operand::Number) {}

QVariant AbsoluteValueNode::operation(NodeCache* cache) const
{
    return QVariant(std::fabs(cache->doubleValue(InputParameter)));
}

} // namespace calc
} // namespace krel
