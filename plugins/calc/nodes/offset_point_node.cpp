/*
 * Computes a polar offset: the input point plus a distance along an angle given in degrees. The
 * constructor hands the row table and the type id to the base, addOwnParameters creates one
 * parameter for each id in that table, and evaluateValues reads the three inputs from the cache
 * and writes the output back.
 */
#include "plugins/calc/nodes/offset_point_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"

#include <cmath>

namespace krel {
namespace calc {

const QByteArray OffsetPointNode::IdType = QByteArrayLiteral("krel.plugin.node.offset_point");

const ParameterRow OffsetPointNodeRows[] = {
    {OffsetPointNode::PointParameter, common(3), 0, Writable},
    {OffsetPointNode::AngleParameter, common(37), kAngleUnits, Writable},
    {OffsetPointNode::DistanceParameter, common(34), 0, Writable},
    {OffsetPointNode::OutputParameter, common(46), 0, ReadOnly},
};

OffsetPointNode::OffsetPointNode() : RowsGroupParameterNode(OffsetPointNodeRows, IdType, 0) {}

void OffsetPointNode::addOwnParameters()
{
    addExposedParameter(new PointDParameter(PointParameter, point_d(0.0, 0.0), calc::kDirty));
    addExposedParameter(new DoubleParameter(AngleParameter, QVariant(0.0), calc::kDirty));
    addExposedParameter(new DoubleParameter(DistanceParameter, QVariant(0.0), calc::kDirty));
    addOutputParameter(new PointDParameter(OutputParameter, point_d(0.0, 0.0), calc::kDirty));
}

void OffsetPointNode::evaluateValues(NodeCache* cache) const
{
    const point_d p = cache->pointValue(PointParameter);
    // std::cos and std::sin take radians, so 90 degrees becomes about 1.5708 here.
    const double a = cache->doubleValue(AngleParameter) * 3.141592653589793 / 180.0;
    const double r = cache->doubleValue(DistanceParameter);
    // Point (1, 2), angle 90 and distance 3 give (1, 5) up to rounding. A negative distance moves
    // the opposite way.
    cache->setValue(OutputParameter, QVariant::fromValue(point_d(p.x + r * std::cos(a), p.y + r * std::sin(a))));
}

} // namespace calc
} // namespace krel
