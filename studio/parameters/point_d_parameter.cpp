#include "studio/parameters/point_d_parameter.h"

namespace krel {

const QByteArray PointDParameter::TypeName = QByteArrayLiteral("krel.core.parameter.point_d");

PointDParameter::PointDParameter() : LinkableDoubleParameter(DataPoint, 2) {}

PointDParameter::PointDParameter(const unsigned int& id, const point_d& value, unsigned int dirty)
    : LinkableDoubleParameter(id, QVariant::fromValue(value), dirty, 2, DataPoint)
{
}

int PointDParameter::channelKind() const
{
    return 3;
}

QVariant PointDParameter::shiftValue(const QVariant& value, const point_d& delta, int part)
{
    Q_UNUSED(part)
    const double s = displayScale();
    const QList<double> v = variantToValues(value);
    return QVariant::fromValue(point_d(v[0] + s * delta.x, v[1] + s * delta.y));
}

QVariant PointDParameter::processValue(const QVariant& value) const
{
    // Held to the bounds as `setValue` would hold it: a value that arrives
    // through a connection is read as the node would store it.
    if (value.userType() != qMetaTypeId<point_d>())
        return value;
    const QList<double> v = variantToValues(value);
    return QVariant::fromValue(point_d(clamp(v[0]), clamp(v[1])));
}

double PointDParameter::channelValue(unsigned int channel) const
{
    const QList<double> v = variantToValues(value());
    return channel == 0 ? v[0] : v[1];
}

QVariant PointDParameter::valuesToVariant(const QList<double>& values) const
{
    return QVariant::fromValue(point_d(values.value(0), values.value(1)));
}

QList<double> PointDParameter::variantToValues(const QVariant& value) const
{
    // Only a stored point counts. The point is read in place: a by-value
    // cast would go through the point's default constructor, which leaves
    // x and y unset.
    if (value.userType() != qMetaTypeId<point_d>() || !value.constData())
        return {0.0, 0.0};
    const auto* p = static_cast<const point_d*>(value.constData());
    return {p->x, p->y};
}

} // namespace krel
