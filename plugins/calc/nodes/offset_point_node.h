#pragma once
// A point moved by a distance in the direction of an angle.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class OffsetPointNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        PointParameter = 2,
        AngleParameter = 3,
        DistanceParameter = 4,
        OutputParameter = 5,
    };

    OffsetPointNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
