#pragma once
// An axis-aligned bounds in four channels (x1, y1, x2, y2) that share the
// bounds of the decimal kind. Values set through `setValue` are normalised so
// that x1 <= x2 and y1 <= y2.

#include "studio/parameters/double_parameter.h"

namespace krel {

class BoundsDParameter : public DoubleParameter
{
public:
    static const QByteArray TypeName;

    BoundsDParameter();
    BoundsDParameter(const unsigned int& id, const bounds_d& value, unsigned int dirty);

    int channelKind() const override;
    // The selector names the channel that moves by delta.x.
    QVariant shiftValue(const QVariant& value, const point_d& delta, int part) override;
    QVariant processValue(const QVariant& value) const override;
    double channelValue(unsigned int channel) const override;
    QVariant valuesToVariant(const QList<double>& values) const override;
    QList<double> variantToValues(const QVariant& value) const override;
    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
};

} // namespace krel
