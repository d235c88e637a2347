/*
 * Clamps decimal values and turns drags into value steps. setValue goes through the virtual
 * variantToValues and valuesToVariant, so a derived kind with several channels gets each one
 * clamped by overriding those two. shiftValue only proposes a value; the clamping of the result is
 * left to setValue or processValue.
 */
#include "studio/parameters/double_parameter.h"

#include "studio/parameters/abstract_parameter_model.h"

#include <algorithm>
#include <limits>

namespace krel {

const QByteArray DoubleParameter::TypeName = QByteArrayLiteral("krel.core.parameter.double");

DoubleParameter::DoubleParameter()
    : NumericParameter(0u, QVariant(0.0), 0x82u, 1u, DataDecimal)
{
}

DoubleParameter::DoubleParameter(DataType type, unsigned int channelCount, const QByteArray& customType)
    : NumericParameter(0u, QVariant(), 2u, channelCount, type, customType)
{
    // During construction this runs DoubleParameter's own setValue, even for a derived class. A
    // kind with another value type has to set its own start value, as ColorParameter does.
    setValue(QVariant(0.0));
}

DoubleParameter::DoubleParameter(const unsigned int& id, const QVariant& value, unsigned int dirty,
                                 unsigned int channelCount, DataType type, const QByteArray& customType)
    : NumericParameter(id, value, dirty, channelCount, type, customType)
{
}

DoubleParameter::~DoubleParameter() = default;

double DoubleParameter::clamp(double v) const
{
    // If the minimum is above the maximum, the maximum wins.
    return std::min(std::max(v, m_minimum), m_maximum);
}

bool DoubleParameter::setValue(const QVariant& value)
{
    QList<double> values = variantToValues(value);
    for (double& v : values)
        v = clamp(v);
    return Parameter::setValue(valuesToVariant(values));
}

QVariant DoubleParameter::shiftValue(const QVariant& value, const point_d& delta, int part)
{
    Q_UNUSED(part)
    double step;
    // With both bounds set and less than 10 apart, a drag of 400 covers the whole range: for 0..1
    // the step is 0.0025, so delta.x 100 adds 0.25. Otherwise the display scale is the step.
    if (m_minimum > Lowest && m_maximum < Highest && m_maximum - m_minimum < 10.0)
        step = (m_maximum - m_minimum) / 400.0;
    else
        step = displayScale();
    return QVariant(clamp(value.toDouble()) + step * delta.x);
}

QVariant DoubleParameter::processValue(const QVariant& value) const
{
    return QVariant(clamp(value.toDouble()));
}

QList<double> DoubleParameter::variantToValues(const QVariant& value) const
{
    return {value.toDouble()};
}

unsigned int DoubleParameter::memoryUsage() const
{
    // Four channels add 8 * 4 + 24 = 56 to the base figure.
    return Parameter::memoryUsage() + 8 * channelCount() + 24;
}

unsigned int DoubleParameter::valueMemoryUsage(const QVariant& value) const
{
    Q_UNUSED(value)
    return 24;
}

void DoubleParameter::setUnit(Unit unit)
{
    noteChange();
    storeUnit(unit);
    updateMetadata();
}

} // namespace krel
