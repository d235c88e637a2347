#pragma once
// A decimal value with shared bounds and a display unit; the base of every
// kind whose channels share one minimum and maximum.

#include "studio/parameters/numeric_parameter.h"

namespace krel {

class DoubleParameter : public NumericParameter<double>
{
public:
    static const QByteArray TypeName;

    DoubleParameter();
    DoubleParameter(DataType type, unsigned int channelCount, const QByteArray& customType = QByteArray());
    DoubleParameter(const unsigned int& id, const QVariant& value, unsigned int dirty,
                    unsigned int channelCount = 1, DataType type = DataDecimal,
                    const QByteArray& customType = QByteArray());
    ~DoubleParameter() override;

    static DoubleParameter* createBounded(const unsigned int& id, const QVariant& value, double minimum,
                                          double maximum, unsigned int dirty);
    static DoubleParameter* createBoundedMin(const unsigned int& id, const QVariant& value, double minimum,
                                             unsigned int dirty);
    static DoubleParameter* createBoundedMax(const unsigned int& id, const QVariant& value, double maximum,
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

    // Announced as changed metadata.
    void setUnit(Unit unit);

protected:
    double clamp(double v) const;
};

} // namespace krel
