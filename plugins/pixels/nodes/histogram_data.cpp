#include "plugins/pixels/nodes/histogram_data.h"

#include "studio/parameters/stored_variant.h"

#include <QIODevice>

#include <algorithm>

namespace krel::pixels {

double histogramUnit(double v)
{
    return std::min(1.0, std::max(0.0, v));
}

void HistogramData::setMin(double v)
{
    min = histogramUnit(v);
    if (min > max)
        max = min;
}

void HistogramData::setMid(double v)
{
    mid = histogramUnit(v);
}

void HistogramData::setMax(double v)
{
    max = histogramUnit(v);
    if (max < min)
        min = max;
}

void HistogramData::registerMetaType()
{
    // The application may have registered the type already (another
    // plug-in load, a test): a second registration would be refused.
    if (QMetaType::type("krel::HistogramData") == QMetaType::UnknownType)
        qRegisterMetaType<HistogramData>("krel::HistogramData");
    if (QMetaType::type("HistogramData") == QMetaType::UnknownType)
        qRegisterMetaType<HistogramData>("HistogramData");
    qRegisterMetaTypeStreamOperators<HistogramData>("krel::HistogramData");
    if (!QMetaType::hasRegisteredComparators<HistogramData>())
        QMetaType::registerEqualsComparator<HistogramData>();
    // Records read stored values only of the types they were told about;
    // the reader below refuses damage without allocating for it.
    registerStoredValueType(qMetaTypeId<HistogramData>());
}

bool operator==(const HistogramData& a, const HistogramData& b)
{
    return a.bins == b.bins && a.valueMin == b.valueMin && a.valueMax == b.valueMax && a.min == b.min
           && a.mid == b.mid && a.max == b.max;
}

QDataStream& operator<<(QDataStream& stream, const HistogramData& data)
{
    stream << data.valueMin << data.valueMax << data.min << data.mid << data.max;
    stream << quint32(data.bins.size());
    for (qint32 bin : data.bins)
        stream << bin;
    return stream;
}

QDataStream& operator>>(QDataStream& stream, HistogramData& data)
{
    data.bins.clear();
    stream >> data.valueMin >> data.valueMax >> data.min >> data.mid >> data.max;
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return stream;
    // A hostile count must not reserve memory the record cannot fill. A
    // sequential device cannot tell what is left, so it reads bin by bin.
    QIODevice* device = stream.device();
    if (device && !device->isSequential() && quint64(count) * 4 > quint64(device->bytesAvailable())) {
        stream.setStatus(QDataStream::ReadPastEnd);
        return stream;
    }
    QVector<qint32> bins;
    if (device && !device->isSequential())
        bins.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        qint32 bin = 0;
        stream >> bin;
        if (stream.status() != QDataStream::Ok)
            return stream;
        bins.append(bin);
    }
    data.bins = bins;
    return stream;
}

} // namespace krel::pixels
