#pragma once
// A number without its sign.

#include "plugins/calc/nodes/unary_node.h"

namespace krel {
namespace calc {

class AbsoluteValueNode : public UnaryNode
{
public:
    static const QByteArray IdType;

    AbsoluteValueNode();

protected:
    QVariant operation(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
