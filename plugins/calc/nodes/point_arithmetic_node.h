#pragma once
// Two points combined coordinate by coordinate.

#include "plugins/calc/nodes/calc_node_support.h"

#include "kernel/geometry/primitives.h"

namespace krel {
namespace calc {

class PointArithmeticNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        ModeParameter = 2,
        InputAParameter = 3,
        InputBParameter = 4,
        OutputParameter = 5,
    };

    PointArithmeticNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;

    // Mode 0 add, 1 subtract, 2 multiply, 3 divide, 4 remainder, per
    // coordinate; false for any other mode.
    static bool apply(int mode, const point_d& a, const point_d& b, point_d* out);
};

} // namespace calc
} // namespace krel
