#pragma once
// A choice among labelled options; the value is the index of the choice.

#include "studio/parameters/parameter.h"

#include <QStringList>

namespace krel {

class OptionParameter : public Parameter
{
public:
    static const QByteArray TypeName;

    OptionParameter();
    OptionParameter(DataType type, unsigned int channelCount);
    OptionParameter(const unsigned int& id, const QStringList& options, int index, unsigned int dirty,
                    unsigned int channelCount = 1, DataType type = DataOption);

    // Not a number or negative: 0; beyond the options: the last one; with
    // no options every other index becomes -1.
    bool setValue(const QVariant& value) override;
    // The index `setValue` would store: a connected value is held to the
    // options as a chosen one is.
    QVariant processValue(const QVariant& value) const override;
    double channelValue(unsigned int channel) const override;
    QVariant valuesToVariant(const QList<double>& values) const override;
    QList<double> variantToValues(const QVariant& value) const override;
    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
    void copyFrom(Parameter& other) override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    QStringList options() const { return m_options; }
    void setOptions(const QStringList& options) { m_options = options; }

private:
    QStringList m_options;
};

} // namespace krel
