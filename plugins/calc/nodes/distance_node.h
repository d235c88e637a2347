#pragma once
// The distance between two points.

#include "plugins/calc/nodes/point_pair_measure_node.h"

namespace krel {
namespace calc {

class DistanceNode : public PointPairMeasureNode
{
public:
    static const QByteArray IdType;

    DistanceNode();

protected:
    double measure(const point_d& first, const point_d& second) const override;
};

} // namespace calc
} // namespace krel
