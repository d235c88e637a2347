// The selection overlay's outline painters of GraphicRenderer.

#include "kernel/render/graphic_renderer.h"
#include "kernel/render/overlay_stroke_cache.h"

#include <agg_conv_curve.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_gamma_functions.h>
#include <agg_scanline_storage_aa.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace krel {

namespace {

constexpr double FarAway = 1.0e15;

// Finite values pass through however large they are. Positive infinity becomes FarAway; negative
// infinity becomes -FarAway, and so does NaN, because it fails the comparison with zero.
double finiteOrFar(double v)
{
    if (std::isfinite(v))
        return v;
    return v > 0.0 ? FarAway : -FarAway;
}

// Maps every vertex by the transform and moves it to the centre of its
// pixel, so that thin outlines stay crisp.
class SnappedSource {
public:
    // Keeps references to both the path and the matrix, so the two must outlive this object and
    // the converters stacked on it.
    SnappedSource(VertexPath& path, const trans_affine& m) : m_path(path), m_matrix(m) {}

    void rewind(unsigned id) { m_path.rewind(id); }
    unsigned vertex(double* x, double* y)
    {
        const unsigned cmd = m_path.vertex(x, y);
        // Curve control points count as vertices here, so they are snapped before the curve is
        // flattened; the points flattening adds between them are not. Stop and end-of-polygon
        // commands pass unchanged. A device x of 12.3 becomes 12.5, and -0.2 becomes -0.5.
        if (agg::is_vertex(cmd)) {
            m_matrix.transform(x, y);
            *x = std::floor(finiteOrFar(*x)) + 0.5;
            *y = std::floor(finiteOrFar(*y)) + 0.5;
        }
        return cmd;
    }

private:
    VertexPath& m_path;
    const trans_affine& m_matrix;
};

struct Pt {
    double x;
    double y;
};

// Liang-Barsky: the part of a -> b inside the box as parameters t0 <= t1.
bool clipEdge(const Pt& a, const Pt& b, const bounds_d& box, double* t0, double* t1)
{
    double lo = 0.0;
    double hi = 1.0;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // Each pair p, q stands for one side of the box in the order left, right, top, bottom: the
    // point at parameter t is within that side when p * t <= q.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.x1, box.x2 - a.x, a.y - box.y1, box.y2 - a.y};
    for (int i = 0; i < 4; ++i) {
        // The edge runs parallel to this side, so it is either wholly beyond it or not limited by
        // it; the division below would otherwise be by zero.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        // A negative p means the edge enters across this side and raises the start; a positive one
        // means it leaves and lowers the end. For x from -10 to 30 and a box from 0 to 20, the
        // left side gives -10 / -40 = 0.25 and the right side 30 / 40 = 0.75.
        if (p[i] < 0.0)
            lo = std::max(lo, r);
        else
            hi = std::min(hi, r);
        if (lo > hi)
            return false;
    }
    *t0 = lo;
    *t1 = hi;
    return std::isfinite(lo) && std::isfinite(hi);
}

// Points on the border count as inside, in agreement with clipEdge, which keeps an edge that only
// touches the box.
bool inside(const Pt& p, const bounds_d& box)
{
    return p.x >= box.x1 && p.x <= box.x2 && p.y >= box.y1 && p.y <= box.y2;
}

// One visible run of a flattened subpath, with the distance along the
// subpath at which it starts (the phase of its dashes).
struct Piece {
    std::vector<Pt> points;
    double start = 0.0;
    bool closed = false;
};

// Cuts each flattened subpath to the box. Subpaths that lie inside stay
// whole (closed ones stay closed); the others become the open runs that
// cross the box.
template <class Source>
std::vector<Piece> visiblePieces(Source& source, const bounds_d& box)
{
    std::vector<Piece> pieces;
    std::vector<Pt> sub;
    bool closed = false;
    // Ends the subpath gathered so far and turns it into pieces. It runs at each move-to, at each
    // end of polygon and once after the last vertex; a subpath of fewer than two points leaves
    // nothing.
    auto flush = [&]() {
        if (sub.size() >= 2) {
            bool allInside = true;
            for (const Pt& p : sub)
                allInside = allInside && inside(p, box);
            if (allInside) {
                pieces.push_back(Piece {sub, 0.0, closed});
            } else {
                std::vector<Pt> walk = sub;
                // Once cut, the subpath is no longer closed by a flag, so its closing edge has to
                // be walked like the others.
                if (closed)
                    walk.push_back(sub.front());
                double distance = 0.0;
                bool open = false;
                for (std::size_t i = 0; i + 1 < walk.size(); ++i) {
                    const Pt& a = walk[i];
                    const Pt& b = walk[i + 1];
                    const double len = std::hypot(b.x - a.x, b.y - a.y);
                    double t0 = 0.0;
                    double t1 = 0.0;
                    if (clipEdge(a, b, box, &t0, &t1)) {
                        const Pt p0 {a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0};
                        const Pt p1 {a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1};
                        // A new run begins when the previous edge did not reach its end inside the
                        // box, or when this edge enters partway. An edge from (-10, 5) to (30, 5)
                        // in a box from 0 to 20 has length 40 and t0 = 0.25, so as the first edge
                        // its run starts at (0, 5) with a start distance of 10.
                        if (!open || t0 > 0.0) {
                            pieces.push_back(Piece {{p0}, distance + len * t0, false});
                            open = true;
                        }
                        pieces.back().points.push_back(p1);
                        // Only a run that reaches the edge's end vertex can be continued by the
                        // next edge; one that left the box earlier is finished.
                        open = t1 >= 1.0;
                    } else {
                        open = false;
                    }
                    // Hidden edges count too, as the dash phase is measured along the whole
                    // subpath.
                    distance += len;
                }
            }
        }
        sub.clear();
        closed = false;
    };
    source.rewind(0);
    double x = 0.0;
    double y = 0.0;
    for (unsigned cmd = source.vertex(&x, &y); !agg::is_stop(cmd); cmd = source.vertex(&x, &y)) {
        if (agg::is_move_to(cmd)) {
            flush();
            sub.push_back(Pt {x, y});
        } else if (agg::is_vertex(cmd)) {
            sub.push_back(Pt {x, y});
        } else if (agg::is_end_poly(cmd)) {
            if (agg::is_closed(cmd))
                closed = true;
            flush();
        }
    }
    flush();
    return pieces;
}

// Upper bound on the dashes of one call; finer patterns are not drawn.
constexpr double MaxDashCount = 4.0e6;

// The comparison with zero also rejects a NaN width, and the finite test an infinite one.
bool overlayDrawn(row_accessor<unsigned char>& target, const rgba8& color, double width)
{
    return target.width() != 0 && target.height() != 0 && target.buf() && width > 0.0 && std::isfinite(width)
        && color.a != 0;
}

// Adds the outline of `path` to `ras`; false when nothing is to be drawn.
bool rasterizeOverlay(RasterizerDbl& ras, row_accessor<unsigned char>& target, VertexPath& path,
                      const trans_affine& transform, double width, bool dashed)
{
    // Clipped in double precision before the fixed-point conversion, so that
    // any zoom stays within the rasteriser's range. The box starts at the
    // buffer's own corner: coverage right of a clip edge does not depend on
    // what lies left of it.
    const double grow = width + 1.0;
    ras.clip_box(0.0, 0.0, double(target.width()) + grow, double(target.height()) + grow);
    ras.filling_rule(agg::fill_non_zero);
    ras.auto_close(true);
    // The power of 0.5 strengthens partly covered pixels: a coverage of a quarter becomes a half.
    // It takes effect as scan lines are swept, so coverage stored by the cache already contains
    // it.
    ras.gamma(agg::gamma_power(0.5));

    SnappedSource snapped(path, transform);
    agg::conv_curve<SnappedSource> curves(snapped);
    curves.approximation_method(agg::curve_div);
    // The source already delivers pixel coordinates, so curves are flattened at a scale of one
    // whatever the zoom.
    curves.approximation_scale(1.0);

    // A solid outline is left to the rasteriser's clip box. A dashed one is cut beforehand, since
    // dashes would otherwise be generated along its full length, however far it runs outside the
    // target.
    if (!dashed) {
        agg::conv_stroke<agg::conv_curve<SnappedSource>> outline(curves);
        outline.width(width);
        outline.line_cap(agg::butt_cap);
        outline.line_join(agg::miter_join);
        outline.miter_limit(4.0);
        outline.inner_join(agg::inner_miter);
        outline.inner_miter_limit(1.01);
        outline.approximation_scale(1.0);
        ras.add_path(outline, 0);
    } else {
        // Only the runs near the target are dashed; each keeps the phase it
        // has along its whole subpath, so the dashes fall where they would
        // without the cut.
        const double dash = 4.0 * width;
        const double period = 2.0 * dash;
        // Keeps the cut ends out of sight: for a width of 2 the box reaches 10 pixels beyond the
        // target, while the stroke extends 1 pixel to either side of its line.
        const double margin = 4.0 * width + 2.0;
        const bounds_d box(-margin, -margin, double(target.width()) + margin, double(target.height()) + margin);
        std::vector<Piece> pieces = visiblePieces(curves, box);
        double total = 0.0;
        for (const Piece& piece : pieces) {
            for (std::size_t i = 0; i + 1 < piece.points.size(); ++i)
                total += std::hypot(piece.points[i + 1].x - piece.points[i].x,
                                    piece.points[i + 1].y - piece.points[i].y);
        }
        // Written as a negation so that a NaN total is refused as well. The test precedes the
        // first add_path, so a pattern that is too fine is left out whole. With a width of 1 the
        // period is 8, and the limit is 32 million pixels of visible length.
        if (!(total / period <= MaxDashCount))
            return false;
        for (const Piece& piece : pieces) {
            VertexPath run;
            run.move_to(piece.points[0].x, piece.points[0].y);
            for (std::size_t i = 1; i < piece.points.size(); ++i)
                run.line_to(piece.points[i].x, piece.points[i].y);
            // Only subpaths that lay wholly inside the box are still closed; for them the dashes
            // also run along the closing edge.
            if (piece.closed)
                run.close_polygon();
            agg::conv_dash<VertexPath> dashes(run);
            dashes.add_dash(dash, dash);
            // With a width of 2 the period is 16, so a run that starts 50 pixels along its subpath
            // begins 2 pixels into an 8 pixel dash. The pattern must be added first, because the
            // start is located within it.
            dashes.dash_start(std::fmod(piece.start, period));
            agg::conv_stroke<agg::conv_dash<VertexPath>> outline(dashes);
            outline.width(width);
            outline.line_cap(agg::butt_cap);
            outline.line_join(agg::miter_join);
            outline.miter_limit(4.0);
            outline.inner_join(agg::inner_miter);
            outline.inner_miter_limit(1.01);
            outline.approximation_scale(1.0);
            ras.add_path(outline, 0);
        }
    }
    return true;
}

void strokeOverlay(row_accessor<unsigned char>& target, VertexPath& path, const trans_affine& transform,
                   const rgba8& color, double width, bool dashed)
{
    if (!overlayDrawn(target, color, width))
        return;
    RasterizerDbl ras;
    if (!rasterizeOverlay(ras, target, path, transform, width, dashed))
        return;
    OverlayPixfmt pixf(target);
    agg::renderer_base<OverlayPixfmt> base(pixf);
    agg::scanline_u8 sl;
    agg::render_scanlines_aa_solid(ras, sl, base, color);
}

} // namespace

