/*
 * Implements a node that brings a number into a range by limiting, looping or ping-ponging it.
 * evaluateValues() reads the input, the bounds and the mode from the cache; limiting is a plain
 * min and max, while the other two modes share fold() and differ in the length of their cycle.
 */
#include "plugins/calc/nodes/clamp_number_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"

#include <algorithm>
#include <cmath>

namespace krel {
namespace calc {

namespace clamp_number_node {

// Folds v into [lo, lo + |modulus|) with a non-negative remainder, so that
// inputs below the minimum wrap like those above it.
double fold(double v, double lo, double modulus)
{
    // fmod keeps the sign of v - lo, hence the correction below: with lo 0 and modulus 20, -3
    // leaves -3 and becomes 17. The modulus must not be zero; the caller checks that.
    double x = std::fmod(v - lo, modulus);
    if (x < 0.0)
        x += std::fabs(modulus);
    return x + lo;
}

} // namespace clamp_number_node

const QByteArray ClampNumberNode::IdType = QByteArrayLiteral("krel.plugin.node.clamp_number");

const ParameterRow ClampNumberNodeRows[] = {
    {ClampNumberNode::ModeParameter, plain("Mode"), 0, Writable},
    {ClampNumberNode::InputParameter, plain("Input"), 0, Writable},
    {ClampNumberNode::MinimumParameter, plain("Minimum"), 0, Writable},
    {ClampNumberNode::MaximumParameter, plain("Maximum"), 0, Writable},
    {ClampNumberNode::OutputParameter, plain("Output"), 0, ReadOnly},
};

ClampNumberNode::ClampNumberNode() : RowsGroupParameterNode(ClampNumberNodeRows, IdType, 0) {}

void ClampNumberNode::addOwnParameters()
{
    // The list positions are the mode numbers evaluateValues() compares with.
    addParameter(new OptionParameter(ModeParameter,
                                     {QStringLiteral("Limit"), QStringLiteral("Loop"), QStringLiteral("Ping Pong")}, 0,
                                     calc::kDirty));
    addParameter(new DoubleParameter(MinimumParameter, QVariant(0.0), calc::kDirty));
    addParameter(new DoubleParameter(MaximumParameter, QVariant(0.0), calc::kDirty));
    addExposedParameter(new DoubleParameter(InputParameter, QVariant(0.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(OutputParameter, QVariant(0.0), calc::kDirty));
}

void ClampNumberNode::evaluateValues(NodeCache* cache) const
{
    const double v = cache->doubleValue(InputParameter);
    const double lo = cache->doubleValue(MinimumParameter);
    const double hi = cache->doubleValue(MaximumParameter);
    const double range = hi - lo;
    const int mode = cache->integerValue(ModeParameter);
    // A mode other than 0, 1 or 2 leaves this zero, which is then written out.
    double x = 0.0;
    if (mode == 0) {
        // The maximum is applied last, so it wins if the bounds are reversed.
        x = std::min(hi, std::max(lo, v));
    } else if (mode == 1 || mode == 2) {
        // For 0 to 10, looping repeats every 11, so 10 stays 10 and 11 becomes 0. Ping-pong
        // repeats every 20, one way up and one way down.
        const double modulus = mode == 1 ? range + 1.0 : 2.0 * range;
        // An empty cycle has only its minimum to give, rather than the
        // not-a-number of a remainder by zero.
        if (modulus == 0.0) {
            x = lo;
        } else {
            x = clamp_number_node::fold(v, lo, modulus);
            // The part of the cycle above the maximum is mirrored back: in ping-pong from 0 to 10,
            // 13 becomes 7.
            if (x > hi)
                x = hi - (x - hi);
        }
    }
    cache->setValue(OutputParameter, QVariant(x));
}

} // namespace calc
} // namespace krel
