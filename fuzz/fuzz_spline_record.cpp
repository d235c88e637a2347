// Feeds arbitrary bytes to the key spline reader, writes and reads back what
// it produced, and evaluates the result with both methods.

#include "kernel/geometry/spline.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QDataStream in(bytes);
    krel::Spline spline;
    in >> spline;
    // A failed read must leave the spline empty, never with the keys read before the error.
    if (in.status() != QDataStream::Ok && spline.count() != 0)
        __builtin_trap();

    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        out << spline;
    }
    QDataStream back(again);
    krel::Spline copy;
    back >> copy;
    // Compares only the number of keys, so a changed key value would not trap here.
    if (back.status() != QDataStream::Ok || copy.count() != spline.count())
        __builtin_trap();

    if (spline.count() > 0) {
        const krel::bounds_d b = spline.bounds();
        // For bounds from 0 to 10 these are -1, 0, 5, 10 and 11: both ends, the middle and a step
        // outside each end.
        const double xs[] = {b.x1 - 1.0, b.x1, (b.x1 + b.x2) / 2.0, b.x2, b.x2 + 1.0};
        for (double x : xs) {
            (void)spline.value(x, false);
            (void)spline.value(x, true);
        }
        copy.sort();
        copy.recalculate();
        (void)copy.insertPointAtX((b.x1 + b.x2) / 2.0);
        (void)copy.path();
        copy.rewind(0);
        double x = 0;
        double y = 0;
        // The walk ends when vertex() returns 0. The cap, 16 calls for 3 keys, stops a path that
        // never reports its end.
        for (unsigned i = 0; i < 4 * copy.count() + 4 && copy.vertex(&x, &y) != 0; ++i) {
        }
    }
    return 0;
}
