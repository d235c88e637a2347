/*
 * Implements a decimal parameter with a minimum, a maximum and a unit. setValue unpacks the
 * variant into doubles, clamps each and hands the result to the base class; processValue clamps
 * without storing. Setting a limit moves the other one if they would cross, then sends the current
 * value through reapplyValue so that the new range takes effect on it. The limits start at the
 * ends of the double range, which stands for unbounded.
 */
#include "studio/graph/double_parameter.h"

#include "studio/parameters/abstract_parameter_model.h"

#include <algorithm>
#include <limits>

namespace krel {

namespace {

// lowest() is the most negative double; min() would be the smallest positive one and shut out zero
// and everything below.
constexpr double Lowest = std::numeric_limits<double>::lowest();
constexpr double Highest = std::numeric_limits<double>::max();

} // namespace

const QByteArray DoubleParameter::TypeName = QByteArrayLiteral("krel.core.parameter.double");

DoubleParameter::DoubleParameter()
    : Parameter(0, QVariant(0.0), 0x82, 1, DataDecimal), m_minimum(Lowest), m_maximum(Highest)
{
}

DoubleParameter::DoubleParameter(DataType type, unsigned int channelCount, const QByteArray& customType)
    : Parameter(0, QVariant(), 2, channelCount, type, customType), m_minimum(Lowest), m_maximum(Highest)
{
    // Runs in the body because setValue clamps against the limits, which are initialised only
    // after the base class.
    setValue(QVariant(0.0));
}

DoubleParameter::DoubleParameter(const unsigned int& id, const QVariant& value, unsigned int dirty,
                                 unsigned int channelCount, DataType type, const QByteArray& customType)
    : Parameter(id, value, dirty, channelCount, type, customType), m_minimum(Lowest), m_maximum(Highest)
{
}

DoubleParameter::~DoubleParameter() = default;

DoubleParameter* DoubleParameter::createBounded(const unsigned int& id, const QVariant& value,
                                                double minimum, double maximum, unsigned int dirty)
{
    auto* p = new DoubleParameter(id, value, dirty, 1, DataDecimal);
    // Each setter applies its limit to the value in turn: with 7 and a range of 0 to 5, the
    // minimum leaves 7 and the maximum cuts it to 5. If the limits cross, the maximum wins because
    // it is set last: 10 and 5 give a range of 5 to 5.
    p->setMinimum(minimum);
    p->setMaximum(maximum);
    return p;
}

DoubleParameter* DoubleParameter::createBoundedMin(const unsigned int& id, const QVariant& value,
                                                   double minimum, unsigned int dirty)
{
    auto* p = new DoubleParameter(id, value, dirty, 1, DataDecimal);
    p->setMinimum(minimum);
    return p;
}

DoubleParameter* DoubleParameter::createBoundedMax(const unsigned int& id, const QVariant& value,
                                                   double maximum, unsigned int dirty)
{
    auto* p = new DoubleParameter(id, value, dirty, 1, DataDecimal);
    p->setMaximum(maximum);
    return p;
}

double DoubleParameter::clamp(double v) const
{
    return std::min(std::max(v, m_minimum), m_maximum);
}

bool DoubleParameter::setValue(const QVariant& value)
{
    QList<double> values = variantToValues(value);
    for (double& v : values)
        v = clamp(v);
    return Parameter::setValue(valuesToVariant(values));
}

int DoubleParameter::channelKind() const
{
    return 2;
}

QVariant DoubleParameter::shiftValue(const QVariant& value, const point_d& delta, int part)
{
    Q_UNUSED(part)
    double step;
    // A bounded range narrower than 10 is crossed in 400 units of horizontal movement: from 0 to 1
    // the step is 0.0025, so a delta of 40 adds 0.1. Wider or open ranges step by the display
    // scale.
    if (m_minimum > Lowest && m_maximum < Highest && m_maximum - m_minimum < 10.0)
        step = (m_maximum - m_minimum) / 400.0;
    else
        step = displayScale();
    // The sum may pass a limit; setValue clamps it when it is stored.
    return QVariant(clamp(value.toDouble()) + step * delta.x);
}

QVariant DoubleParameter::processValue(const QVariant& value) const
{
    return QVariant(clamp(value.toDouble()));
}

double DoubleParameter::channelValue(unsigned int channel) const
{
    Q_UNUSED(channel)
    return value().toDouble();
}

QVariant DoubleParameter::valuesToVariant(const QList<double>& values) const
{
    if (values.isEmpty())
        return QVariant();
    return QVariant(values.first());
}

QList<double> DoubleParameter::variantToValues(const QVariant& value) const
{
    return {value.toDouble()};
}

unsigned int DoubleParameter::memoryUsage() const
{
    return Parameter::memoryUsage() + 8 * channelCount() + 24;
}

unsigned int DoubleParameter::valueMemoryUsage(const QVariant& value) const
{
    Q_UNUSED(value)
    return 24;
}

void DoubleParameter::copyFrom(Parameter& other)
{
    Parameter::copyFrom(other);
    // Another kind of parameter has no limits or unit to give, so this one keeps its own.
    if (auto* o = dynamic_cast<DoubleParameter*>(&other)) {
        m_minimum = o->m_minimum;
        m_maximum = o->m_maximum;
        m_unit = o->m_unit;
    }
}

void DoubleParameter::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    Parameter::readFromStream(stream, version);
    // Read into locals first, so a record that ends early leaves the limits and unit as they were.
    // The order must match writeToStream.
    double minimum = Lowest;
    double maximum = Highest;
    qint32 unit = 0;
    stream >> minimum >> maximum >> unit;
    if (stream.status() != QDataStream::Ok)
        return;
    m_minimum = minimum;
    m_maximum = maximum;
    m_unit = Unit(unit);
}

void DoubleParameter::writeToStream(QDataStream& stream)
{
    Parameter::writeToStream(stream);
    stream << m_minimum << m_maximum << qint32(m_unit);
}

double DoubleParameter::minimum() const
{
    return m_minimum;
}

double DoubleParameter::maximum() const
{
    return m_maximum;
}

void DoubleParameter::setMinimum(double minimum)
{
    m_minimum = minimum;
    // Takes the maximum along so that the range does not invert: 0 to 5 with a new minimum of 8
    // becomes 8 to 8.
    if (m_maximum < minimum)
        m_maximum = minimum;
    reapplyValue();
}

void DoubleParameter::setMaximum(double maximum)
{
    m_maximum = maximum;
    if (m_minimum > maximum)
        m_minimum = maximum;
    reapplyValue();
}

void DoubleParameter::resetMinimum()
{
    // Widening the range cannot put the current value outside it, so nothing is reapplied.
    m_minimum = Lowest;
}

void DoubleParameter::resetMaximum()
{
    m_maximum = Highest;
}

Unit DoubleParameter::unit() const
{
    return m_unit;
}

void DoubleParameter::setUnit(Unit unit)
{
    m_unit = unit;
    updateMetadata();
}

void DoubleParameter::reapplyValue()
{
    const QVariant current = value();
    // With a model, the value is set through it and not behind its back; without one, setValue
    // does the clamping directly.
    if (AbstractParameterModel* m = model())
        m->setParameterValue(id(), current);
    else
        setValue(current);
}

} // namespace krel
