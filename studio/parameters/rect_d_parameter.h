#pragma once
// A rectangle in four channels (x1, y1, x2, y2) that share the bounds of the
// decimal kind; unlike bounds it is stored in the order given.

#include "studio/parameters/double_parameter.h"

namespace krel {

class RectDParameter : public DoubleParameter
{
public:
    static const QByteArray TypeName;

    RectDParameter();
    RectDParameter(const unsigned int& id, const rect_d& value, unsigned int dirty);

    int channelKind() const override;
    // Selector 0 moves the first corner, any other the second.
    QVariant shiftValue(const QVariant& value, const point_d& delta, int part) override;
    QVariant processValue(const QVariant& value) const override;
    double channelValue(unsigned int channel) const override;
    QVariant valuesToVariant(const QList<double>& values) const override;
    QList<double> variantToValues(const QVariant& value) const override;
    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
};

} // namespace krel
