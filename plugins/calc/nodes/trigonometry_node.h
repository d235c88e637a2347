#pragma once
// Sine, cosine or tangent of an angle in radians, times a multiple.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class TrigonometryNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        ModeParameter = 2,
        AngleParameter = 3,
        MultipleParameter = 4,
        OutputParameter = 5,
    };

    TrigonometryNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
