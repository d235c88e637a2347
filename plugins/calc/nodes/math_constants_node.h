#pragma once
// A mathematical constant times a multiplier.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class MathConstantsNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        ModeParameter = 2,
        MultiplierParameter = 3,
        OutputParameter = 4,
    };

    MathConstantsNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
