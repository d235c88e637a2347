#include "kernel/render/render_pipeline.h"

#include "kernel/render/adv_compound_shape_stroke.h"
#include "kernel/render/axis_rect_fill.h"
#include "kernel/render/compound_fill.h"
#include "kernel/render/constant_width_offset_stroke.h"
#include "kernel/render/paint_routes.h"
#include "kernel/render/path_converter.h"
#include "kernel/render/rasterizer_path_feed.h"
#include "kernel/render/stroke_pipelines.h"
#include "kernel/stroke/complex_stroker.h"

#include <agg_conv_curve.h>
#include <agg_conv_transform.h>
#include <agg_gamma_functions.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace krel::render_detail {

namespace {

bool overlapsStrictly(const bounds_d& b, const bounds_d& clip)
{
    return b.x1 < clip.x2 && b.x2 > clip.x1 && b.y1 < clip.y2 && b.y2 > clip.y1;
}

// Every coefficient within the tolerance (a NaN is not).
bool isZero(const trans_affine& m, double tolerance)
{
    return std::fabs(m.sx) <= tolerance && std::fabs(m.shy) <= tolerance && std::fabs(m.shx) <= tolerance &&
           std::fabs(m.sy) <= tolerance && std::fabs(m.tx) <= tolerance && std::fabs(m.ty) <= tolerance;
}

bool isFinite(const trans_affine& m)
{
    return std::isfinite(m.sx) && std::isfinite(m.shy) && std::isfinite(m.shx) && std::isfinite(m.sy) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

// Whether every span, mapped, lies within the rasteriser's range. Geometry
// beyond it (or NaN) would keep curve flattening and the strokers busy
// without bound before any vertex reached the rasteriser. When the answer
// comes from the box of the control points, `mappedBox` is set to the box
// of those points mapped (every mapped control point lies in it).
bool geometryInRange(const Graphic& g, const trans_affine& t, bounds_d& mappedBox)
{
    const auto inRange = [](double x, double y) { return withinCoordinateRange(x) && withinCoordinateRange(y); };
    // Each mapped coordinate is a sum of rounded products, monotone in x
    // and in y, so over the box of all the points it is extreme at a
    // corner: when the four mapped corners are in range, every point is.
    // Finding the box takes no multiplication per point and no branch:
    // p * 0 is NaN exactly when p is not finite, so one sum tells whether
    // every point is finite. When a corner is out (or a point is not
    // finite) the points are tried one by one.
    // Each span's own extremes are found apart from the running ones, so
    // only one comparison per span and bound waits for the one before. The
    // x and y of a point travel together in one pair: the additions that
    // give the controls are the scalar ones, and with every point finite
    // the order of minima and maxima cannot change the box (with one that
    // is not, the box is not used).
    using Pair = double __attribute__((vector_size(16)));
    constexpr double inf = std::numeric_limits<double>::infinity();
    const auto pairMin = [](Pair a, Pair b) { return a < b ? a : b; };
    const auto pairMax = [](Pair a, Pair b) { return a > b ? a : b; };
    Pair low = {inf, inf};
    Pair high = {-inf, -inf};
    Pair notFinitePair = {0.0, 0.0};
    bool any = false;
    for (const Segment& segment : g.segments) {
        any = any || !segment.spans.empty();
        for (const Span& span : segment.spans) {
            const Pair a = {span.startPosition.x, span.startPosition.y};
            const Pair d = {span.endPosition.x, span.endPosition.y};
            const Pair b = a + Pair {span.controlOut.x, span.controlOut.y};
            const Pair c = d + Pair {span.controlIn.x, span.controlIn.y};
            low = pairMin(low, pairMin(pairMin(a, b), pairMin(c, d)));
            high = pairMax(high, pairMax(pairMax(a, b), pairMax(c, d)));
            notFinitePair += (a * 0.0 + b * 0.0) + (c * 0.0 + d * 0.0);
        }
    }
    const double x1 = low[0];
    const double y1 = low[1];
    const double x2 = high[0];
    const double y2 = high[1];
    const double notFinite = notFinitePair[0] + notFinitePair[1];
    if (!any)
        return true;
    if (notFinite == 0.0) {
        double cx[4] = {x1, x2, x1, x2};
        double cy[4] = {y1, y1, y2, y2};
        bool inside = true;
        for (int i = 0; i < 4; ++i) {
            t.transform(&cx[i], &cy[i]);
            inside = inside && inRange(cx[i], cy[i]);
        }
        if (inside) {
            mappedBox = bounds_d(std::min(std::min(cx[0], cx[1]), std::min(cx[2], cx[3])),
                                 std::min(std::min(cy[0], cy[1]), std::min(cy[2], cy[3])),
                                 std::max(std::max(cx[0], cx[1]), std::max(cx[2], cx[3])),
                                 std::max(std::max(cy[0], cy[1]), std::max(cy[2], cy[3])));
            return true;
        }
    }
    const auto mappedInRange = [&](const point_d& p) {
        double x = p.x;
        double y = p.y;
        t.transform(&x, &y);
        return inRange(x, y);
    };
    for (const Segment& segment : g.segments)
        for (const Span& span : segment.spans)
            if (!mappedInRange(span.p0()) || !mappedInRange(span.p1()) || !mappedInRange(span.p2()) ||
                !mappedInRange(span.p3()))
                return false;
    return true;
}

// Adds a path in graphic coordinates, mapped by T and flattened after the
// mapping.
void addTransformed(RasterizerDbl& ras, VertexPath& path, const trans_affine& t)
{
    ras.addMappedCurves(path, t);
}

// Whether the path's walk could be what axisAlignedRectangle accepts (one
// contour of at most four straight spans), so that only those paths pay
// for a vertex path.
bool mayBeAxisRectangle(const Path& path, bool allowRepeats)
{
    std::size_t spans = 0;
    bool straight = true;
    PathConverter::forEachWalkedSegment(path, allowRepeats, [&](const Segment& segment, const PathSegment&) {
        spans += segment.spans.size();
        if (spans > 4)
            return false;
        for (const Span& span : segment.spans)
            straight = straight && span.type == Span::Line;
        return straight;
    });
    return straight && spans <= 4;
}

// The rasteriser's gamma table of a power, as agg::gamma_power fills it.
// Building it takes 256 calls of pow(), more than a small fill itself, so
// the last table is kept per thread.
const int* gammaPowerTable(double gamma)
{
    thread_local int table[RasterizerDbl::aa_scale];
    thread_local double built = 0.0;
    thread_local bool valid = false;
    if (!valid || std::memcmp(&built, &gamma, sizeof gamma) != 0) {
        const agg::gamma_power f(gamma);
        for (int i = 0; i < RasterizerDbl::aa_scale; ++i)
            table[i] = int(agg::uround(f(double(i) / RasterizerDbl::aa_mask) * RasterizerDbl::aa_mask));
        built = gamma;
        valid = true;
    }
    return table;
}

// Set by tests to hold every stroke to the rasteriser.
std::atomic<bool> g_rasteriseAllStrokes {false};

// Whether the graphic's strokes could come out as axis-aligned rectangles:
// a few straight spans under a transform that keeps the axes.
bool mayStrokeAsRectangles(const Graphic& g, const trans_affine& t)
{
    if (!((t.shx == 0.0 && t.shy == 0.0) || (t.sx == 0.0 && t.sy == 0.0)))
        return false;
    if (g.paths.empty() || g.paths.size() > std::size_t(AxisRects::Max))
        return false;
    std::size_t spans = 0;
    for (const Segment& segment : g.segments) {
        spans += segment.spans.size();
        if (spans > 8)
            return false;
        for (const Span& span : segment.spans)
            if (span.type != Span::Line)
                return false;
    }
    return true;
}

// Whether v, in pixels, lies clear of the rasteriser's rounding to
// subpixels (agg::iround of v * 256 changes at halves).
bool clearOfSubpixelRounding(double v)
{
    const double s = std::fabs(v * agg::poly_subpixel_scale);
    const double f = s - std::floor(s);
    return std::fabs(f - 0.5) > 1e-6;
}

// The vertices pathToAgg gives a path of a few straight spans (with the
// closing end-of-polygon a closed fill adds), held on the stack: enough to
// tell whether they are one axis-aligned rectangle without a vertex path.
// A path of more vertices, or of curves, overflows, and is read the usual
// way. A source of vertices in the protocol axisAlignedRectangle reads.
struct PathCorners {
    static constexpr unsigned Capacity = 10;
    double x[Capacity];
    double y[Capacity];
    unsigned cmd[Capacity];
    unsigned n = 0;
    bool overflow = false;

    void read(const Path& path, bool allowRepeats, bool close)
    {
        struct Unmapped {
            point_d map(const point_d& p) const { return p; }
        };
        PathConverter::walkPath(path, Unmapped {}, allowRepeats, *this);
        // VertexPath::close_polygon: an end of polygon after a vertex only.
        if (close && n > 0 && agg::is_vertex(cmd[n - 1]))
            add(point_d(0.0, 0.0), agg::path_cmd_end_poly | agg::path_flags_close);
    }
    void add(const point_d& p, unsigned c)
    {
        if (n == Capacity) {
            overflow = true;
            return;
        }
        x[n] = p.x;
        y[n] = p.y;
        cmd[n++] = c;
    }
    // walkPath's sink.
    void moveTo(const point_d& p) { add(p, agg::path_cmd_move_to); }
    void lineTo(const point_d& p) { add(p, agg::path_cmd_line_to); }
    void cubicTo(const point_d&, const point_d&, const point_d&) { overflow = true; }
    // The vertex source.
    unsigned at = 0;
    void rewind(unsigned) { at = 0; }
    unsigned vertex(double* vx, double* vy)
    {
        if (at >= n)
            return agg::path_cmd_stop;
        *vx = x[at];
        *vy = y[at];
        return cmd[at++];
    }
};

// The offset stroker's outline of one closed contour of four straight
// spans that T maps onto an axis-aligned rectangle, stroked at the
// half-width h with mitred joins, found without running the stroker: the
// rectangle grown by h, wound against the rasteriser's positive cover, and
// the rectangle shrunk by h, wound the other way. The stroker takes h as a
// float and offsets each edge by exactly that; its corners come from
// intersecting the offset lines, which may be off the ideal point by a
// rounding, so every coordinate must lie clear of the rasteriser's
// rounding, where such an error cannot show. Short sides (below twice h)
// make the stroker cut the inner corners, and are left to it.
bool mitredRectangleStroke(const Graphic& g, const trans_affine& T, double thickness, AxisRects& out)
{
    if (g.paths.size() != 2 || g.segments.size() != 1)
        return false;
    const Segment& segment = g.segments.front();
    if (segment.spans.size() != 4 || !segment.closed())
        return false;
    for (const Path& path : g.paths)
        if (path.merged || path.segments.size() != 1 || path.segments.front().segment != 0)
            return false;
    if (g.paths[0].segments.front().reversed == g.paths[1].segments.front().reversed)
        return false;
    for (const Span& span : segment.spans)
        if (span.type != Span::Line)
            return false;
    PathCorners corners;
    corners.read(g.paths[0], false, false);
    AxisRect r;
    if (corners.overflow || !axisAlignedRectangle(corners, T, r))
        return false;
    const double h = double(float(thickness));
    if (!(h > 0.0) || !std::isfinite(h))
        return false;
    if (!(r.right - r.left > 2.0 * h) || !(r.bottom - r.top > 2.0 * h))
        return false;
    AxisRect outer;
    outer.left = r.left - h;
    outer.right = r.right + h;
    outer.top = r.top - h;
    outer.bottom = r.bottom + h;
    outer.leftEdgeDown = false;
    AxisRect inner;
    inner.left = r.left + h;
    inner.right = r.right - h;
    inner.top = r.top + h;
    inner.bottom = r.bottom - h;
    inner.leftEdgeDown = true;
    for (const AxisRect* a : {&outer, &inner})
        for (double v : {a->left, a->right, a->top, a->bottom})
            if (!clearOfSubpixelRounding(v))
                return false;
    out.count = 2;
    out.rects[0] = outer;
    out.rects[1] = inner;
    return true;
}

// Promises the rasteriser that a stroke's outline stays in the pixels of
// the mapped control points' box grown by `reach` half-widths of
// `halfWidth`, when that box lies inside the clip box (so that nothing of
// the outline is clipped) and is small enough for the dense grid. Whether
// the grid was taken; the caller adds the outline again, after a reset,
// should a line leave the box.
bool strokeCellBox(RasterizerDbl& ras, const bounds_d& controlBox, const bounds_d& box, double halfWidth)
{
    constexpr double reach = 4.0;
    if (!controlBox.isValid() || !(halfWidth >= 0.0))
        return false;
    const double grow = reach * halfWidth + 1.0;
    const double x1 = controlBox.x1 - grow;
    const double y1 = controlBox.y1 - grow;
    const double x2 = controlBox.x2 + grow;
    const double y2 = controlBox.y2 + grow;
    if (!(x1 >= box.x1 && y1 >= box.y1 && x2 <= box.x2 && y2 <= box.y2))
        return false;
    if (!((x2 - x1) * (y2 - y1) <= double(DenseCells::MaxStrokeCells)))
        return false;
    ras.cellBox(int(std::floor(x1)), int(std::floor(y1)), int(std::floor(x2)), int(std::floor(y2)),
                DenseCells::MaxStrokeCells);
    return true;
}

// Keeps the vertices an outline generator hands out, as the rasteriser's
// add_path would read them.
struct VertexCollector {
    VertexPath& path;
    template <class VertexSource>
    void add_path(VertexSource& source, unsigned pathId)
    {
        double x = 0.0;
        double y = 0.0;
        source.rewind(pathId);
        for (unsigned cmd = source.vertex(&x, &y); !agg::is_stop(cmd); cmd = source.vertex(&x, &y))
            path.vertices().add_vertex(x, y, cmd);
    }
    void add_vertex(double x, double y, unsigned cmd) { path.vertices().add_vertex(x, y, cmd); }
};

// Hands an outline's vertices to the rasteriser with the promise that
// they lie inside its clip box (so that the clipper's tests are skipped)
// for as long as they do: at the first vertex outside, the promise is
// withdrawn and the rest goes through the clipper. The rasteriser gives
// the same cells either way.
struct InsideClipFeed {
    RasterizerDbl& ras;
    const bounds_d& box;
    bool inside = true;

    explicit InsideClipFeed(RasterizerDbl& r, const bounds_d& b) : ras(r), box(b) { ras.setUnclipped(true); }
    InsideClipFeed(const InsideClipFeed&) = delete;
    InsideClipFeed& operator=(const InsideClipFeed&) = delete;
    ~InsideClipFeed() { ras.setUnclipped(false); }

    void add_vertex(double x, double y, unsigned cmd)
    {
        if (inside && agg::is_vertex(cmd) && !(x >= box.x1 && x <= box.x2 && y >= box.y1 && y <= box.y2)) {
            inside = false;
            ras.setUnclipped(false);
        }
        ras.add_vertex(x, y, cmd);
    }
};

// The graphic's variable of that name, type and component; a graphic
// without variables (most) answers without building the name.
template <class T>
auto variableOf(const Graphic& g, const char* name, Component component)
    -> decltype(g.variableIfExists<T>(std::string(), component))
{
    if (g.variables.empty())
        return nullptr;
    return g.variableIfExists<T>(name, component);
}

// Hands the renderer's working storage back when a render ends.
struct ScratchLease {
    const RenderScratchSlot& slot;
    std::unique_ptr<RenderScratch> scratch;
    ScratchLease(const RenderScratchSlot& s) : slot(s), scratch(s.take()) {}
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    ~ScratchLease() { slot.give(std::move(scratch)); }
};

template <class ColorT>
agg::span_allocator<ColorT>& spanAllocator(RenderScratch& scratch);
template <>
agg::span_allocator<rgba8>& spanAllocator<rgba8>(RenderScratch& scratch)
{
    return scratch.spans8;
}
template <>
agg::span_allocator<rgba16>& spanAllocator<rgba16>(RenderScratch& scratch)
{
    return scratch.spans16;
}

} // namespace

void rasteriseAllStrokes(bool on)
{
    g_rasteriseAllStrokes.store(on, std::memory_order_relaxed);
}

template <class Kind>
void renderGraphicBody(row_accessor<unsigned char>& rows, const Graphic& g, bounds_d clip, const trans_affine& T,
                       const GraphicRenderer& renderer, const Material* materialOverride)
{
    using color_type = typename Kind::color_type;

    // Guards.
    if (!(g.bounds.x2 - g.bounds.x1 <= 32000.0) && g.bounds.isValid())
        return;
    if (!(g.bounds.y2 - g.bounds.y1 <= 32000.0) && g.bounds.isValid())
        return;
    if (clip.x1 >= clip.x2 && clip.y1 >= clip.y2)
        clip = bounds_d(0.0, 0.0, double(rows.width()), double(rows.height()));
    if (g.paths.empty())
        return;
    if (clip.x2 < clip.x1 || clip.y2 < clip.y1)
        return;
    bounds_d controlBox;
    if (!isFinite(T) || !geometryInRange(g, T, controlBox))
        return;
    const bounds_d mapped = T.mapBounds(g.boundsWithStroke());
    if (!mapped.isValid() || !overlapsStrictly(mapped, clip))
        return;
    if (rows.width() == 0 || rows.height() == 0 || !rows.buf())
        return;

    // The objects of the call.
    typename Kind::pixfmt_type pixf(rows);
    typename Kind::renderer_base_type base(pixf);
    base.clip_box(detail::truncToInt(clip.x1), detail::truncToInt(clip.y1), detail::truncToInt(clip.x2 - 1.0),
                  detail::truncToInt(clip.y2 - 1.0));
    ScratchLease lease(renderer.scratch);
    RasterizerDbl& ras = lease.scratch->rasterizer;
    // Nothing beyond the buffer can show, so the rasteriser never needs to
    // reach past it (which also keeps its cell coordinates non-negative).
    const double bw = double(rows.width()) + 1.0;
    const double bh = double(rows.height()) + 1.0;
    const bounds_d box(std::max(clip.x1, 0.0), std::max(clip.y1, 0.0), std::min(clip.x2, bw), std::min(clip.y2, bh));
    if (!(box.x1 < box.x2 && box.y1 < box.y2))
        return;
    ras.clip_box(box.x1, box.y1, box.x2, box.y2);
    // Every flattened point of a fill lies in the hull of its control
    // points; when those all lie in the clip box no edge needs clipping.
    const bool fillUnclipped = controlBox.isValid() && controlBox.x1 >= box.x1 && controlBox.x2 <= box.x2 &&
                               controlBox.y1 >= box.y1 && controlBox.y2 <= box.y2;
    // The pixels an unclipped fill's cells can reach: a point's cell is
    // that of its coordinate rounded to the cells' fixed point, which can
    // round up into the next pixel.
    int fillCells[4] = {0, 0, -1, -1};
    if (fillUnclipped) {
        fillCells[0] = std::max(0, int(std::floor(controlBox.x1)) - 1);
        fillCells[1] = std::max(0, int(std::floor(controlBox.y1)) - 1);
        fillCells[2] = int(std::floor(controlBox.x2)) + 1;
        fillCells[3] = int(std::floor(controlBox.y2)) + 1;
    }
    RenderScratch& scratch = *lease.scratch;
    if (!scratch.gammaSet || std::memcmp(&scratch.gamma, &renderer.gamma, sizeof(double)) != 0) {
        ras.gammaTable(gammaPowerTable(renderer.gamma));
        scratch.gamma = renderer.gamma;
        scratch.gammaSet = true;
    }
    ras.filling_rule(agg::fill_even_odd);
    ras.auto_close(true);
    ScanlineU8& sl = scratch.scanline;
    typename Kind::span_allocator_type& alloc = spanAllocator<color_type>(scratch);

    const Material& working =
        materialOverride ? *materialOverride : (g.material.inherit() ? renderer.material : g.material);
    const bool autoClose = working.autoClose() && !(g.flags & (HasJunctions | HasHoles));
    const ColorVariable* colorVar = variableOf<Color>(g, "color", PathComponent);
    const MaterialFillVariable* fillVar = variableOf<MaterialFill>(g, "fill", PathComponent);
    const TransformVariable* transformVar = variableOf<trans_affine>(g, "transform", PathComponent);
    const MaterialFill& effective = working.fillData();
    const trans_affine identity;

    // Fill stage. A branching graphic is filled in one compound pass, so
    // that regions sharing an edge meet without a seam.
    if (g.flags & HasJunctions) {
        const trans_affine F = g.inheritFillTransform ? renderer.fillTransform : g.fillTransform;
        compoundFill<Kind>(base, alloc, clip, box, g, T, effective, F, renderer.premultiply);
    }
    static const std::vector<Path> noPaths;
    const std::vector<Path>& fillPaths = (g.flags & HasJunctions) ? noPaths : g.compoundPaths;
    for (const Path& path : fillPaths) {
        // A graphic of many paths (merged clones) stops between them.
        if (renderer.isCancelled())
            return;
        if (!autoClose) {
            if (!path.orientation || path.segments.empty())
                continue;
            const bounds_d pb = T.mapBounds(path.bounds);
            if (!pb.isValid() || !overlapsStrictly(pb, clip))
                continue;
        }
        const std::size_t element = path.index < 0 ? std::size_t(-1) : std::size_t(path.index);
        // The fill is read where it lives: copying it would copy the
        // gradient's stops and the pattern for every path.
        const MaterialFill* fill = &effective;
        if (fillVar && !fillVar->value(element).inherit)
            fill = &fillVar->value(element);
        const MaterialFill& style = *fill;
        // A path without a fill needs no paint transform.
        if (style.type == NoFill)
            continue;
        trans_affine F = g.inheritFillTransform ? renderer.fillTransform : g.fillTransform;
        if (transformVar)
            F = transformVar->value(element);
        if (isZero(F, 1e-14))
            F = effective.defaultTransform(g.selfBounds);

        ras.reset();
        // A rectangle along the pixel axes gets its coverage in closed
        // form; the rasteriser would give the same pixels slower. The test
        // reads a vertex path, which only a path that may be one is given.
        // The corners are read onto the stack first; only a path that is
        // not a rectangle after all pays for the vertex path.
        VertexPath* vertices = nullptr;
        if ((style.type == ColorFill || style.type == GradientFill) && mayBeAxisRectangle(path, !autoClose)) {
            PathCorners corners;
            corners.read(path, !autoClose, autoClose);
            const int* table = gammaPowerTable(renderer.gamma);
            AxisRect rect;
            const bool isRect = !corners.overflow && table[0] == 0 && axisAlignedRectangle(corners, T, rect);
            vertices = &scratch.path;
            vertices->remove_all();
            if (!isRect) {
                PathConverter::pathToAgg(path, *vertices, identity, !autoClose);
                if (autoClose)
                    vertices->close_polygon();
            }
            if (isRect) {
                if (style.type == GradientFill) {
                    Gradient gradient = style.gradient;
                    if (gradient.type >= Gradient::AlongStroke)
                        gradient.type = Gradient::Linear;
                    renderGradientAxisRect(base, alloc, rect, box, table, scratch.rects, gradient,
                                           T.inverted() * F.inverted(), renderer.premultiply);
                    continue;
                }
                Color c = style.color;
                if (colorVar && !colorVar->value(element).inherit)
                    c = colorVar->value(element);
                fillAxisRect(base, rect, box.x1, box.y1, box.x2, box.y2, table,
                             preparedColor<color_type>(c, renderer.premultiply), scratch.rects);
                continue;
            }
        }
        ras.setUnclipped(fillUnclipped);
        if (fillUnclipped)
            ras.cellBox(fillCells[0], fillCells[1], fillCells[2], fillCells[3]);
        // geometryInRange has seen every point of g finite.
        const auto addFill = [&] {
            if (vertices)
                addTransformed(ras, *vertices, T);
            else
                addMappedPath(ras, path, T, !autoClose, autoClose, path.graphic == &g);
        };
        addFill();
        if (ras.cellBoxBroken()) {
            // The box comes from the control points, which hold every
            // flattened point; should rounding ever say otherwise, the
            // contours go through the clipper into the sorted cells.
            ras.reset();
            ras.setUnclipped(false);
            addFill();
        }

        switch (style.type) {
        case ColorFill: {
            Color c = style.color;
            if (colorVar && !colorVar->value(element).inherit)
                c = colorVar->value(element);
            renderSolidScanlines(ras, sl, base, preparedColor<color_type>(c, renderer.premultiply));
            break;
        }
        case GradientFill: {
            Gradient gradient = style.gradient;
            if (gradient.type >= Gradient::AlongStroke)
                gradient.type = Gradient::Linear;
            renderGradientFill(ras, sl, base, alloc, gradient, T.inverted() * F.inverted(), renderer.premultiply);
            break;
        }
        case PatternFill: {
            Raster tile = style.pattern.tintedRaster();
            if (tile.isNull())
                break;
            if (renderer.premultiply)
                tile.premultiply();
            renderPatternFill(ras, sl, base, alloc, tile, F.inverted(), T.inverted(), style.pattern);
            break;
        }
        default:
            break;
        }
    }

    // Stroke stage.
    if (renderer.isCancelled())
        return;
    const Stroke& stroke = working.stroke();
    if (working.strokeFill() == NoFill || !(stroke.thickness() > 0.0) || g.paths.empty())
        return;
    ras.reset();
    double s = 1.0;
    if (renderer.scaleStrokes && g.scaleStrokes) {
        double sy = 1.0;
        static_cast<const agg::trans_affine&>(T).scaling(&s, &sy);
    }
    const double d = stroke.thickness() * s;
    if (!withinCoordinateRange(d))
        return;
    // The colour is read where it lives, as the paint below.
    const color_type strokeColor = preparedColor<color_type>(working.strokeFillData().color, renderer.premultiply);
    const DoubleVariable* thicknessVar = variableOf<double>(g, "thickness", PointComponent);
    const IntVariable* dashVar = variableOf<int>(g, "dash", SegmentComponent);

    // The paint is read where it lives; only the dashed route, which paints
    // along- and across-stroke paint as plain paint, takes copies.
    const Gradient& storedGradient = working.strokeFillData().gradient;
    const Pattern& storedPattern = working.strokeFillData().pattern;
    // Held by pointer: an empty optional of either is zeroed on every
    // render, which costs a small stroke more than its pixels.
    std::unique_ptr<Gradient> dashedGradient;
    std::unique_ptr<Pattern> dashedPattern;
    const FillType strokeFill = working.strokeFill();
    const bool stripCandidate =
        (strokeFill == GradientFill &&
         (storedGradient.type == Gradient::AlongStroke || storedGradient.type == Gradient::AcrossStroke)) ||
        (strokeFill == PatternFill &&
         (storedPattern.scaleMode() == Pattern::AlongStroke || storedPattern.scaleMode() == Pattern::AcrossStroke));
    const bool complex = !stripCandidate && (stroke.offset() != 0.0 || stroke.innerJoin() != Stroke::InnerJoinMiter ||
                                             (g.flags & 0x6u) != 0);
    const bool dashed = (stroke.dashMode() != Stroke::Solid || dashVar) && !stroke.dashes().empty();

    if (complex) {
        ComplexStroker stroker;
        stroker.loadVariablesFromGraphic(const_cast<Graphic*>(&g));
        stroker.stroke = stroke;
        VertexPath combined;
        for (const Path& path : g.paths) {
            if (path.merged)
                continue;
            stroker.setPath(path, identity);
            const unsigned n = stroker.path.total_vertices();
            for (unsigned i = 0; i < n; ++i) {
                double x = 0.0;
                double y = 0.0;
                const unsigned cmd = stroker.path.vertex(i, &x, &y);
                if (i + 1 == n && agg::is_end_poly(cmd))
                    break;
                combined.vertices().add_vertex(x, y, cmd);
            }
        }
        addTransformed(ras, combined, T);
    } else if (dashed) {
        VertexPath dashedPath;
        VertexPath solidPath;
        for (const Segment& segment : g.segments) {
            int choice = 1;
            if (dashVar)
                choice = dashVar->value(segment.index);
            if (choice > 0)
                PathConverter::segmentToAgg(segment, dashedPath, T, 0.0);
            else if (choice == 0 && dashVar)
                PathConverter::segmentToAgg(segment, solidPath, T, 0.0);
        }
        if (storedGradient.type == Gradient::AlongStroke || storedGradient.type == Gradient::AcrossStroke) {
            dashedGradient = std::make_unique<Gradient>(storedGradient);
            dashedGradient->type = Gradient::Linear;
        }
        if (storedPattern.scaleMode() == Pattern::AlongStroke || storedPattern.scaleMode() == Pattern::AcrossStroke) {
            dashedPattern = std::make_unique<Pattern>(storedPattern);
            dashedPattern->setScaleMode(Pattern::Object);
        }
        addDashedStroke(ras, dashedPath, stroke, s);
        if (dashVar)
            addSolidStroke(ras, solidPath, stroke, s);
    } else if (stripCandidate) {
        renderStrokeStrips(working, g, T, s, base, renderer.premultiply, renderer.format);
        return;
    } else {
        const bool closedForms = strokeFill == ColorFill && !g_rasteriseAllStrokes.load(std::memory_order_relaxed) &&
                                 gammaPowerTable(renderer.gamma)[0] == 0;
        if (closedForms && !thicknessVar && stroke.outerJoin() == Stroke::OuterJoinMiter) {
            AxisRects rects;
            if (mitredRectangleStroke(g, T, d / 2.0, rects)) {
                fillAxisRectsNonZero(base, rects, box.x1, box.y1, box.x2, box.y2, gammaPowerTable(renderer.gamma),
                                     strokeColor, scratch.rects);
                return;
            }
        }
        // Without per-point widths the outline is made straight from the
        // graphic, into lists kept between renders.
        const bool rasteriseAll = g_rasteriseAllStrokes.load(std::memory_order_relaxed);
        std::optional<adv_compound_shape_stroke> shape;
        if (thicknessVar || rasteriseAll)
            shape.emplace(const_cast<Graphic*>(&g), thicknessVar, d / 2.0, T, 1.0);
        const auto addStrokes = [&](auto& sink) {
            if (shape)
                addOffsetStrokesTo(sink, *shape, stroke);
            else
                addConstantWidthOffsetStrokes(sink, g, T, d / 2.0, stroke, scratch.strokes);
        };
        // An outline that stays well inside the clip box takes its cells in
        // the dense grid, as small fills do, when the box is small enough:
        // no cell list to sort. The box is the mapped control points grown
        // by the farthest a join or cap can reach (four half-widths, the
        // stroker's miter limit); an outline that leaves it anyway is
        // added again without the grid.
        const bool inGrid = !thicknessVar && !rasteriseAll &&
                            strokeCellBox(ras, controlBox, box, d / 2.0);
        const auto addOutline = [&](auto&& add) {
            add();
            if (inGrid && ras.cellBoxBroken()) {
                ras.reset();
                add();
            }
        };
        if (closedForms && mayStrokeAsRectangles(g, T)) {
            // The outline of an axis-aligned rectangle's stroke is two
            // rectangles, whose coverage has a closed form; anything else
            // goes to the rasteriser as the same vertices.
            VertexPath& outline = scratch.path;
            outline.remove_all();
            VertexCollector collector {outline};
            addStrokes(collector);
            AxisRects rects;
            if (axisAlignedRectangles(outline, rects)) {
                fillAxisRectsNonZero(base, rects, box.x1, box.y1, box.x2, box.y2, gammaPowerTable(renderer.gamma),
                                     strokeColor, scratch.rects);
                return;
            }
            addOutline([&] { ras.add_path(outline, 0); });
        } else {
            addOutline([&] {
                if (shape) {
                    addOffsetStrokes(ras, *shape, stroke);
                    return;
                }
                InsideClipFeed feed(ras, box);
                addConstantWidthOffsetStrokes(feed, g, T, d / 2.0, stroke, scratch.strokes);
            });
        }
    }

    // Stroke paint.
    const Gradient& strokeGradient = dashedGradient ? *dashedGradient : storedGradient;
    const Pattern& strokePattern = dashedPattern ? *dashedPattern : storedPattern;
    ras.filling_rule(agg::fill_non_zero);
    trans_affine S = g.inheritStrokeTransform ? renderer.strokeTransform : g.strokeTransform;
    if (isZero(S, 1e-14))
        S = working.strokeFillData().defaultTransform(g.boundsWithStroke());
    switch (strokeFill) {
    case ColorFill:
        renderSolidScanlines(ras, sl, base, strokeColor);
        break;
    case GradientFill:
        renderGradientFill(ras, sl, base, alloc, strokeGradient, T.inverted() * S.inverted(), renderer.premultiply);
        break;
    case PatternFill: {
        Raster tile = strokePattern.tintedRaster();
        if (!tile.isNull())
            renderPatternFill(ras, sl, base, alloc, tile, S.inverted(), T.inverted(), strokePattern);
        break;
    }
    default:
        break;
    }
}

template void renderGraphicBody<PixelKind8Pre>(row_accessor<unsigned char>&, const Graphic&, bounds_d,
                                               const trans_affine&, const GraphicRenderer&, const Material*);
template void renderGraphicBody<PixelKind16Pre>(row_accessor<unsigned char>&, const Graphic&, bounds_d,
                                                const trans_affine&, const GraphicRenderer&, const Material*);
template void renderGraphicBody<PixelKind8Plain>(row_accessor<unsigned char>&, const Graphic&, bounds_d,
                                                 const trans_affine&, const GraphicRenderer&, const Material*);
template void renderGraphicBody<PixelKind16Plain>(row_accessor<unsigned char>&, const Graphic&, bounds_d,
                                                  const trans_affine&, const GraphicRenderer&, const Material*);

} // namespace krel::render_detail
