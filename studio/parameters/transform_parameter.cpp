/*
 * Handles a layer transform as seven doubles in the fixed order tx, ty, sx, sy, rot, px, py.
 * variantToValues and valuesToVariant convert between the two forms, and clamping and channel
 * reads build on them. Both functions and the channel names must keep the same order, or values
 * land in the wrong channel.
 */
#include "studio/parameters/transform_parameter.h"

namespace krel {

namespace {

LayerTransform toTransform(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<LayerTransform>())
        return value.value<LayerTransform>();
    // A value that cannot be converted gives a default transform, so callers get seven channels
    // whatever the variant holds.
    if (value.canConvert<LayerTransform>())
        return value.value<LayerTransform>();
    return LayerTransform();
}

} // namespace

const QByteArray TransformParameter::TypeName = QByteArrayLiteral("krel.core.parameter.transform");

TransformParameter::TransformParameter() : DoubleParameter(DataTransform, 7) {}

TransformParameter::TransformParameter(const unsigned int& id, const LayerTransform& value,
                                       unsigned int dirty)
    : DoubleParameter(id, QVariant::fromValue(value), dirty, 7, DataTransform)
{
}

QVariant TransformParameter::shiftValue(const QVariant& value, const point_d& delta, int part)
{
    const double s = displayScale();
    LayerTransform t = toTransform(value);
    // The part picks what moves: at a display scale of 0.5, a delta of (10, 4) on part 0 adds 5 to
    // tx and 2 to ty. Rotation uses only the horizontal delta, and an unknown part changes
    // nothing. The result is not clamped here.
    switch (part) {
    case 0:
        t.tx += s * delta.x;
        t.ty += s * delta.y;
        break;
    case 1:
        t.sx += s * delta.x;
        t.sy += s * delta.y;
        break;
    case 2:
        t.rot += s * delta.x;
        break;
    case 3:
        t.px += s * delta.x;
        t.py += s * delta.y;
        break;
    default:
        break;
    }
    return QVariant::fromValue(t);
}

// A value of another type is returned untouched, as toTransform could replace it with a default
// transform.
QVariant TransformParameter::processValue(const QVariant& value) const
{
    // Every channel held to the bounds, as `setValue` stores it.
    if (value.userType() != qMetaTypeId<LayerTransform>())
        return value;
    QList<double> values = variantToValues(value);
    for (double& v : values)
        v = clamp(v);
    return valuesToVariant(values);
}

double TransformParameter::channelValue(unsigned int channel) const
{
    const QList<double> v = variantToValues(value());
    // A channel past the last falls back to tx, while channelName gives an empty string for it.
    return channel <= 6 ? v[int(channel)] : v[0];
}

QVariant TransformParameter::valuesToVariant(const QList<double>& values) const
{
    // Supplies the fields a short list lacks: two values set tx and ty, and the other five keep
    // their defaults.
    const LayerTransform d;
    LayerTransform t;
    t.tx = values.value(0, d.tx);
    t.ty = values.value(1, d.ty);
    t.sx = values.value(2, d.sx);
    t.sy = values.value(3, d.sy);
    t.rot = values.value(4, d.rot);
    t.px = values.value(5, d.px);
    t.py = values.value(6, d.py);
    return QVariant::fromValue(t);
}

QList<double> TransformParameter::variantToValues(const QVariant& value) const
{
    const LayerTransform t = toTransform(value);
    return {t.tx, t.ty, t.sx, t.sy, t.rot, t.px, t.py};
}

unsigned int TransformParameter::valueMemoryUsage(const QVariant& value) const
{
    Q_UNUSED(value)
    return 72;
}

QString TransformParameter::channelName(unsigned int channel) const
{
    static const char* const names[] = {"tx", "ty", "sx", "sy", "rot", "px", "py"};
    return channel <= 6 ? QString::fromLatin1(names[channel]) : QString();
}

} // namespace krel
