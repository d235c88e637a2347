#pragma once
// Limits, loops or ping-pongs a number into a range.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class ClampNumberNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        InputParameter = 2,
        MinimumParameter = 3,
        MaximumParameter = 4,
        ModeParameter = 5,
        OutputParameter = 6,
    };

    ClampNumberNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
