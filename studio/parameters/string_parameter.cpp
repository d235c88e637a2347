/*
 * Keeps a text together with a length limit that is copied and streamed along with the parameter.
 * The limit cuts the text only when it is set.
 */
#include "studio/parameters/string_parameter.h"

#include "kernel/geometry/packed_writes.h"

namespace krel {

const QByteArray StringParameter::TypeName = QByteArrayLiteral("krel.core.parameter.string");

StringParameter::StringParameter() : Parameter(0, QVariant(), 0x82, 0, DataText) {}

StringParameter::StringParameter(const unsigned int& id, const QString& value, unsigned int dirty)
    : Parameter(id, QVariant(value), dirty, 0, DataText)
{
}

unsigned int StringParameter::memoryUsage() const
{
    return Parameter::memoryUsage() + 2 * unsigned(value().toString().size());
}

unsigned int StringParameter::valueMemoryUsage(const QVariant& value) const
{
    // Two bytes per UTF-16 unit plus a fixed 16: ten characters count as 36.
    return 2 * unsigned(value.toString().size()) + 16;
}

void StringParameter::copyFrom(Parameter& other)
{
    Parameter::copyFrom(other);
    if (auto* o = dynamic_cast<StringParameter*>(&other))
        m_maxLength = o->m_maxLength;
}

void StringParameter::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    Parameter::readFromStream(stream, version);
    qint32 length = 0;
    // Read into a local after the base fields, the order writeToStream uses, so a short stream
    // leaves the old limit in place.
    stream >> length;
    if (stream.status() != QDataStream::Ok)
        return;
    m_maxLength = length;
}

void StringParameter::writeToStream(QDataStream& stream)
{
    Parameter::writeToStream(stream);
    PackedWrites out(stream);
    out << qint32(m_maxLength);
}

void StringParameter::setMaxLength(int length)
{
    noteChange();
    m_maxLength = length;
    // With a limit of 4, "abcdef" becomes "abcd"; a shorter text stays whole.
    setValue(QVariant(value().toString().left(length)));
}

} // namespace krel
