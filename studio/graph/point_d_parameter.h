/*
 * Declares a parameter kind built on DoubleParameter that overrides how a value is shifted,
 * processed, split into channels, measured, copied and streamed. The value travels as a QVariant,
 * with a list of doubles as its per-channel form. Two flags of its own are read inline and changed
 * through setters.
 */
#pragma once
// A point: two channels that share the bounds of the decimal kind, and
// flags for the editor's linking of x and y.

#include "studio/graph/double_parameter.h"

namespace krel {

class PointDParameter : public DoubleParameter
{
public:
    static const QByteArray TypeName;

    PointDParameter();
    PointDParameter(const unsigned int& id, const point_d& value, unsigned int dirty);

    int channelKind() const override;
    QVariant shiftValue(const QVariant& value, const point_d& delta, int part) override;
    QVariant processValue(const QVariant& value) const override;
    double channelValue(unsigned int channel) const override;
    // This and variantToValues() are opposite directions of one conversion, so both must agree on
    // the order of the channels.
    QVariant valuesToVariant(const QList<double>& values) const override;
    QList<double> variantToValues(const QVariant& value) const override;
    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
    // The argument has the base type, so the signature alone does not promise that the other
    // parameter is a point.
    void copyFrom(Parameter& other) override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    bool canLinkValues() const { return m_canLinkValues; }
    void setCanLinkValues(bool on);
    bool isValuesLinked() const { return m_valuesLinked; }
    void setIsValuesLinked(bool on);

private:
    bool m_canLinkValues = false;
    bool m_valuesLinked = false;
};

} // namespace krel
