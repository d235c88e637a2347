// Feeds arbitrary bytes to the graphic record reader, both from memory and
// from a random-access device as a vector-graphic file is read, then
// draws what was read as it came (a file's graphic is drawn without being
// recalculated first), recalculates it, asks it the usual questions of
// picking and writes it back; the written record must read again cleanly.

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphics_utilities.h"
#include "kernel/raster/raster.h"
#include "kernel/render/graphic_renderer.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace krel;

namespace {

// A small raster, both straight and premultiplied, fitted to the stored
// bounds the way a preview fits a file's graphic.
void draw(Graphic& g)
{
    const Color transparent(0.0, 0.0, 0.0, 0.0, 0.0);
    Raster target(32, 32, RGBA8, transparent);
    if (target.isNull() || !target.pixelData())
        return;
    trans_affine fit;
    const bounds_d b = g.bounds;
    if (b.isValid() && b.x2 > b.x1 && b.y2 > b.y1) {
        const double scale = 32.0 / std::max(b.x2 - b.x1, b.y2 - b.y1);
        if (std::isfinite(scale) && scale > 0.0)
            fit = trans_affine::translation(-b.x1, -b.y1) * trans_affine::scaling(scale);
    }
    GraphicRenderer renderer;
    renderer.render(target.buffer(), &g, fit, bounds_d());
    renderer.render_pre(target.buffer(), &g, trans_affine::scaling(0.5), bounds_d());
}

void exercise(Graphic& g)
{
    draw(g);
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
