/*
 * Gives the direction from an origin to a target as an angle in degrees, through the measure
 * function of PointPairMeasureNode.
 */
#include "plugins/calc/nodes/look_at_node.h"

#include <cmath>

namespace krel {
namespace calc {

const QByteArray LookAtNode::IdType = QByteArrayLiteral("krel.plugin.node.look_at");

const ParameterRow LookAtNodeRows[] = {
    {LookAtNode::FirstPointParameter, plain("Origin"), 0, Writable},
    {LookAtNode::SecondPointParameter, plain("Target"), 0, Writable},
    {LookAtNode::MeasureParameter, plain("Rotation"), kAngleUnits, ReadOnly},
};

LookAtNode::LookAtNode() : PointPairMeasureNode(LookAtNodeRows, IdType) {}

double LookAtNode::measure(const point_d& first, const point_d& second) const
{
    // atan2 takes y before x and keeps the quadrant, so results run from -180 to 180. From (1, 1)
    // to (1, 3) gives 90, and two equal points give 0.
    return std::atan2(second.y - first.y, second.x - first.x) * 180.0 / 3.141592653589793;
}

} // namespace calc
} // namespace krel