void GraphicRenderer::renderAggPath(row_accessor<unsigned char>& target, VertexPath& path,
                                    const trans_affine& transform, const rgba8& color, double width)
{
    strokeOverlay(target, path, transform, color, width, false);
}

void GraphicRenderer::renderDashedAggPath(row_accessor<unsigned char>& target, VertexPath& path,
                                          const trans_affine& transform, const rgba8& color, double width)
{
    strokeOverlay(target, path, transform, color, width, true);
}


// One remembered outline. The fields from the vertices to the target size form the key, and the
// coverage is the result. Colour is not part of the key because coverage holds none, so an outline
// that only changes colour is still found.
struct OverlayStrokeCache::Entry {
    std::vector<double> vertices; // x, y and command of each vertex
    double matrix[6] = {};
    double width = 0.0;
    bool dashed = false;
    unsigned targetWidth = 0;
    unsigned targetHeight = 0;
    bool drawn = false; // false: the outline covers nothing
    // Set when a stroke takes the entry in the current frame and cleared by endFrame.
    bool used = false;
    agg::scanline_storage_aa8 coverage;
};

OverlayStrokeCache::OverlayStrokeCache() = default;
// Defined here, where Entry is a complete type, because destroying the owning pointers requires
// it.
OverlayStrokeCache::~OverlayStrokeCache() = default;

