/*
 * Picks the colour found at a given place along a gradient. The gradient and the location are
 * exposed inputs, so either can come from a connected node, and evaluateValues reads both from the
 * cache, samples the gradient and writes the colour back.
 */
#include "plugins/calc/nodes/gradient_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/value_parameter.h"
#include "studio/parameters/variant_value.h"

namespace krel {
namespace calc {

const QByteArray GradientNode::IdType = QByteArrayLiteral("krel.plugin.node.gradient");

const ParameterRow GradientNodeRows[] = {
    {GradientNode::InputGradientParameter, plain("Gradient"), 0, Writable},
    {GradientNode::LocationParameter, plain("Location"), kPercentUnits, Writable},
    {GradientNode::OutputColorParameter, plain("Color"), 0, ReadOnly},
};

GradientNode::GradientNode() : RowsGroupParameterNode(GradientNodeRows, IdType, 0) {}

void GradientNode::addOwnParameters()
{
    addExposedParameter(new GradientParameter(InputGradientParameter, Gradient(), calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(LocationParameter, QVariant(0.0), 0.0, 100.0, calc::kDirty));
    addOutputParameter(new ColorParameter(OutputColorParameter, calc::opaqueRed(), calc::kDirty));
}

void GradientNode::evaluateValues(NodeCache* cache) const
{
    // The cache holds the gradient inside a QVariant, so it has to be unpacked before it can be
    // sampled; a default-built Gradient is handed along as the second argument.
    const Gradient gradient = variantAs(cache->value(InputGradientParameter), Gradient());
    // The location is a percentage from 0 to 100, while the gradient is asked for a fraction: 25
    // becomes 0.25.
    cache->setValue(OutputColorParameter,
                    QVariant::fromValue(gradient.colorAtPosition(cache->doubleValue(LocationParameter) / 100.0)));
}

} // namespace calc
} // namespace krel
