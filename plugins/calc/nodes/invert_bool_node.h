#pragma once
// The logical not of a truth value.

#include "plugins/calc/nodes/unary_node.h"
#include "studio/plugins/node_information.h"

namespace krel {
namespace calc {

class InvertBoolNode : public UnaryNode
{
public:
    static const QByteArray IdType;

    InvertBoolNode();
    static NodeInformation info();

protected:
    QVariant operation(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