void OverlayStrokeCache::stroke(row_accessor<unsigned char>& target, VertexPath& path, const trans_affine& transform,
                                const rgba8& color, double width, bool dashed)
{
    if (path.total_vertices() < MinVertices) {
        strokeOverlay(target, path, transform, color, width, dashed);
        return;
    }
    if (!overlayDrawn(target, color, width))
        return;
    std::vector<double> vertices;
    vertices.reserve(std::size_t(path.total_vertices()) * 3);
    for (unsigned i = 0; i < path.total_vertices(); ++i) {
        double x = 0.0;
        double y = 0.0;
        const unsigned cmd = path.vertex(i, &x, &y);
        vertices.push_back(x);
        vertices.push_back(y);
        vertices.push_back(double(cmd));
    }
    double matrix[6];
    transform.store_to(matrix);
    Entry* entry = nullptr;
    // An entry serves one stroke per frame: the same outline asked for twice gets two entries, and
    // both are found again in the next frame. The cheap fields are compared first and the vertex
    // data last, once the sizes are known to agree.
    for (const std::unique_ptr<Entry>& e : m_entries) {
        // Bitwise, so that a NaN vertex or a signed zero never matches a
        // different path.
        if (!e->used && e->dashed == dashed && e->targetWidth == target.width()
            && e->targetHeight == target.height() && std::memcmp(&e->width, &width, sizeof width) == 0
            && std::memcmp(e->matrix, matrix, sizeof matrix) == 0 && e->vertices.size() == vertices.size()
            && std::memcmp(e->vertices.data(), vertices.data(), vertices.size() * sizeof(double)) == 0) {
            entry = e.get();
            break;
        }
    }
    if (!entry) {
        auto made = std::make_unique<Entry>();
        made->vertices = std::move(vertices);
        std::memcpy(made->matrix, matrix, sizeof matrix);
        made->width = width;
        made->dashed = dashed;
        made->targetWidth = target.width();
        made->targetHeight = target.height();
        RasterizerDbl ras;
        // When this fails the entry is still stored with drawn left false, so a pattern that is
        // too fine is not cut and measured again in the next frame.
        if (rasterizeOverlay(ras, target, path, transform, width, dashed)) {
            agg::scanline_u8 sl;
            agg::render_scanlines(ras, sl, made->coverage);
            made->drawn = true;
        }
        // The pointer stays valid after the move and when the list grows, since the list holds
        // owning pointers and the entry itself stays in place.
        entry = made.get();
        m_entries.push_back(std::move(made));
    }
    // Set before the early return, so that entries which draw nothing also survive endFrame.
    entry->used = true;
    if (!entry->drawn)
        return;
    OverlayPixfmt pixf(target);
    agg::renderer_base<OverlayPixfmt> base(pixf);
    agg::scanline_u8 sl;
    // A new entry is painted from its stored coverage too, so the first frame and later ones take
    // the same route to the pixels.
    agg::render_scanlines_aa_solid(entry->coverage, sl, base, color);
}

// An entry goes at the end of the first frame that does not ask for it. The flags of the others
// must then be cleared, or the lookup would pass over them in the next frame; a second call with
// no strokes in between empties the cache.
void OverlayStrokeCache::endFrame()
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const std::unique_ptr<Entry>& e) { return !e->used; }),
                    m_entries.end());
    for (const std::unique_ptr<Entry>& e : m_entries)
        e->used = false;
}

} // namespace krel
