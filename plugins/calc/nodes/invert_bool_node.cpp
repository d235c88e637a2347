/*
 * Flips a truth value; the constructor declares a truth value operand to UnaryNode, which must
 * agree with operation reading the input through boolValue.
 */
#include "plugins/calc/nodes/invert_bool_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/evaluation/node_cache.h"

namespace krel {
namespace calc {

const QByteArray InvertBoolNode::IdType = QByteArrayLiteral("krel.plugin.node.invert_bool");

InvertBoolNode::InvertBoolNode() : UnaryNode(IdType, Operand::TruthValue) {}

QVariant InvertBoolNode::operation(NodeCache* cache) const
{
    return QVariant(!cache->boolValue(InputParameter));
}

} // namespace calc
} // namespace krel
