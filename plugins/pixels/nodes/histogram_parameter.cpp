/*
 * Wraps a HistogramData in a parameter value and exposes its five numbers as a flat list of
 * channels. variantToValues and valuesToVariant must keep the same field order, since channelValue
 * picks a number by its position in that list. The bins are not part of the list.
 */
#include "plugins/pixels/nodes/histogram_parameter.h"

namespace krel::pixels {

const QByteArray HistogramParameter::TypeName = QByteArrayLiteral("krel.core.parameter.histogram");

HistogramParameter::HistogramParameter()
    : Parameter(0, QVariant::fromValue(HistogramData()), 0x82, 0, DataCustom, TypeName)
{
}

HistogramParameter::HistogramParameter(const unsigned int& id, const HistogramData& data)
    : Parameter(id, QVariant::fromValue(data), 0x82, 0, DataCustom, TypeName)
{
}

HistogramData HistogramParameter::toHistogram(const QVariant& value)
{
    if (value.userType() != qMetaTypeId<HistogramData>())
        return HistogramData();
    return value.value<HistogramData>();
}

QVariant HistogramParameter::processValue(const QVariant& value) const
{
    // Each number is clamped on its own: min and max are not reordered.
    HistogramData data = toHistogram(value);
    // The bins are kept, and min 0.9 with max 0.2 passes as it is.
    data.valueMin = histogramUnit(data.valueMin);
    data.valueMax = histogramUnit(data.valueMax);
    data.min = histogramUnit(data.min);
    data.mid = histogramUnit(data.mid);
    data.max = histogramUnit(data.max);
    return QVariant::fromValue(data);
}

double HistogramParameter::channelValue(unsigned int channel) const
{
    const QList<double> numbers = variantToValues(value());
    // Channels 0 to 4 exist; a higher index gives 0.0.
    return channel < unsigned(numbers.size()) ? numbers.at(int(channel)) : 0.0;
}

QVariant HistogramParameter::valuesToVariant(const QList<double>& values) const
{
    // Starting from the defaults, a short list such as {0.1, 0.9} sets the output range only.
    // Extra values are ignored, and the result has no bins.
    HistogramData data;
    double* fields[] = {&data.valueMin, &data.valueMax, &data.min, &data.mid, &data.max};
    for (int i = 0; i < 5 && i < values.size(); ++i)
        *fields[i] = values.at(i);
    return QVariant::fromValue(data);
}

QList<double> HistogramParameter::variantToValues(const QVariant& value) const
{
    const HistogramData data = toHistogram(value);
    return {data.valueMin, data.valueMax, data.min, data.mid, data.max};
}

} // namespace krel::pixels
