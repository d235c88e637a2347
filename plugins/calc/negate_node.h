#pragma once
// A number with its sign flipped.

#include "plugins/calc/unary_node.h"
#include "studio/plugins/node_information.h"

namespace krel {

class NegateNode : public UnaryNode
{
public:
    static const QByteArray IdType;

    NegateNode();
    static NodeInformation info();

protected:
    QVariant operation(NodeCache* cache) const override;
};

} // namespace krel
