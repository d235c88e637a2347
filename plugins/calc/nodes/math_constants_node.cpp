/*
 * Puts out a chosen mathematical constant times a multiplier. The table of labels and values
 * drives both halves of the node: addOwnParameters builds the option list from its labels, and
 * evaluateValues uses the option's index to look up the value. The index is therefore a position
 * in the table, and reordering the entries changes what an already chosen index means.
 */
#include "plugins/calc/nodes/math_constants_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"

namespace krel {
namespace calc {

namespace math_constants_node {

// Keeps a label and its value side by side, so that the option list and the lookup can't drift
// apart.
struct Constant
{
    const char* label;
    double value;
};

const Constant kConstants[] = {
    {"pi", 3.141592653589793},
    {"2pi", 6.283185307179586},
    {"pi/2", 1.5707963267948966},
    {"pi/4", 0.7853981633974483},
    {"1/pi", 0.3183098861837907},
    {"2/pi", 0.6366197723675814},
    {"2/sqrt(pi)", 1.1283791670955126},
    {"sqrt(2)", 1.4142135623730951},
    {"1/sqrt(2)", 0.7071067811865476},
    {"e", 2.718281828459045},
    {"log_2(e)", 1.4426950408889634},
    {"log_10(e)", 0.4342944819032518},
    {"log_e(2)", 0.6931471805599453},
    {"log_e(10)", 2.302585092994046},
};

// Derived from the table, so the range check in evaluateValues follows when entries are added; it
// is 14 now.
constexpr int kCount = int(sizeof(kConstants) / sizeof(kConstants[0]));

} // namespace math_constants_node

const QByteArray MathConstantsNode::IdType = QByteArrayLiteral("krel.plugin.node.math_constants");

const ParameterRow MathConstantsNodeRows[] = {
    {MathConstantsNode::ModeParameter, common(14), 0, Writable | Animatable},
    {MathConstantsNode::MultiplierParameter, plain("Multiplier"), 0, Writable | Animatable},
    {MathConstantsNode::OutputParameter, common(46), 0, ReadOnly | Animatable},
};

MathConstantsNode::MathConstantsNode() : RowsGroupParameterNode(MathConstantsNodeRows, IdType, 0) {}

void MathConstantsNode::addOwnParameters()
{
    // Labels are appended in table order, which makes option index k name kConstants[k].
    QStringList labels;
    for (const auto& c : math_constants_node::kConstants)
        labels.append(QString::fromLatin1(c.label));
    addParameter(new OptionParameter(ModeParameter, labels, 0, calc::kDirty));
    addParameter(new DoubleParameter(MultiplierParameter, QVariant(1.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(OutputParameter, QVariant(0.0), calc::kDirty));
}

void MathConstantsNode::evaluateValues(NodeCache* cache) const
{
    const int k = cache->integerValue(ModeParameter);
    // An index outside the table uses 0.0 as the constant instead of reading past the array. Index
    // 1 with a multiplier of 0.5 gives 6.283185307179586 * 0.5, which is pi.
    const double c = k >= 0 && k < math_constants_node::kCount ? math_constants_node::kConstants[k].value : 0.0;
    cache->setValue(OutputParameter, QVariant(cache->doubleValue(MultiplierParameter) * c));
}

} // namespace calc
} // namespace krel
