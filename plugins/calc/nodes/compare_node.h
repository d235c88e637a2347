#pragma once
// The truth of one of six relations between two numbers.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class CompareNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        ModeParameter = 2,
        InputAParameter = 3,
        InputBParameter = 4,
        OutputParameter = 5,
    };

    CompareNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
