/*
 * Maps a number from an input range to an output range through an editable curve. evaluateValues
 * sorts both pairs of bounds, answers directly when the input range is empty, and otherwise
 * stretches the curve over the two ranges and evaluates it at the input. Only the input number is
 * exposed; the four bounds and the curve are plain parameters.
 */
#include "plugins/calc/nodes/remap_number_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/curve_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/falloff_curve.h"
#include "studio/parameters/variant_value.h"

#include <utility>

namespace krel {
namespace calc {

const QByteArray RemapNumberNode::IdType = QByteArrayLiteral("krel.plugin.node.remap_number");

const ParameterRow RemapNumberNodeRows[] = {
    {RemapNumberNode::InputParameter, key("krel.plugin.node.remap_number.input"), 0, Writable},
    {RemapNumberNode::RemapCurveParameter, plain("Curve"), 0, Writable},
    {RemapNumberNode::InputLowerParameter, key("krel.plugin.node.remap_number.input_lower"), 0, Writable},
    {RemapNumberNode::InputUpperParameter, key("krel.plugin.node.remap_number.input_upper"), 0, Writable},
    {RemapNumberNode::OutputLowerParameter, key("krel.plugin.node.remap_number.output_lower"), 0, Writable},
    {RemapNumberNode::OutputUpperParameter, key("krel.plugin.node.remap_number.output_upper"), 0, Writable},
    {RemapNumberNode::OutputParameter, key("krel.plugin.node.remap_number.output"), 0, ReadOnly},
};

RemapNumberNode::RemapNumberNode() : RowsGroupParameterNode(RemapNumberNodeRows, IdType, 0) {}

void RemapNumberNode::addOwnParameters()
{
    addExposedParameter(new DoubleParameter(InputParameter, QVariant(0.0), calc::kDirty));
    addParameter(new DoubleParameter(InputLowerParameter, QVariant(0.0), calc::kDirty));
    addParameter(new DoubleParameter(InputUpperParameter, QVariant(100.0), calc::kDirty));
    addParameter(new DoubleParameter(OutputLowerParameter, QVariant(0.0), calc::kDirty));
    addParameter(new DoubleParameter(OutputUpperParameter, QVariant(1.0), calc::kDirty));
    addParameter(
        new CurveParameter(RemapCurveParameter, FalloffCurve(point_d(0.0, 0.0), point_d(1.0, 1.0)), calc::kDirty));
    addOutputParameter(new DoubleParameter(OutputParameter, QVariant(0.0), calc::kDirty));
}

void RemapNumberNode::evaluateValues(NodeCache* cache) const
{
    const double x = cache->doubleValue(InputParameter);
    // The bounds are local copies, so sorting them below does not change the parameters the user
    // set.
    double a0 = cache->doubleValue(InputLowerParameter);
    double a1 = cache->doubleValue(InputUpperParameter);
    double b0 = cache->doubleValue(OutputLowerParameter);
    double b1 = cache->doubleValue(OutputUpperParameter);
    // Both ranges run upwards: a reversed range does not invert the mapping.
    if (a0 > a1)
        std::swap(a0, a1);
    if (b0 > b1)
        std::swap(b0, b1);
    // An empty input range has no position inside it to map; the lower
    // output bound stands in for the division by zero.
    if (a0 == a1) {
        // The sorting has already been done, so this is the smaller output bound: 5 and 2 give 2.
        // The comparison is exact, and a very narrow range still goes through the curve.
        cache->setValue(OutputParameter, QVariant(b0));
        return;
    }
    FalloffCurve curve = variantAs(cache->value(RemapCurveParameter), FalloffCurve());
    // The first corner holds the two lower bounds and the second the two upper ones, so the order
    // of the arguments matters. Input runs along x and output along y.
    curve.setValueBounds(bounds_d(a0, b0, a1, b1));
    // x is passed without scaling because the curve now spans the real ranges. On a straight curve
    // from corner to corner, 25 in 0..100 with outputs 0..1 gives 0.25; entering the input bounds
    // as 100 and 0 gives 0.25 as well, not 0.75.
    cache->setValue(OutputParameter, QVariant(curve.value(x)));
}

} // namespace calc
} // namespace krel
