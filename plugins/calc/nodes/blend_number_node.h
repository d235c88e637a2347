#pragma once
// A linear blend of two numbers by a percentage.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class BlendNumberNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        ValueAParameter = 2,
        ValueBParameter = 3,
        BlendParameter = 4,
        OutputParameter = 5,
    };

    BlendNumberNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
