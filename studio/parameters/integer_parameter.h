#pragma once
// A whole number with int32 bounds and a display unit. After `setValue`
// the stored value is a double holding a whole number.

#include "studio/parameters/numeric_parameter.h"

namespace krel {

class IntegerParameter : public NumericParameter<qint32>,
                         public BoundedConstructors<IntegerParameter, qint32, DataInteger>
{
public:
    static const QByteArray TypeName;

    IntegerParameter();
    IntegerParameter(DataType type, unsigned int channelCount);
    IntegerParameter(const unsigned int& id, const QVariant& value, unsigned int dirty,
                     unsigned int channelCount = 1, DataType type = DataInteger);

    bool setValue(const QVariant& value) override;
    QVariant shiftValue(const QVariant& value, const point_d& delta, int part) override;
    QVariant processValue(const QVariant& value) const override;
    QList<double> variantToValues(const QVariant& value) const override;
    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;

    // No event: a model that sets the unit announces it itself.
    void setUnit(Unit unit) { storeUnit(unit); }

private:
    double clamp(double v) const;
};

} // namespace krel
