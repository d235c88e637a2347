#pragma once
// A number without its sign.

#include "plugins/calc/unary_node.h"
#include "studio/plugins/node_information.h"

namespace krel {

class AbsoluteValueNode : public UnaryNode
{
public:
    static const QByteArray IdType;

    AbsoluteValueNode();
    static NodeInformation info();

protected:
    QVariant operation(NodeCache* cache) const override;
};

} // namespace krel
