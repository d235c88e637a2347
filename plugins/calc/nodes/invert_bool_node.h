#pragma once
// The logical not of a truth value.

#include "plugins/calc/nodes/unary_node.h"

namespace krel {
namespace calc {

class InvertBoolNode : public UnaryNode
{
public:
    static const QByteArray IdType;

    InvertBoolNode();

protected:
    QVariant operation(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
