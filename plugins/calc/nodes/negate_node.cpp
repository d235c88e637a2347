/*
 * Changes the sign of a number; the operand kind given to UnaryNode must agree with operation
 * reading the input through doubleValue.
 */
#include "plugins/calc/nodes/negate_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/evaluation/node_cache.h"

namespace krel {
namespace calc {

const QByteArray NegateNode::IdType = QByteArrayLiteral("krel.plugin.node.negate");

NegateNode::NegateNode() : UnaryNode(IdType, Operand::Number) {}

QVariant NegateNode::operation(NodeCache* cache) const
{
    return QVariant(-cache->doubleValue(InputParameter));
}

} // namespace calc
} // namespace krel
