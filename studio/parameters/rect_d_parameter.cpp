/*
 * Stores a rect_d as four decimal channels in the order x1, y1, x2, y2. Reads go from the variant
 * through variantToValues to a list, and shiftValue returns through valuesToVariant, so both
 * conversions must keep the same order.
 */
#include "studio/parameters/rect_d_parameter.h"

#include "studio/parameters/variant_value.h"

namespace krel {

const QByteArray RectDParameter::TypeName = QByteArrayLiteral("krel.core.parameter.rect_d");

RectDParameter::RectDParameter() : DoubleParameter(DataRectangle, 4) {}

RectDParameter::RectDParameter(const unsigned int& id, const rect_d& value, unsigned int dirty)
    : DoubleParameter(id, QVariant::fromValue(value), dirty, 4, DataRectangle)
{
}

int RectDParameter::channelKind() const
{
    return 3;
}

QVariant RectDParameter::shiftValue(const QVariant& value, const point_d& delta, int part)
{
    QList<double> v = variantToValues(value);
    // Picks the index of the corner's x, with its y right after. With part 1 and delta (5, -2),
    // first is 2 and (10, 20, 30, 40) becomes (10, 20, 35, 38).
    const int first = part == 0 ? 0 : 2;
    v[first] += delta.x;
    v[first + 1] += delta.y;
    return valuesToVariant(v);
}

QVariant RectDParameter::processValue(const QVariant& value) const
{
    return value;
}

double RectDParameter::channelValue(unsigned int channel) const
{
    const QList<double> v = variantToValues(value());
    // A channel past the last reads as x1 instead of indexing outside the list.
    return channel < 4 ? v[int(channel)] : v[0];
}

QVariant RectDParameter::valuesToVariant(const QList<double>& values) const
{
    // Entries missing from a short list become 0.
    return QVariant::fromValue(rect_d(values.value(0), values.value(1), values.value(2), values.value(3)));
}

QList<double> RectDParameter::variantToValues(const QVariant& value) const
{
    // The rendering library's rectangle leaves its fields unset when
    // default-constructed: the fallback is spelled out.
    const rect_d r = variantAs(value, rect_d(0.0, 0.0, 0.0, 0.0));
    return {r.x1, r.y1, r.x2, r.y2};
}

unsigned int RectDParameter::memoryUsage() const
{
    return Parameter::memoryUsage() + 32;
}

unsigned int RectDParameter::valueMemoryUsage(const QVariant& value) const
{
    Q_UNUSED(value)
    return 48;
}

} // namespace krel
