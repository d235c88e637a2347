#pragma once
// The colour of a gradient at a location along it.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class GradientNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        InputGradientParameter = 2,
        LocationParameter = 3,
        OutputColorParameter = 4,
    };

    GradientNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
