/*
 * Combines two points coordinate by coordinate with one of five operations picked by an option
 * parameter. evaluateValues reads the mode and both points from the cache, passes them to the
 * static apply, and stores the result only when apply accepts the mode. apply uses neither the
 * node nor the cache, so it can be called without either.
 */
#include "plugins/calc/nodes/point_arithmetic_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/option_parameter.h"

#include <cmath>

namespace krel {
namespace calc {

const QByteArray PointArithmeticNode::IdType = QByteArrayLiteral("krel.plugin.node.point_arithmetic");

const ParameterRow PointArithmeticNodeRows[] = {
    {PointArithmeticNode::ModeParameter, common(14), 0, Writable},
    {PointArithmeticNode::InputAParameter, key("krel.plugin.node.arithmetic.input_a"), 0, Writable},
    {PointArithmeticNode::InputBParameter, key("krel.plugin.node.arithmetic.input_b"), 0, Writable},
    {PointArithmeticNode::OutputParameter, common(46), 0, ReadOnly},
};

PointArithmeticNode::PointArithmeticNode() : RowsGroupParameterNode(PointArithmeticNodeRows, IdType, 0) {}

void PointArithmeticNode::addOwnParameters()
{
    // The chosen entry's index reaches apply as the mode, so the translated list must keep the
    // order of the cases there.
    addExposedParameter(
        new OptionParameter(ModeParameter, translateStringList("krel.plugin.node.arithmetic.modes"), 0, calc::kDirty));
    addExposedParameter(new PointDParameter(InputAParameter, point_d(0.0, 0.0), calc::kDirty));
    addExposedParameter(new PointDParameter(InputBParameter, point_d(0.0, 0.0), calc::kDirty));
    addOutputParameter(new PointDParameter(OutputParameter, point_d(0.0, 0.0), calc::kDirty));
}

bool PointArithmeticNode::apply(int mode, const point_d& a, const point_d& b, point_d* out)
{
    // A zero component of B gives 0 for that component, where plain
    // division would give an infinity or NaN; a NaN component still divides.
    const auto divide = [](double x, double y) { return y != 0.0 ? x / y : 0.0; };
    // std::fmod keeps the sign of the dividend: -7 and 3 give -1, not 2. The zero test avoids the
    // NaN that fmod returns for a zero divisor.
    const auto remainder = [](double x, double y) { return y != 0.0 ? std::fmod(x, y) : 0.0; };
    switch (mode) {
    case 0: *out = point_d(a.x + b.x, a.y + b.y); return true;
    case 1: *out = point_d(a.x - b.x, a.y - b.y); return true;
    case 2: *out = point_d(a.x * b.x, a.y * b.y); return true;
    case 3: *out = point_d(divide(a.x, b.x), divide(a.y, b.y)); return true;
    // With A = (7, 5) and B = (3, 0) this gives (1, 0).
    case 4: *out = point_d(remainder(a.x, b.x), remainder(a.y, b.y)); return true;
    // *out is left untouched here, so a caller must test the return value before using it.
    default: return false;
    }
}

void PointArithmeticNode::evaluateValues(NodeCache* cache) const
{
    point_d result;
    // A mode outside the list leaves the last result in place.
    if (apply(cache->integerValue(ModeParameter), cache->pointValue(InputAParameter),
              cache->pointValue(InputBParameter), &result))
        cache->setValue(OutputParameter, QVariant::fromValue(result));
}

} // namespace calc
} // namespace krel
