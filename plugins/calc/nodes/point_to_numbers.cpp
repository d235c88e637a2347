/*
 * Splits one point into two separate numbers. addOwnParameters creates an exposed point input and
 * two double outputs, and evaluateValues copies the coordinates across without scaling or
 * rounding.
 */
#include "plugins/calc/nodes/point_to_numbers.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"

namespace krel {
namespace calc {

const QByteArray PointToNumbers::IdType = QByteArrayLiteral("krel.plugin.node.point_to_numbers");

const ParameterRow PointToNumbersRows[] = {
    {PointToNumbers::InputParameter, plain("Input"), 0, 0},
    {PointToNumbers::XParameter, plain("X"), 0, ReadOnly},
    {PointToNumbers::YParameter, plain("Y"), 0, ReadOnly},
};

PointToNumbers::PointToNumbers() : RowsGroupParameterNode(PointToNumbersRows, IdType, 0) {}

void PointToNumbers::addOwnParameters()
{
    addExposedParameter(new PointDParameter(InputParameter, point_d(0.0, 0.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(XParameter, QVariant(0.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(YParameter, QVariant(0.0), calc::kDirty));
}

void PointToNumbers::evaluateValues(NodeCache* cache) const
{
    // One read serves both outputs, so X and Y belong to the same point: (3, -2) gives X = 3 and Y
    // = -2.
    const point_d p = cache->pointValue(InputParameter);
    cache->setValue(XParameter, QVariant(p.x));
    cache->setValue(YParameter, QVariant(p.y));
}

} // namespace calc
} // namespace krel
