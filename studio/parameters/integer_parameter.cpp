/*
 * Keeps a number whole and inside its int32 bounds. `setValue` is the path to storage: the variant
 * is rounded by `variantToValues`, clamped, and handed to the base. `shiftValue` only computes a
 * dragged value, which may still be fractional.
 */
#include "studio/parameters/integer_parameter.h"

#include "studio/parameters/abstract_parameter_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace krel {

const QByteArray IntegerParameter::TypeName = QByteArrayLiteral("krel.core.parameter.integer");

IntegerParameter::IntegerParameter()
    : NumericParameter(0u, QVariant(0), 0x82u, 1u, DataInteger)
{
}

IntegerParameter::IntegerParameter(DataType type, unsigned int channelCount)
    : NumericParameter(0u, QVariant(0), 0x82u, channelCount, type)
{
}

IntegerParameter::IntegerParameter(const unsigned int& id, const QVariant& value, unsigned int dirty,
                                   unsigned int channelCount, DataType type)
    : NumericParameter(id, value, dirty, channelCount, type)
{
}

double IntegerParameter::clamp(double v) const
{
    // NaN counts as 0 so that the int conversion below stays defined.
    if (std::isnan(v))
        v = 0.0;
    return std::min(std::max(v, double(m_minimum)), double(m_maximum));
}

bool IntegerParameter::setValue(const QVariant& value)
{
    QList<double> values = variantToValues(value);
    // Clamping comes before the cast because converting a double outside the int32 range is
    // undefined. With bounds 0 and 10, 12.6 is rounded to 13 and stored as 10.
    for (double& v : values)
        v = double(qint32(clamp(v)));
    return Parameter::setValue(valuesToVariant(values));
}

QVariant IntegerParameter::shiftValue(const QVariant& value, const point_d& delta, int part)
{
    Q_UNUSED(part)
    double step;
    // With a bound left at its extreme the range says nothing useful about step size, so the
    // display scale is used. Otherwise 400 units of `delta.x` cross the range: bounds 0 and 100
    // give 0.25 a unit, while 0 and 4 would give 0.01 and are raised to 0.025.
    if (m_minimum == Lowest || m_maximum == Highest)
        step = displayScale();
    else
        step = std::max(0.025, (double(m_maximum) - double(m_minimum)) / 400.0);
    // The clamp applies before the step is added, so the result can lie past a bound.
    return QVariant(clamp(value.toDouble()) + step * delta.x);
}

QVariant IntegerParameter::processValue(const QVariant& value) const
{
    return QVariant(std::min(std::max(value.toInt(), m_minimum), m_maximum));
}

QList<double> IntegerParameter::variantToValues(const QVariant& value) const
{
    // std::round rounds halves away from zero: 2.5 -> 3, -2.5 -> -3.
    return {std::round(value.toDouble())};
}

unsigned int IntegerParameter::memoryUsage() const
{
    return Parameter::memoryUsage() + 12;
}

unsigned int IntegerParameter::valueMemoryUsage(const QVariant& value) const
{
    Q_UNUSED(value)
    return 20;
}

} // namespace krel
