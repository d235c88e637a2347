/*
 * Adds two flags to the decimal parameter, whether its channels can be linked and whether they
 * are, and carries them through copies and records. Copying, reading and writing each run the base
 * version first, so the flags follow the base data in a record and must be read in the order they
 * are written.
 */
#include "studio/parameters/linkable_double_parameter.h"

#include "kernel/geometry/packed_writes.h"

#include <typeinfo>

namespace krel {

unsigned int LinkableDoubleParameter::memoryUsage() const
{
    return DoubleParameter::memoryUsage() + 20;
}

unsigned int LinkableDoubleParameter::valueMemoryUsage(const QVariant& value) const
{
    Q_UNUSED(value)
    return 32;
}

void LinkableDoubleParameter::copyFrom(Parameter& other)
{
    DoubleParameter::copyFrom(other);
    // Flags are taken only from a parameter of the same kind.
    if (typeid(other) == typeid(*this)) {
        const auto& o = static_cast<const LinkableDoubleParameter&>(other);
        m_canLinkValues = o.m_canLinkValues;
        m_valuesLinked = o.m_valuesLinked;
    }
}

void LinkableDoubleParameter::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    DoubleParameter::readFromStream(stream, version);
    // Both flags are read into locals, so a record that ends early leaves the current pair
    // untouched.
    bool canLink = false;
    bool linked = false;
    stream >> canLink >> linked;
    if (stream.status() != QDataStream::Ok)
        return;
    m_canLinkValues = canLink;
    m_valuesLinked = linked;
}

void LinkableDoubleParameter::writeToStream(QDataStream& stream)
{
    DoubleParameter::writeToStream(stream);
    PackedWrites out(stream);
    out << m_canLinkValues << m_valuesLinked;
}

void LinkableDoubleParameter::setCanLinkValues(bool on)
{
    // Runs even when the flag already has this value; only a real change goes on to
    // `updateMetadata`.
    noteChange();
    if (m_canLinkValues == on)
        return;
    m_canLinkValues = on;
    updateMetadata();
}

void LinkableDoubleParameter::setIsValuesLinked(bool on)
{
    noteChange();
    if (m_valuesLinked == on)
        return;
    m_valuesLinked = on;
    updateMetadata();
}

} // namespace krel
