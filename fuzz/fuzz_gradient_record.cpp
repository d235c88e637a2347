// Feeds arbitrary bytes to the gradient record reader, samples what it
// produced across and beyond its range, and writes it back.

#include "kernel/paint/gradient.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QDataStream in(bytes);
    krel::Gradient g;
    in >> g;

    for (double x : {-1.5, -0.25, 0.0, 0.3, 0.5, 0.999, 1.0, 2.75})
        (void)g.colorAtPosition(x);
    krel::Gradient flipped = g;
    flipped.flip();
    if (!g.stops.empty())
        flipped.moveStop(0, 0.5);
    flipped.moveStop(unsigned(g.stops.size()), 0.5);

    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        out << g;
    }
    QDataStream back(again);
    krel::Gradient copy;
    back >> copy;
    if (back.status() != QDataStream::Ok || copy.stops.size() != g.stops.size())
        __builtin_trap();
    return 0;
}
