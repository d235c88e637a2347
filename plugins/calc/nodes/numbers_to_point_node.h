#pragma once
// A point from two numbers.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class NumbersToPointNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        XParameter = 2,
        YParameter = 3,
        PointParameter = 4,
    };

    NumbersToPointNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
