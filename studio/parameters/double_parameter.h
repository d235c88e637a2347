#pragma once
// A decimal value with shared bounds and a display unit; the base of every
// kind whose channels share one minimum and maximum.

#include "studio/parameters/numeric_parameter.h"

namespace krel {

class DoubleParameter : public NumericParameter<double>,
                        public BoundedConstructors<DoubleParameter, double, DataDecimal>
{
public:
    static const QByteArray TypeName;

    DoubleParameter();
    DoubleParameter(DataType type, unsigned int channelCount, const QByteArray& customType = QByteArray());
    DoubleParameter(const unsigned int& id, const QVariant& value, unsigned int dirty,
                    unsigned int channelCount = 1, DataType type = DataDecimal,
                    const QByteArray& customType = QByteArray());
    ~DoubleParameter() override;

    bool setValue(const QVariant& value) override;
    QVariant shiftValue(const QVariant& value, const point_d& delta, int part) override;
    QVariant processValue(const QVariant& value) const override;
    QList<double> variantToValues(const QVariant& value) const override;
    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;

    // Announced as changed metadata.
    void setUnit(Unit unit);

protected:
    double clamp(double v) const;
};

} // namespace krel
