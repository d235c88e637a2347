/*
 * Stores a size_d as two linkable decimal channels, width first and height second. Both list
 * conversions and channelValue rely on that order.
 */
#include "studio/parameters/size_d_parameter.h"

#include "studio/parameters/variant_value.h"

namespace krel {

const QByteArray SizeDParameter::TypeName = QByteArrayLiteral("krel.core.parameter.size_d");

SizeDParameter::SizeDParameter() : LinkableDoubleParameter(DataSize, 2) {}

SizeDParameter::SizeDParameter(const unsigned int& id, const size_d& value, unsigned int dirty)
    : LinkableDoubleParameter(id, QVariant::fromValue(value), dirty, 2, DataSize)
{
}

int SizeDParameter::channelKind() const
{
    return 3;
}

// The delta is multiplied by the display scale before it is added: at scale 2, delta (3, 4) takes
// a size of 10 by 20 to 16 by 28.
QVariant SizeDParameter::shiftValue(const QVariant& value, const point_d& delta, int part)
{
    Q_UNUSED(part)
    const double step = displayScale();
    const size_d s = variantAs(value, size_d());
    return QVariant::fromValue(size_d(s.width + step * delta.x, s.height + step * delta.y));
}

// The value passes through unchanged, with no check of its type or range.
QVariant SizeDParameter::processValue(const QVariant& value) const
{
    return value;
}

double SizeDParameter::channelValue(unsigned int channel) const
{
    const size_d s = variantAs(value(), size_d());
    // Any channel other than 0 reads as the height.
    return channel == 0 ? s.width : s.height;
}

QVariant SizeDParameter::valuesToVariant(const QList<double>& values) const
{
    // A missing entry becomes 0.
    return QVariant::fromValue(size_d(values.value(0), values.value(1)));
}

QList<double> SizeDParameter::variantToValues(const QVariant& value) const
{
    const size_d s = variantAs(value, size_d());
    return {s.width, s.height};
}

} // namespace krel
