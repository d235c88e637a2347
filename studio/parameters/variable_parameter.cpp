/*
 * Keeps a variable's name as the string value of the base class, and its type, element kind,
 * source port and proposed name in a private record beside it. Copying and streaming let the base
 * class go first and then handle the record, so both halves travel together. The setters call
 * noteChange before they write to the record.
 */
#include "studio/parameters/variable_parameter.h"

namespace krel {

struct VariableParameter::Record
{
    QString defaultValue;
    VariableType type = VariableDouble;
    Component component = PointComponent;
    unsigned int portId = DefaultInputPort;
};

const QByteArray VariableParameter::TypeName = QByteArrayLiteral("krel.core.parameter.variable");

VariableParameter::VariableParameter() : m_record(new Record) {}

VariableParameter::VariableParameter(const unsigned int& id, VariableType type, Component component,
                                     unsigned int portId, const QString& defaultValue, const QString& value,
                                     unsigned int dirty)
    : Parameter(id, QVariant(value), dirty, 0, DataVariable), m_record(new Record)
{
    m_record->defaultValue = defaultValue;
    m_record->type = type;
    m_record->component = component;
    m_record->portId = portId;
}

// Defined here because unique_ptr needs the complete Record type to delete it.
VariableParameter::~VariableParameter() = default;

unsigned int VariableParameter::memoryUsage() const
{
    return Parameter::memoryUsage() + 24;
}

unsigned int VariableParameter::valueMemoryUsage(const QVariant& value) const
{
    // QString holds two bytes per UTF-16 unit, so "abc" counts as 2 * 3 + 16 = 22.
    return 2 * unsigned(value.toString().size()) + 16;
}

void VariableParameter::copyFrom(Parameter& other)
{
    // If the other parameter is of a different kind, the cast below gives null and only this base
    // part is copied.
    Parameter::copyFrom(other);
    // The whole record: a cloned or undone node must keep the proposed
    // name and the port its variable comes from.
    if (auto* o = dynamic_cast<VariableParameter*>(&other))
        *m_record = *o->m_record;
}

void VariableParameter::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    Parameter::readFromStream(stream, version);
    qint32 type = 0;
    qint32 component = 0;
    quint32 portId = 0;
    QString defaultValue;
    // Fields are read into locals in the order writeToStream writes them, and stored only if the
    // stream is still good. After a short read the record keeps its old contents, though the base
    // part has already been read.
    stream >> type >> component >> portId >> defaultValue;
    if (stream.status() != QDataStream::Ok)
        return;
    m_record->type = VariableType(type);
    m_record->component = Component(component);
    m_record->portId = portId;
    m_record->defaultValue = defaultValue;
}

void VariableParameter::writeToStream(QDataStream& stream)
{
    Parameter::writeToStream(stream);
    // The fixed-width casts keep the stored layout independent of the enums' underlying types.
    stream << qint32(m_record->type) << qint32(m_record->component) << quint32(m_record->portId)
           << m_record->defaultValue;
}

VariableType VariableParameter::variableType() const
{
    return m_record->type;
}

void VariableParameter::setVariableType(VariableType type)
{
    noteChange();
    m_record->type = type;
}

Component VariableParameter::componentType() const
{
    return m_record->component;
}

void VariableParameter::setComponent(Component component)
{
    noteChange();
    m_record->component = component;
}

QString VariableParameter::defaultValue() const
{
    return m_record->defaultValue;
}

void VariableParameter::setDefaultValue(const QString& value)
{
    noteChange();
    m_record->defaultValue = value;
}

unsigned int VariableParameter::portId() const
{
    return m_record->portId;
}

} // namespace krel
