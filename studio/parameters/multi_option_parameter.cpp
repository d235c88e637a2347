/*
 * Keeps a list of option labels beside a selection, which is the parameter's value. The base class
 * copies and records the selection; the labels follow it here, in a record as a count and then one
 * string each.
 */
#include "studio/parameters/multi_option_parameter.h"

#include "kernel/geometry/packed_writes.h"

#include "studio/parameters/variant_value.h"

namespace krel {

namespace {

unsigned int selectedCount(const QVariant& value)
{
    return unsigned(variantAs(value, MultiOptionSelection()).indices().size());
}

} // namespace

MultiOptionParameter::MultiOptionParameter() = default;

MultiOptionParameter::MultiOptionParameter(const unsigned int& id, const QStringList& options,
                                           const MultiOptionSelection& selection, unsigned int dirty)
    : Parameter(id, QVariant::fromValue(selection), dirty, 0, DataMultiOption), m_options(options)
{
}

unsigned int MultiOptionParameter::memoryUsage() const
{
    // Three selected options add 4 * 3 + 8 = 20 bytes to the base figure; the labels are not
    // counted.
    return Parameter::memoryUsage() + 4 * selectedCount(value()) + 8;
}

unsigned int MultiOptionParameter::valueMemoryUsage(const QVariant& value) const
{
    return 4 * selectedCount(value) + 24;
}

void MultiOptionParameter::copyFrom(Parameter& other)
{
    Parameter::copyFrom(other);
    if (auto* o = dynamic_cast<MultiOptionParameter*>(&other))
        m_options = o->m_options;
}

void MultiOptionParameter::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    Parameter::readFromStream(stream, version);
    // Label by label: Qt's list reader reserves room for the stored count
    // before it knows whether the data holds that many.
    quint32 count = 0;
    stream >> count;
    // The loop ends at the first failed read, so an oversized count costs no more than the labels
    // really present. The held labels are replaced only when the whole list was read.
    QStringList options;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QString label;
        stream >> label;
        if (stream.status() == QDataStream::Ok)
            options.append(label);
    }
    if (stream.status() != QDataStream::Ok)
        return;
    m_options = options;
}

void MultiOptionParameter::writeToStream(QDataStream& stream)
{
    Parameter::writeToStream(stream);
    PackedWrites out(stream);
    // The count is written as 32 bits to match the reader's `quint32`.
    out << quint32(m_options.size());
    for (const QString& label : m_options)
        out << label;
}

} // namespace krel
