#pragma once
// Rounds a number to a multiple of a target, with an offset.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class RoundNumberNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        InputParameter = 2,
        TargetParameter = 3,
        ModeParameter = 4,
        OffsetParameter = 5,
        OutputParameter = 6,
    };

    RoundNumberNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
