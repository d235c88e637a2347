/*
 * Keeps a flag in the base value and lets animation code see it as a number through three
 * conversion overrides.
 */
#include "studio/parameters/bool_parameter.h"

#include <cmath>

namespace krel {

const QByteArray BoolParameter::TypeName = QByteArrayLiteral("krel.core.parameter.bool");

BoolParameter::BoolParameter() : Parameter(0, QVariant(false), 0x82, 1, DataBool) {}

BoolParameter::BoolParameter(DataType type, unsigned int channelCount)
    : Parameter(0, QVariant(false), 0x82, channelCount, type)
{
}

BoolParameter::BoolParameter(const unsigned int& id, bool value, unsigned int dirty,
                             unsigned int channelCount, DataType type)
    : Parameter(id, QVariant(value), dirty, channelCount, type)
{
}

double BoolParameter::channelValue(unsigned int channel) const
{
    Q_UNUSED(channel)
    return value().toDouble();
}

// An empty list gives an invalid variant, and values after the first are ignored. The result holds
// a double rather than a bool.
QVariant BoolParameter::valuesToVariant(const QList<double>& values) const
{
    if (values.isEmpty())
        return QVariant();
    return QVariant(values.first());
}

// Rounding pulls in-between curve values to a whole number: 0.4 gives 0 and 0.5 gives 1.
QList<double> BoolParameter::variantToValues(const QVariant& value) const
{
    return {std::round(value.toDouble())};
}

} // namespace krel
