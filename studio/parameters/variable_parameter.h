#pragma once
// The name of a per-element variable of a vector graphic, with the type and
// element kind of the variables meant and the data port whose graphic
// carries them. No channels.

#include "studio/parameters/parameter.h"

#include "kernel/geometry/component.h"
#include "kernel/paint/variable.h"

namespace krel {

class VariableParameter : public Parameter
{
public:
    static const QByteArray TypeName;
    // The port id that stands for the node's default input port.
    static constexpr unsigned int DefaultInputPort = 0xFFFFFFFFu;

    VariableParameter();
    VariableParameter(const unsigned int& id, VariableType type, Component component, unsigned int portId,
                      const QString& defaultValue, const QString& value, unsigned int dirty);
    ~VariableParameter() override;

    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
    void copyFrom(Parameter& other) override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    // The setters store without notifying anyone.
    VariableType variableType() const;
    void setVariableType(VariableType type);
    Component componentType() const;
    void setComponent(Component component);
    // The name the view proposes for a new variable generator.
    QString defaultValue() const;
    void setDefaultValue(const QString& value);
    unsigned int portId() const;

private:
    struct Record;
    std::unique_ptr<Record> m_record;
};

} // namespace krel
