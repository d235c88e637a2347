#pragma once
// A number with its sign flipped.

#include "plugins/calc/nodes/unary_node.h"
#include "studio/plugins/node_information.h"

namespace krel {
namespace calc {

class NegateNode : public UnaryNode
{
public:
    static const QByteArray IdType;

    NegateNode();
    static NodeInformation info();

protected:
    QVariant operation(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
