#pragma once
// Adds, subtracts, multiplies, divides or takes the remainder of two numbers.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class ArithmeticNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        ModeParameter = 2,
        InputAParameter = 3,
        InputBParameter = 4,
        OutputParameter = 5,
    };

    ArithmeticNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
