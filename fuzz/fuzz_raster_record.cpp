// Reads one raster record from arbitrary bytes and, when it reads cleanly,
// writes it again and reads that back: the reader must never crash, hang or
// allocate beyond what the input can justify, and what it accepts must
// survive a round trip.

#include "kernel/raster/raster.h"

#include <QByteArray>
#include <QDataStream>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QDataStream in(bytes);
    krel::Raster raster;
    in >> raster;
    if (in.status() != QDataStream::Ok) {
        if (!raster.isNull() || raster.pixelData())
            std::abort();
        return 0;
    }
    if (raster.byteSize != quint64(raster.height()) * raster.scanWidth())
        std::abort();
    if (raster.pixelData() && raster.scanWidth() < raster.width() * raster.pitch())
        std::abort();

    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        out << raster;
    }
    QDataStream in2(again);
    krel::Raster back;
    in2 >> back;
    if (in2.status() != QDataStream::Ok)
        std::abort();
    return 0;
}
