// Feeds arbitrary bytes to the stroke record reader, then writes and reads
// back whatever it produced.

#include "kernel/paint/stroke.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QDataStream in(bytes);
    krel::Stroke stroke;
    in >> stroke;

    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        out << stroke;
    }
    QDataStream back(again);
    krel::Stroke copy;
    back >> copy;
    if (back.status() != QDataStream::Ok)
        __builtin_trap();
    (void)stroke.boundsOffset();
    return 0;
}
