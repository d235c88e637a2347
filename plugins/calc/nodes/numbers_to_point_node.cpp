/*
 * Joins two numbers into one point. Both coordinates are exposed inputs, so each can be driven by
 * its own connected node, and evaluateValues reads them from the cache and writes the pair back as
 * a single value.
 */
#include "plugins/calc/nodes/numbers_to_point_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"

namespace krel {
namespace calc {

const QByteArray NumbersToPointNode::IdType = QByteArrayLiteral("krel.plugin.node.numbers_to_point");

const ParameterRow NumbersToPointNodeRows[] = {
    {NumbersToPointNode::XParameter, plain("X"), 0, 0},
    {NumbersToPointNode::YParameter, plain("Y"), 0, 0},
    {NumbersToPointNode::PointParameter, common(24), 0, ReadOnly},
};

NumbersToPointNode::NumbersToPointNode() : RowsGroupParameterNode(NumbersToPointNodeRows, IdType, 0) {}

void NumbersToPointNode::addOwnParameters()
{
    addExposedParameter(new DoubleParameter(XParameter, QVariant(0.0), calc::kDirty));
    addExposedParameter(new DoubleParameter(YParameter, QVariant(0.0), calc::kDirty));
    // The default point (0, 0) is what the two default coordinates evaluate to.
    addOutputParameter(new PointDParameter(PointParameter, point_d(0.0, 0.0), calc::kDirty));
}

void NumbersToPointNode::evaluateValues(NodeCache* cache) const
{
    // QVariant::fromValue wraps the custom point type for the cache. The numbers are passed on
    // without scaling or bounds, so 3 and -4 give the point (3, -4).
    cache->setValue(PointParameter,
                    QVariant::fromValue(point_d(cache->doubleValue(XParameter), cache->doubleValue(YParameter))));
}

} // namespace calc
} // namespace krel
