/*
 * Produces a repeatable random number between two bounds. addOwnParameters draws a global seed as
 * the default for a new node, and evaluateValues adds it to the ordinary seed, starts a fresh
 * generator from the sum, sends one draw through the curve and scales the result to the range. No
 * generator state is kept between evaluations, so the output depends on the parameter values
 * alone.
 */
#include "plugins/calc/nodes/random_number_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/curve_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/falloff_curve.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/variant_value.h"

#include <QRandomGenerator64>

#include <limits>

namespace krel {
namespace calc {

const QByteArray RandomNumberNode::IdType = QByteArrayLiteral("krel.plugin.node.random_number");

const ParameterRow RandomNumberNodeRows[] = {
    {RandomNumberNode::GlobalSeedParameter, plain("Global Seed"), 0, Writable},
    {RandomNumberNode::SeedParameter, plain("Seed"), 0, Writable},
    {RandomNumberNode::MinParameter, plain("Min"), 0, Writable},
    {RandomNumberNode::MaxParameter, plain("Max"), 0, Writable},
    {RandomNumberNode::ProbabilityParameter, plain("Probablity"), 0, Writable},
    {RandomNumberNode::OutputParameter, plain("Output"), 0, ReadOnly},
};

RandomNumberNode::RandomNumberNode() : RowsGroupParameterNode(RandomNumberNodeRows, IdType, 0) {}

void RandomNumberNode::addOwnParameters()
{
    constexpr qint32 lowest = std::numeric_limits<qint32>::min();
    constexpr qint32 highest = std::numeric_limits<qint32>::max();
    // Each new node gets its own seed: one 32-bit draw scaled into
    // 0..9999999, as the generator's bounded draw does it.
    const quint64 draw = QRandomGenerator64::global()->QRandomGenerator::generate();
    // The draw must be a 32-bit one, hence the qualified call above: the product then fits in 64
    // bits, and the shift divides by 2^32. A draw of 2147483648 gives 5000000, and the largest
    // draw gives 9999999.
    const qint32 globalSeed = qint32((draw * 10000000ull) >> 32);
    // The seed is exposed while the global seed is not, and both accept the full signed 32-bit
    // range.
    addExposedParameter(IntegerParameter::createBounded(SeedParameter, QVariant(0), lowest, highest, calc::kDirty));
    addParameter(
        IntegerParameter::createBounded(GlobalSeedParameter, QVariant(globalSeed), lowest, highest, calc::kDirty));
    addParameter(new DoubleParameter(MinParameter, QVariant(0.0), calc::kDirty));
    addParameter(new DoubleParameter(MaxParameter, QVariant(100.0), calc::kDirty));
    addParameter(
        new CurveParameter(ProbabilityParameter, FalloffCurve(point_d(0.0, 0.0), point_d(1.0, 1.0)), calc::kDirty));
    // Its driven role gives it an output port only.
    addExposedParameter(new DoubleParameter(OutputParameter, QVariant(0.0), calc::kDirty));
}

void RandomNumberNode::evaluateValues(NodeCache* cache) const
{
    const double lo = cache->doubleValue(MinParameter);
    const double hi = cache->doubleValue(MaxParameter);
    const FalloffCurve curve = variantAs(cache->value(ProbabilityParameter), FalloffCurve());
    // The seed words wrap as unsigned 32-bit numbers.
    const quint32 word =
        quint32(cache->integerValue(SeedParameter)) + quint32(cache->integerValue(GlobalSeedParameter));
    // A generator of the call's own: evaluations on other threads share nothing.
    QRandomGenerator generator(&word, 1);
    // generateDouble returns a value from 0 up to but not including 1. Only the sum of the seeds
    // counts, so 1 with 4 and 2 with 3 give the same number.
    const double u = generator.generateDouble();
    // The curve's result is the fraction of the way from Min to Max: 0.25 between 0 and 100 gives
    // 25. The bounds are not sorted, so Min 10 and Max 0 give 7.5 for the same fraction.
    cache->setValue(OutputParameter, QVariant(lo + (hi - lo) * curve.value(u)));
}

} // namespace calc
} // namespace krel
