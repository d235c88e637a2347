// Feeds arbitrary bytes to the graphic record reader, both from memory and
// from a random-access device as a vector-graphic file is read, then
// recalculates what was read, asks it the usual questions of picking and
// writes it back; the written record must read again cleanly.

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphics_utilities.h"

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
    g.boundsWithStroke();
    g.childrenBoundsWithStroke();
    const point_d at = g.selfBounds.isValid() ? g.selfBounds.center() : point_d(0, 0);
    std::uint32_t index = 0;
    std::uint32_t segment = 0;
    point_d closest(0, 0);
    double t = 0;
    GraphicsUtilities::hitTestPoints(&g, 2.0, at, &index);
    GraphicsUtilities::hitTestSpan(&g, 2.0, at, &index, &segment, &closest, &t);
    GraphicsUtilities::hitTestPath(&g, 2.0, at, &index, false);
    GraphicsUtilities::graphicContainsPoint(&g, at, 2.0, true);
    GraphicId id;
    GraphicsUtilities::graphicHierarchyContainsPoint(&g, at, &id, 2.0, false);
    GraphicsUtilities::preciseBounds(&g, trans_affine::rotation(0.3));
    if (!g.points.empty())
        GraphicsUtilities::normalForPt(&g, std::uint32_t(g.points.size() / 2));
    for (const Path& p : g.paths) {
        point_d pt(0, 0);
        vector_d v;
        GraphicsUtilities::pointOnPath(p, 0.5, &pt, &v);
    }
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
