/*
 * Computes the sine, cosine or tangent of an angle and multiplies it by a factor. The mode chosen
 * in addOwnParameters reaches evaluateValues as an integer from the cache, which selects the
 * function; the product goes to the one output.
 */
#include "plugins/calc/nodes/trigonometry_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"

#include <cmath>

namespace krel {
namespace calc {

const QByteArray TrigonometryNode::IdType = QByteArrayLiteral("krel.plugin.node.trigonometry");

const ParameterRow TrigonometryNodeRows[] = {
    {TrigonometryNode::ModeParameter, common(14), 0, Writable},
    {TrigonometryNode::AngleParameter, common(8), 0, Writable},
    {TrigonometryNode::MultipleParameter, plain("Multiple"), 0, Writable},
    {TrigonometryNode::OutputParameter, common(24), 0, ReadOnly},
};

TrigonometryNode::TrigonometryNode() : RowsGroupParameterNode(TrigonometryNodeRows, IdType, 0) {}

void TrigonometryNode::addOwnParameters()
{
    // The translated list must keep the order sine, cosine, tangent, since evaluateValues knows
    // the modes only as 0, 1 and 2.
    addParameter(new OptionParameter(ModeParameter, translateStringList("krel.plugin.node.trigonometry.modes"), 0,
                                     calc::kDirty));
    addParameter(new DoubleParameter(MultipleParameter, QVariant(1.0), calc::kDirty));
    addExposedParameter(new DoubleParameter(AngleParameter, QVariant(0.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(OutputParameter, QVariant(0.0), calc::kDirty));
}

void TrigonometryNode::evaluateValues(NodeCache* cache) const
{
    // Goes to the standard functions unconverted, so it has to be in radians.
    const double x = cache->doubleValue(AngleParameter);
    double f = 0.0;
    switch (cache->integerValue(ModeParameter)) {
    case 0: f = std::sin(x); break;
    case 1: f = std::cos(x); break;
    case 2: f = std::tan(x); break;
    // An unknown mode leaves f at 0, so the output is still written, as 0, where RoundNumberNode
    // would keep its previous result.
    default: break;
    }
    // Mode 1 with angle 0 and multiple 3 gives 3 * cos(0) = 3.
    cache->setValue(OutputParameter, QVariant(cache->doubleValue(MultipleParameter) * f));
}

} // namespace calc
} // namespace krel
