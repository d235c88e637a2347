#pragma once
// A spacing in percent of a width, scaled by a point's x.

#include "plugins/calc/nodes/calc_node_support.h"

#include "studio/plugins/node_information.h"

namespace krel {
namespace calc {

class SpacingCalculatorNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        SpacingParameter = 2,
        WidthParameter = 3,
        ScaleParameter = 4,
        OutputParameter = 5,
    };

    SpacingCalculatorNode();
    static NodeInformation info();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
