#pragma once
// A point: two channels that share the bounds of the decimal kind, and
// flags for the editor's linking of x and y.

#include "studio/parameters/linkable_double_parameter.h"

namespace krel {

class PointDParameter : public LinkableDoubleParameter
{
public:
    static const QByteArray TypeName;

    PointDParameter();
    PointDParameter(const unsigned int& id, const point_d& value, unsigned int dirty);

    int channelKind() const override;
    QVariant shiftValue(const QVariant& value, const point_d& delta, int part) override;
    QVariant processValue(const QVariant& value) const override;
    double channelValue(unsigned int channel) const override;
    QVariant valuesToVariant(const QList<double>& values) const override;
    QList<double> variantToValues(const QVariant& value) const override;
};

} // namespace krel
