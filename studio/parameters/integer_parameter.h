#pragma once
// A whole number with int32 bounds and a display unit. After `setValue`
// the stored value is a double holding a whole number.

#include "studio/parameters/numeric_parameter.h"

namespace krel {

class IntegerParameter : public NumericParameter<qint32>
{
public:
    static const QByteArray TypeName;

    IntegerParameter();
    IntegerParameter(DataType type, unsigned int channelCount);
    IntegerParameter(const unsigned int& id, const QVariant& value, unsigned int dirty,
                     unsigned int channelCount = 1, DataType type = DataInteger);

    static IntegerParameter* createBounded(const unsigned int& id, const QVariant& value, qint32 minimum,
                                           qint32 maximum, unsigned int dirty);
    static IntegerParameter* createBoundedMin(const unsigned int& id, const QVariant& value, qint32 minimum,
                                              unsigned int dirty);
    static IntegerParameter* createBoundedMax(const unsigned int& id, const QVariant& value, qint32 maximum,
                                              unsigned int dirty);

    bool setValue(const QVariant& value) override;
    int channelKind() const override;
    QVariant shiftValue(const QVariant& value, const point_d& delta, int part) override;
    QVariant processValue(const QVariant& value) const override;
    double channelValue(unsigned int channel) const override;
    QVariant valuesToVariant(const QList<double>& values) const override;
    QList<double> variantToValues(const QVariant& value) const override;
    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;

    // No event: a model that sets the unit announces it itself.
    void setUnit(Unit unit) { storeUnit(unit); }

private:
    double clamp(double v) const;
};

} // namespace krel
