/*
 * Holds the shared part of the nodes that reduce two points to one number. evaluateValues reads
 * both points, calls the pure virtual measure in the order first, second, and stores what it
 * returns, so a subclass supplies the formula and the rows.
 */
#include "plugins/calc/nodes/point_pair_measure_node.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"

namespace krel {
namespace calc {

void PointPairMeasureNode::addOwnParameters()
{
    addExposedParameter(new PointDParameter(FirstPointParameter, point_d(0.0, 0.0), calc::kDirty));
    addExposedParameter(new PointDParameter(SecondPointParameter, point_d(0.0, 0.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(MeasureParameter, QVariant(0.0), calc::kDirty));
}

void PointPairMeasureNode::evaluateValues(NodeCache* cache) const
{
    const double value = measure(cache->pointValue(FirstPointParameter), cache->pointValue(SecondPointParameter));
    cache->setValue(MeasureParameter, QVariant(value));
}

} // namespace calc
} // namespace krel
