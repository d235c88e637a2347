#include "plugins/calc/nodes/distance_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"

#include <cmath>

namespace krel {
namespace calc {

const QByteArray DistanceNode::IdType = QByteArrayLiteral("krel.plugin.node.distance");

const ParameterRow DistanceNodeRows[] = {
    {DistanceNode::PointAParameter, plain("PointA"), 0, Writable},
    {DistanceNode::PointBParameter, plain("PointB"), 0, Writable},
    {DistanceNode::DistanceParameter, plain("Distance"), kLengthUnits, ReadOnly},
};

DistanceNode::DistanceNode() : RowsGroupParameterNode(DistanceNodeRows, IdType, 0) {}

void DistanceNode::addOwnParameters()
{
    addExposedParameter(new PointDParameter(PointAParameter, point_d(0.0, 0.0), calc::kDirty));
    addExposedParameter(new PointDParameter(PointBParameter, point_d(0.0, 0.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(DistanceParameter, QVariant(0.0), calc::kDirty));
}

void DistanceNode::evaluateValues(NodeCache* cache) const
{
    const point_d a = cache->pointValue(PointAParameter);
    const point_d b = cache->pointValue(PointBParameter);
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    cache->setValue(DistanceParameter, QVariant(std::sqrt(dx * dx + dy * dy)));
}

} // namespace calc
} // namespace krel
