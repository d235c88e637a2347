/*
 * Stores a colour as five decimals and rebuilds it in m_format. setValue takes over the format of
 * the incoming colour; the base class then splits the colour with variantToValues, clamps the
 * numbers and calls valuesToVariant, which reads m_format. The same format picks the channel names
 * and goes into the stream after the base class's part.
 */
#include "studio/parameters/color_parameter.h"

#include "kernel/geometry/packed_writes.h"

#include <algorithm>

namespace krel {

namespace {

Color toColor(const QVariant& value)
{
    return value.value<Color>();
}

double toUnitRange(double v)
{
    return std::min(std::max(v, 0.0), 1.0);
}

} // namespace

const QByteArray ColorParameter::TypeName = QByteArrayLiteral("krel.core.parameter.color");

ColorParameter::ColorParameter() : DoubleParameter(DataColor, 5)
{
    setMinimum(0.0);
    setMaximum(1.0);
    // The base constructor leaves a plain decimal 0.0, since its setValue call cannot reach this
    // class's overrides. The opaque red is set here, once the bounds are in place.
    setValue(QVariant::fromValue(Color(1.0, 0.0, 0.0, 0.0, 1.0, Color::RGB)));
}

ColorParameter::ColorParameter(const unsigned int& id, const Color& value, unsigned int dirty)
    : DoubleParameter(id, QVariant::fromValue(value), dirty, 5, DataColor)
{
    setMinimum(0.0);
    setMaximum(1.0);
}

bool ColorParameter::setValue(const QVariant& value)
{
    // The format must be taken over before the base call, because valuesToVariant builds the
    // stored colour with it. In the other order, an HSV colour set on an RGB parameter would have
    // its hue, saturation and value stored as red, green and blue.
    const int format = toColor(value).format;
    if (format >= Color::RGB && format <= Color::HSV)
        m_format = Color::ColorFormat(format);
    return DoubleParameter::setValue(value);
}

QVariant ColorParameter::shiftValue(const QVariant& value, const point_d& delta, int part)
{
    Q_UNUSED(part)
    Color c = toColor(value);
    // The drag works on HSV, so the result is HSV whatever came in; passing it to setValue
    // switches m_format to HSV too.
    if (c.format != Color::HSV)
        c = c.convertedTo(Color::HSV);
    // A horizontal drag of 20 changes the value by 0.1; a vertical one does the same to the
    // saturation.
    c.setValue(c.getValue() + delta.x / 200.0);
    c.setSaturation(c.getSaturation() + delta.y / 200.0);
    return QVariant::fromValue(c);
}

QVariant ColorParameter::processValue(const QVariant& value) const
{
    // Channels held to the bounds as `setValue` stores them; the colour
    // keeps its own format.
    if (value.userType() != qMetaTypeId<Color>())
        return value;
    Color c = toColor(value);
    for (double& channel : c.channels)
        channel = clamp(channel);
    c.setAlpha(clamp(c.alpha()));
    return QVariant::fromValue(c);
}

double ColorParameter::channelValue(unsigned int channel) const
{
    if (channel > 4)
        return 0.0;
    return variantToValues(value()).value(int(channel));
}

QVariant ColorParameter::valuesToVariant(const QList<double>& values) const
{
    // Held to 0..1 here as well, so wider bounds on the parameter cannot let a larger component
    // through. Missing entries count as 0, including alpha.
    Color c(toUnitRange(values.value(0)), toUnitRange(values.value(1)), toUnitRange(values.value(2)), toUnitRange(values.value(3)),
            toUnitRange(values.value(4)), m_format, false);
    return QVariant::fromValue(c);
}

QList<double> ColorParameter::variantToValues(const QVariant& value) const
{
    const Color c = toColor(value);
    return {c.channels[0], c.channels[1], c.channels[2], c.channels[3], c.alpha()};
}

unsigned int ColorParameter::memoryUsage() const
{
    return DoubleParameter::memoryUsage() + 48;
}

unsigned int ColorParameter::valueMemoryUsage(const QVariant& value) const
{
    Q_UNUSED(value)
    return 64;
}

QString ColorParameter::channelName(unsigned int channel) const
{
    if (channel > 4)
        return QString();
    static const char* const rgb[] = {"red", "green", "blue", "empty", "alpha"};
    static const char* const hsl[] = {"hue", "saturation", "lightness", "empty", "alpha"};
    static const char* const hsv[] = {"hue", "saturation", "value", "empty", "alpha"};
    // A format without a name table gives an empty name.
    switch (m_format) {
    case Color::RGB: return QString::fromLatin1(rgb[channel]);
    case Color::HSL: return QString::fromLatin1(hsl[channel]);
    case Color::HSV: return QString::fromLatin1(hsv[channel]);
    default: return QString();
    }
}

void ColorParameter::copyFrom(Parameter& other)
{
    DoubleParameter::copyFrom(other);
    // Another kind of parameter has no colour format to give, so m_format then stays as it was.
    if (auto* o = dynamic_cast<ColorParameter*>(&other))
        m_format = o->m_format;
}

void ColorParameter::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    DoubleParameter::readFromStream(stream, version);
    qint32 format = 0;
    stream >> format;
    // On a failed read m_format keeps its earlier value, though the base class has already read
    // its part.
    if (stream.status() != QDataStream::Ok)
        return;
    // Only the four formats exist; another number is a damaged record.
    if (format < Color::RGB || format > Color::HSV) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    m_format = Color::ColorFormat(format);
}

void ColorParameter::writeToStream(QDataStream& stream)
{
    // The base part goes first, matching the order in readFromStream.
    DoubleParameter::writeToStream(stream);
    PackedWrites out(stream);
    out << qint32(m_format);
}

} // namespace krel
