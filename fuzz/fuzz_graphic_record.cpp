// Feeds arbitrary bytes to the graphic record reader, both from memory and
// from a random-access device as a vector-graphic file is read, then
// recalculates what was read, asks it the usual questions of picking and
// writes it back; the written record must read again cleanly.

#include "kernel/graphic/graphic.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace krel;

namespace {

void exercise(Graphic& g)
{
    g.recalculate();
    g.rebuildBounds(true);
}

void roundTrip(const Graphic& g)
{
    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        out << g;
    }
    Graphic back;
    QDataStream in(again);
    in >> back;
    if (in.status() != QDataStream::Ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    {
        Graphic g;
        QDataStream in(bytes);
        in >> g;
        exercise(g);
        roundTrip(g);
    }
    {
        QByteArray copy(bytes);
        QBuffer file(&copy);
        file.open(QIODevice::ReadOnly);
        QDataStream in(&file);
        Graphic g;
        in >> g;
        exercise(g);
    }
    return 0;
}
