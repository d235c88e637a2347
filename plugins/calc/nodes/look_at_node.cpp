#include "plugins/calc/nodes/look_at_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"

#include <cmath>

namespace krel {
namespace calc {

const QByteArray LookAtNode::IdType = QByteArrayLiteral("krel.plugin.node.look_at");

const ParameterRow LookAtNodeRows[] = {
    {LookAtNode::OriginParameter, plain("Origin"), 0, Writable},
    {LookAtNode::TargetParameter, plain("Target"), 0, Writable},
    {LookAtNode::RotationParameter, plain("Rotation"), kAngleUnits, ReadOnly},
};

LookAtNode::LookAtNode() : RowsGroupParameterNode(LookAtNodeRows, IdType, 0) {}

void LookAtNode::addOwnParameters()
{
    addExposedParameter(new PointDParameter(OriginParameter, point_d(0.0, 0.0), calc::kDirty));
    addExposedParameter(new PointDParameter(TargetParameter, point_d(0.0, 0.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(RotationParameter, QVariant(0.0), calc::kDirty));
}

void LookAtNode::evaluateValues(NodeCache* cache) const
{
    const point_d origin = cache->pointValue(OriginParameter);
    const point_d target = cache->pointValue(TargetParameter);
    const double degrees = std::atan2(target.y - origin.y, target.x - origin.x) * 180.0 / 3.141592653589793;
    cache->setValue(RotationParameter, QVariant(degrees));
}

} // namespace calc
} // namespace krel
