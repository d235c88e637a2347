/*
 * Writes a number as text in one of three ways: floored, rounded or as a decimal with a chosen
 * precision. evaluateValues does the rounding itself and leaves the digits of whole numbers to
 * wholeNumberText, so that function expects a value with no fraction. The decimal mode goes
 * straight to QString::number, and it alone uses the precision.
 */
#include "plugins/calc/nodes/number_to_text_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/string_parameter.h"

#include <cmath>
#include <limits>

namespace krel {
namespace calc {

namespace number_to_text_node {

// A whole number in decimal digits. Beyond 32 bits it is written whole
// from the double (a conversion to int would be undefined there), and
// not-a-number and the infinities keep their usual names.
QString wholeNumberText(double n)
{
    // Both special cases must come before the cast to int below, which is defined just for values
    // that fit.
    if (std::isnan(n))
        return QStringLiteral("nan");
    if (std::isinf(n))
        return n < 0.0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // Going through int also drops the sign of a negative zero: -0.3 rounds to -0.0 and is written
    // as "0".
    if (n >= double(std::numeric_limits<qint32>::min()) && n <= double(std::numeric_limits<qint32>::max()))
        return QString::number(int(n));
    // The 'f' format with no decimals avoids an exponent, so 4294967296 is written with all its
    // digits.
    return QString::number(n, 'f', 0);
}

} // namespace number_to_text_node

const QByteArray NumberToTextNode::IdType = QByteArrayLiteral("krel.plugin.node.number_to_text");

const ParameterRow NumberToTextNodeRows[] = {
    {NumberToTextNode::NumberParameter, plain("Number"), 0, 0},
    {NumberToTextNode::ModeParameter, plain("Mode"), 0, 0},
    {NumberToTextNode::PrecisionParameter, plain("Precision"), 0, 0},
    {NumberToTextNode::OutputParameter, plain("Output"), 0, ReadOnly},
};

NumberToTextNode::NumberToTextNode() : RowsGroupParameterNode(NumberToTextNodeRows, IdType, 0) {}

void NumberToTextNode::addOwnParameters()
{
    addExposedParameter(new DoubleParameter(NumberParameter, QVariant(0.0), calc::kDirty));
    addParameter(new OptionParameter(
        ModeParameter,
        {QStringLiteral("Integer (Floored)"), QStringLiteral("Integer (Rounded)"), QStringLiteral("Decimal")}, 0,
        calc::kDirty));
    addParameter(IntegerParameter::createBounded(PrecisionParameter, QVariant(3), 1, 16, calc::kDirty));
    addOutputParameter(new StringParameter(OutputParameter, QString(), calc::kDirty));
}

void NumberToTextNode::evaluateValues(NodeCache* cache) const
{
    const double x = cache->doubleValue(NumberParameter);
    QString text;
    switch (cache->integerValue(ModeParameter)) {
    // floor goes down, not towards zero, so -2.5 gives "-3". round in the next case takes halves
    // away from zero: 2.5 gives "3" and -2.5 gives "-3".
    case 0: text = number_to_text_node::wholeNumberText(std::floor(x)); break;
    case 1: text = number_to_text_node::wholeNumberText(std::round(x)); break;
    // In the 'g' format the precision counts significant digits, not decimals. With 3, 3.14159
    // gives "3.14" and 1234.5 gives "1.23e+03".
    case 2: text = QString::number(x, 'g', cache->integerValue(PrecisionParameter)); break;
    // An unknown mode leaves the text empty, and that empty text is still written to the output.
    default: break;
    }
    cache->setValue(OutputParameter, QVariant(text));
}

} // namespace calc
} // namespace krel
