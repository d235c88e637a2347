#include "studio/parameters/option_parameter.h"

#include "kernel/geometry/packed_writes.h"
#include "kernel/geometry/read_strings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace krel {

const QByteArray OptionParameter::TypeName = QByteArrayLiteral("krel.core.parameter.option");

OptionParameter::OptionParameter() : Parameter(0, QVariant(0), 0x82, 1, DataOption) {}

OptionParameter::OptionParameter(DataType type, unsigned int channelCount)
    : Parameter(0, QVariant(0), 0x82, channelCount, type)
{
}

OptionParameter::OptionParameter(const unsigned int& id, const QStringList& options, int index,
                                 unsigned int dirty, unsigned int channelCount, DataType type)
    : Parameter(id, QVariant(index), dirty, channelCount, type), m_options(options)
{
}

bool OptionParameter::setValue(const QVariant& value)
{
    return Parameter::setValue(processValue(value));
}

QVariant OptionParameter::processValue(const QVariant& value) const
{
    bool ok = false;
    int index = value.toInt(&ok);
    if (!ok || index < 0)
        index = 0;
    // Labels come from the language file; without it the list is empty and
    // says nothing about which indices exist, so the index is kept.
    else if (!m_options.isEmpty())
        index = std::min(index, m_options.size() - 1);
    return QVariant(index);
}

double OptionParameter::channelValue(unsigned int channel) const
{
    Q_UNUSED(channel)
    return value().toDouble();
}

QVariant OptionParameter::valuesToVariant(const QList<double>& values) const
{
    if (values.isEmpty())
        return QVariant();
    return QVariant(values.first());
}

QList<double> OptionParameter::variantToValues(const QVariant& value) const
{
    return {std::round(value.toDouble())};
}

unsigned int OptionParameter::memoryUsage() const
{
    unsigned int labels = 0;
    for (const QString& s : m_options)
        labels += unsigned(s.size());
    return Parameter::memoryUsage() + 8 + 2 * labels;
}

unsigned int OptionParameter::valueMemoryUsage(const QVariant& value) const
{
    Q_UNUSED(value)
    return 20;
}

void OptionParameter::copyFrom(Parameter& other)
{
    Parameter::copyFrom(other);
    if (auto* o = dynamic_cast<OptionParameter*>(&other))
        m_options = o->m_options;
}

void OptionParameter::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    Parameter::readFromStream(stream, version);
    // Read label by label: Qt's list reader reserves room for the stored
    // count before it knows whether the data holds that many.
    quint32 count = 0;
    stream >> count;
    QStringList options;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QString label;
        stream >> label;
        if (stream.status() == QDataStream::Ok)
            options.append(label);
    }
    if (stream.status() != QDataStream::Ok)
        return;
    // A project holds the same few option lists in every layer: a list read
    // equal to one read before shares its labels instead of keeping a copy
    // of its own.
    m_options = sharedReadStringList(options);
}

void OptionParameter::writeToStream(QDataStream& stream)
{
    Parameter::writeToStream(stream);
    PackedWrites out(stream);
    out << qint32(m_options.size());
    for (const QString& s : m_options)
        out << s;
}

} // namespace krel
