#pragma once
// The angle, in degrees, under which one point sees another.

#include "plugins/calc/nodes/point_pair_measure_node.h"

namespace krel {
namespace calc {

class LookAtNode : public PointPairMeasureNode
{
public:
    static const QByteArray IdType;

    LookAtNode();

protected:
    double measure(const point_d& first, const point_d& second) const override;
};

} // namespace calc
} // namespace krel
