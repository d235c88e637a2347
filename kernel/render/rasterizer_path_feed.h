#pragma once
// A graphic's path fed straight to a scanline rasteriser: what pathToAgg
// followed by addMappedCurves gives (each point mapped, cubics flattened
// after the mapping), without the vertex path in between. Fills read each
// path once, so storing its vertices only to read them back costs more
// than the mapping.

#include "kernel/geometry/trans_affine.h"
#include "kernel/render/path_converter.h"

namespace krel {

// The sink of PathConverter::walkPath for a rasteriser.
template <class Rasterizer>
struct RasterizerPathFeed {
    Rasterizer& ras;
    const trans_affine& t;
    // Where the next cubic starts: the last point given, mapped. A walk
    // that begins with a curve starts it at the origin, unmapped, as the
    // vertex path's reader does.
    double lastX = 0.0;
    double lastY = 0.0;

    void moveTo(const point_d& p)
    {
        lastX = p.x;
        lastY = p.y;
        t.transform(&lastX, &lastY);
        ras.move_to_d(lastX, lastY);
    }
    void lineTo(const point_d& p)
    {
        lastX = p.x;
        lastY = p.y;
        t.transform(&lastX, &lastY);
        ras.line_to_d(lastX, lastY);
    }
    void cubicTo(const point_d& c1, const point_d& c2, const point_d& end)
    {
        double x2 = c1.x;
        double y2 = c1.y;
        double x3 = c2.x;
        double y3 = c2.y;
        double x4 = end.x;
        double y4 = end.y;
        t.transform(&x2, &y2);
        t.transform(&x3, &y3);
        t.transform(&x4, &y4);
        ras.addMappedCubic(lastX, lastY, x2, y2, x3, y3, x4, y4);
        lastX = x4;
        lastY = y4;
    }
};

// What the identity trans_affine makes of a point whose coordinates are
// finite: x * 1 + y * 0 + 0 is x again, except that a negative zero comes
// out positive, which adding zero alone does too.
struct FiniteIdentity {
    point_d map(const point_d& p) const { return point_d(p.x + 0.0, p.y + 0.0); }
};

// The rasteriser gets the calls ras.addMappedCurves(v, t) makes for the
// vertex path v that PathConverter::pathToAgg(path, v, identity,
// allowRepeats) writes, closed with close_polygon() when `close`. The
// points pass through the identity first, as pathToAgg maps them, so even
// a signed zero or a value that is not finite reaches the rasteriser as
// before; a caller that knows every point of the path's graphic to be
// finite says so with `finitePoints`, which takes the cheaper equivalent.
// Unlike addMappedCurves this does not reset a rasteriser whose cells are
// already sorted: callers reset it first.
template <class Rasterizer>
void addMappedPath(Rasterizer& ras, const Path& path, const trans_affine& t, bool allowRepeats, bool close,
                   bool finitePoints)
{
    RasterizerPathFeed<Rasterizer> feed {ras, t};
    if (finitePoints)
        PathConverter::walkPath(path, FiniteIdentity(), allowRepeats, feed);
    else
        PathConverter::walkPath(path, trans_affine(), allowRepeats, feed);
    // The vertex path's closing entry follows only a vertex, and the
    // rasteriser closes only after a line, so closing here is the same.
    if (close)
        ras.close_polygon();
}

} // namespace krel
