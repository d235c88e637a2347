#pragma once
// A number with its sign flipped.

#include "plugins/calc/nodes/unary_node.h"

namespace krel {
namespace calc {

class NegateNode : public UnaryNode
{
public:
    static const QByteArray IdType;

    NegateNode();

protected:
    QVariant operation(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
