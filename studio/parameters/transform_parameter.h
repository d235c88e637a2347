#pragma once
// A layer transform: seven channels (position, scale, rotation, pivot)
// that share the bounds of the decimal kind.

#include "studio/parameters/double_parameter.h"
#include "studio/parameters/layer_transform.h"

namespace krel {

class TransformParameter : public DoubleParameter
{
public:
    static const QByteArray TypeName;

    TransformParameter();
    TransformParameter(const unsigned int& id, const LayerTransform& value, unsigned int dirty);

    QVariant shiftValue(const QVariant& value, const point_d& delta, int part) override;
    QVariant processValue(const QVariant& value) const override;
    double channelValue(unsigned int channel) const override;
    QVariant valuesToVariant(const QList<double>& values) const override;
    QList<double> variantToValues(const QVariant& value) const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
    QString channelName(unsigned int channel) const override;
};

} // namespace krel
