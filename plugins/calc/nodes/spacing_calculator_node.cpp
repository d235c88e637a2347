/*
 * Turns a percentage of a width into a distance and multiplies it by the x of a scale point. The
 * static info describes the kind for registration and supplies the factory that creates nodes;
 * addOwnParameters then sets up the inputs and the output, and evaluateValues computes the output
 * from the cache alone.
 */
#include "plugins/calc/nodes/spacing_calculator_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"

namespace krel {
namespace calc {

const QByteArray SpacingCalculatorNode::IdType = QByteArrayLiteral("krel.plugin.node.spacing_calculator");

const ParameterRow SpacingCalculatorNodeRows[] = {
    {SpacingCalculatorNode::SpacingParameter, plain("Spacing"), kPercentUnits, Writable},
    {SpacingCalculatorNode::WidthParameter, common(20), 0, Writable},
    {SpacingCalculatorNode::ScaleParameter, common(4), 0, Writable},
    {SpacingCalculatorNode::OutputParameter, common(46), 0, ReadOnly},
};

SpacingCalculatorNode::SpacingCalculatorNode() : RowsGroupParameterNode(SpacingCalculatorNodeRows, IdType, 0) {}

// Builds its own record because it names three categories and restricts the menus; calcNodeInfos
// puts it first in its list.
NodeInformation SpacingCalculatorNode::info()
{
    // Offered in the node library only, not in the diagram's menus.
    return calc::nodeInfo(IdType, [] { return new SpacingCalculatorNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Brush,
                           NodeInformation::NodeCategoryIds::Utility},
                          NodeInformation::NodeLibraryMenu);
}

void SpacingCalculatorNode::addOwnParameters()
{
    addExposedParameter(new DoubleParameter(SpacingParameter, QVariant(0.0), calc::kDirty));
    // The width has a lower bound of 1, unlike the spacing, which is created without one.
    addExposedParameter(DoubleParameter::createBoundedMin(WidthParameter, QVariant(20.0), 1.0, calc::kDirty));
    addExposedParameter(new PointDParameter(ScaleParameter, point_d(1.0, 1.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(OutputParameter, QVariant(0.0), calc::kDirty));
}

void SpacingCalculatorNode::evaluateValues(NodeCache* cache) const
{
    // Only x takes part; changing the scale's y leaves the result as it is.
    const double x = cache->pointValue(ScaleParameter).x;
    // Dividing by 100 turns percent into a fraction: spacing 50, width 20 and scale x 2 give 0.5 *
    // 20 * 2 = 20. With the default spacing of 0 the output is 0.
    cache->setValue(OutputParameter,
                    QVariant(cache->doubleValue(SpacingParameter) / 100.0 * cache->doubleValue(WidthParameter) * x));
}

} // namespace calc
} // namespace krel
