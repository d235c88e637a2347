/*
 * Adapts the two-channel double parameter to a size_d value, with width as the first channel and
 * height as the second. The conversions between variant, channel and value list all keep that
 * order and must stay in step. It also carries two flags about linking the values, which are
 * stored, copied and streamed here but do not alter the value in any method below.
 */
#include "studio/graph/size_d_parameter.h"

#include "studio/graph/variant_value.h"

namespace krel {

const QByteArray SizeDParameter::TypeName = QByteArrayLiteral("krel.core.parameter.size_d");

SizeDParameter::SizeDParameter() : DoubleParameter(DataSize, 2) {}

SizeDParameter::SizeDParameter(const unsigned int& id, const size_d& value, unsigned int dirty)
    : DoubleParameter(id, QVariant::fromValue(value), dirty, 2, DataSize)
{
}

int SizeDParameter::channelKind() const
{
    return 3;
}

QVariant SizeDParameter::shiftValue(const QVariant& value, const point_d& delta, int part)
{
    Q_UNUSED(part)
    const double step = displayScale();
    // Both dimensions move whatever part is given. With a display scale of 0.5, a delta of (4, -2)
    // takes a size of 10 by 10 to 12 by 9.
    const size_d s = variantAs(value, size_d());
    return QVariant::fromValue(size_d(s.width + step * delta.x, s.height + step * delta.y));
}

QVariant SizeDParameter::processValue(const QVariant& value) const
{
    return value;
}

double SizeDParameter::channelValue(unsigned int channel) const
{
    const size_d s = variantAs(value(), size_d());
    // Any channel other than 0 reads the height.
    return channel == 0 ? s.width : s.height;
}

QVariant SizeDParameter::valuesToVariant(const QList<double>& values) const
{
    // QList::value gives 0 for a missing index, so a list holding only 3 becomes 3 by 0 and an
    // empty list 0 by 0.
    return QVariant::fromValue(size_d(values.value(0), values.value(1)));
}

QList<double> SizeDParameter::variantToValues(const QVariant& value) const
{
    const size_d s = variantAs(value, size_d());
    return {s.width, s.height};
}

unsigned int SizeDParameter::memoryUsage() const
{
    return DoubleParameter::memoryUsage() + 20;
}

unsigned int SizeDParameter::valueMemoryUsage(const QVariant& value) const
{
    Q_UNUSED(value)
    return 32;
}

void SizeDParameter::copyFrom(Parameter& other)
{
    DoubleParameter::copyFrom(other);
    // The link flags are the user's choice: copies and undone nodes keep them.
    if (auto* o = dynamic_cast<SizeDParameter*>(&other)) {
        // The fields are set directly, so unlike the setters this makes no updateMetadata call. A
        // source of another parameter kind leaves both flags alone.
        m_canLinkValues = o->m_canLinkValues;
        m_valuesLinked = o->m_valuesLinked;
    }
}

void SizeDParameter::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    DoubleParameter::readFromStream(stream, version);
    // The flags go into locals first, so a stream that ends early leaves both members unchanged
    // instead of setting one. The base part has been read by then and is not rolled back.
    bool canLink = false;
    bool linked = false;
    stream >> canLink >> linked;
    if (stream.status() != QDataStream::Ok)
        return;
    m_canLinkValues = canLink;
    m_valuesLinked = linked;
}

void SizeDParameter::writeToStream(QDataStream& stream)
{
    // The base part must come first, as the reader takes it first.
    DoubleParameter::writeToStream(stream);
    stream << m_canLinkValues << m_valuesLinked;
}

void SizeDParameter::setCanLinkValues(bool on)
{
    // Setting the same state again returns early, so metadata is updated only on a change.
    if (m_canLinkValues == on)
        return;
    m_canLinkValues = on;
    updateMetadata();
}

void SizeDParameter::setIsValuesLinked(bool on)
{
    if (m_valuesLinked == on)
        return;
    m_valuesLinked = on;
    updateMetadata();
}

} // namespace krel
