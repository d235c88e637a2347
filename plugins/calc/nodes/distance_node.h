#pragma once
// The distance between two points.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class DistanceNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        PointAParameter = 2,
        PointBParameter = 3,
        DistanceParameter = 4,
    };

    DistanceNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
