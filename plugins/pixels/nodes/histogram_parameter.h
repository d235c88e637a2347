#pragma once
// The parameter whose value is a HistogramData: the histogram a levels
// node counted and the five levels numbers, edited on its own view.

#include "plugins/pixels/nodes/histogram_data.h"
#include "studio/parameters/parameter.h"

namespace krel::pixels {

class HistogramParameter : public Parameter
{
public:
    static const QByteArray TypeName;

    // Reading and copying a parameter do not carry its custom type id, so
    // both constructors set it.
    HistogramParameter();
    HistogramParameter(const unsigned int& id, const HistogramData& data);

    QVariant processValue(const QVariant& value) const override;
    double channelValue(unsigned int channel) const override;
    QVariant valuesToVariant(const QList<double>& values) const override;
    QList<double> variantToValues(const QVariant& value) const override;

    // A value of another type reads as the defaults.
    static HistogramData toHistogram(const QVariant& value);
};

} // namespace krel::pixels
