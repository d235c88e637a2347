/*
 * Measures the straight-line distance between two points, by supplying the row labels and the
 * measure function to PointPairMeasureNode.
 */
#include "plugins/calc/nodes/distance_node.h"

#include <cmath>

namespace krel {
namespace calc {

const QByteArray DistanceNode::IdType = QByteArrayLiteral("krel.plugin.node.distance");

const ParameterRow DistanceNodeRows[] = {
    {DistanceNode::FirstPointParameter, plain("PointA"), 0, Writable},
    {DistanceNode::SecondPointParameter, plain("PointB"), 0, Writable},
    {DistanceNode::MeasureParameter, plain("Distance"), kLengthUnits, ReadOnly},
};

DistanceNode::DistanceNode() : PointPairMeasureNode(DistanceNodeRows, IdType) {}

double DistanceNode::measure(const point_d& first, const point_d& second) const
{
    const double dx = second.x - first.x;
    const double dy = second.y - first.y;
    // Points (1, 2) and (4, 6) give dx = 3, dy = 4 and a distance of 5. Swapping the points
    // changes nothing, as the differences are squared.
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace calc
} // namespace krel
