#pragma once
// A raster's luminance histogram with the five levels numbers applied to
// it: the value of the histogram parameter, stored inside project files.

#include <QDataStream>
#include <QMetaType>
#include <QVector>

namespace krel::pixels {

class HistogramData
{
public:
    // Entry k counts the pixels whose luminance byte is k.
    QVector<qint32> bins;
    double valueMin = 0.0;
    double valueMax = 1.0;
    double min = 0.0;
    // A fraction of the way from min to max.
    double mid = 0.5;
    double max = 1.0;

    // Each clamps to 0..1 and keeps min no greater than max.
    void setMin(double v);
    void setMid(double v);
    void setMax(double v);

    // The meta-type (under its two names) and its stream operators; safe
    // to call more than once.
    static void registerMetaType();
};

// The number within 0..1; anything that is not a number gives 0.
double histogramUnit(double v);

bool operator==(const HistogramData& a, const HistogramData& b);
inline bool operator!=(const HistogramData& a, const HistogramData& b)
{
    return !(a == b);
}

// Five doubles, the bin count, the bins. The reader checks the count
// against the bytes left before it allocates: a cut or oversized record
// leaves the bins empty and the stream's status not Ok.
QDataStream& operator<<(QDataStream& stream, const HistogramData& data);
QDataStream& operator>>(QDataStream& stream, HistogramData& data);

} // namespace krel::pixels

// Q_DECLARE_METATYPE spelled out, to keep the name the type was first
// registered under: a QVariant writes that name into every stored project,
// so it stays "krel::HistogramData" whatever namespace the class lives in.
QT_BEGIN_NAMESPACE
template <>
struct QMetaTypeId<krel::pixels::HistogramData>
{
    enum { Defined = 1 };
    static int qt_metatype_id()
    {
        static QBasicAtomicInt metatype_id = Q_BASIC_ATOMIC_INITIALIZER(0);
        if (const int id = metatype_id.loadAcquire())
            return id;
        const int newId = qRegisterMetaType<krel::pixels::HistogramData>(
            "krel::HistogramData", reinterpret_cast<krel::pixels::HistogramData*>(quintptr(-1)));
        metatype_id.storeRelease(newId);
        return newId;
    }
};
QT_END_NAMESPACE
