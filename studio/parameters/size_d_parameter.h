#pragma once
// A width and a height in two channels that share the bounds of the decimal
// kind, with flags for the editor's linking of the two.

#include "studio/parameters/linkable_double_parameter.h"

namespace krel {

class SizeDParameter : public LinkableDoubleParameter
{
public:
    static const QByteArray TypeName;

    SizeDParameter();
    SizeDParameter(const unsigned int& id, const size_d& value, unsigned int dirty);

    int channelKind() const override;
    // Moves by the model's display scale times the delta.
    QVariant shiftValue(const QVariant& value, const point_d& delta, int part) override;
    QVariant processValue(const QVariant& value) const override;
    double channelValue(unsigned int channel) const override;
    QVariant valuesToVariant(const QList<double>& values) const override;
    QList<double> variantToValues(const QVariant& value) const override;
};

} // namespace krel
