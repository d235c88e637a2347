/*
 * Adapts the decimal parameter to a four-number value. The inherited setValue splits a bounds with
 * variantToValues, clamps each number and rebuilds it with valuesToVariant, which also puts the
 * corners in order. shiftValue and processValue stay outside that path, so their results are not
 * ordered.
 */
#include "studio/parameters/bounds_d_parameter.h"

#include "studio/parameters/variant_value.h"

#include <utility>

namespace krel {

const QByteArray BoundsDParameter::TypeName = QByteArrayLiteral("krel.core.parameter.bounds_d");

BoundsDParameter::BoundsDParameter() : DoubleParameter(DataBounds, 4) {}

// A reversed bounds passed here is not put in order, because a base constructor cannot reach this
// class's valuesToVariant.
BoundsDParameter::BoundsDParameter(const unsigned int& id, const bounds_d& value, unsigned int dirty)
    : DoubleParameter(id, QVariant::fromValue(value), dirty, 4, DataBounds)
{
}

int BoundsDParameter::channelKind() const
{
    return 3;
}

QVariant BoundsDParameter::shiftValue(const QVariant& value, const point_d& delta, int part)
{
    // With part 2 and delta.x 3, (0, 0, 10, 10) becomes (0, 0, 13, 10). A part outside 0..3 moves
    // nothing.
    QList<double> v = variantToValues(value);
    if (part >= 0 && part < v.size())
        v[part] += delta.x;
    // Built directly: only setValue normalises.
    return QVariant::fromValue(bounds_d(v[0], v[1], v[2], v[3]));
}

QVariant BoundsDParameter::processValue(const QVariant& value) const
{
    return value;
}

double BoundsDParameter::channelValue(unsigned int channel) const
{
    const QList<double> v = variantToValues(value());
    return channel < 4 ? v[int(channel)] : v[0];
}

QVariant BoundsDParameter::valuesToVariant(const QList<double>& values) const
{
    bounds_d b(values.value(0, bounds_d::emptyMin()), values.value(1, bounds_d::emptyMin()),
               values.value(2, bounds_d::emptyMax()), values.value(3, bounds_d::emptyMax()));
    // Each axis is ordered by itself: (10, 0, 4, 5) becomes (4, 0, 10, 5).
    if (b.x1 > b.x2)
        std::swap(b.x1, b.x2);
    if (b.y1 > b.y2)
        std::swap(b.y1, b.y2);
    return QVariant::fromValue(b);
}

QList<double> BoundsDParameter::variantToValues(const QVariant& value) const
{
    const bounds_d b = variantAs(value, bounds_d());
    return {b.x1, b.y1, b.x2, b.y2};
}

unsigned int BoundsDParameter::memoryUsage() const
{
    return DoubleParameter::memoryUsage() + 32;
}

unsigned int BoundsDParameter::valueMemoryUsage(const QVariant& value) const
{
    Q_UNUSED(value)
    return 48;
}

} // namespace krel
