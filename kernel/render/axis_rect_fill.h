#pragma once
// Solid fill of a rectangle whose edges lie along the pixel axes, without
// the rasteriser. For small shapes the cell storage, its sort and the sweep
// cost far more than the pixels, and a rectangle's coverage has a closed
// form: the scanline rasteriser (rasterizer_sl_clip_dbl clipper, 24.8 cells,
// its calculate_alpha) gives a pixel whose subpixel overlaps are wx and wy
// the area 2 * wx * wy, shifted right by nine bits. The shift floors, and
// a polygon wound the other way has negative area, so there the magnitude
// comes out rounded up. The same spans (maximal runs of non-zero alpha)
// are handed to the same renderer call, so the pixels are identical.

#include "kernel/render/scanline_rasterizer.h"

#include <agg_basics.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace krel::render_detail {

// An outline in device space that the rasteriser would see as exactly one
// axis-aligned rectangle: left/right/top/bottom in pixels, and the sign of
// the rasteriser's cover along its left edge.
struct AxisRect {
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    bool leftEdgeDown = true;
};

// Whether the vertices (one move_to, then only straight line_to, optionally
// closed, optionally repeating the start at the end) mapped by m form an
// axis-aligned rectangle with exactly equal coordinates along each edge.
// The mapping is the one agg::conv_transform applies, so the test sees
// the coordinates the rasteriser would.
template <class VertexSource>
bool axisAlignedRectangle(VertexSource& source, const agg::trans_affine& m, AxisRect& out)
{
    double px[5];
    double py[5];
    int n = 0;
    double x = 0.0;
    double y = 0.0;
    source.rewind(0);
    unsigned cmd = source.vertex(&x, &y);
    if (!agg::is_move_to(cmd))
        return false;
    m.transform(&x, &y);
    px[n] = x;
    py[n] = y;
    ++n;
    bool closed = false;
    for (cmd = source.vertex(&x, &y); !agg::is_stop(cmd); cmd = source.vertex(&x, &y)) {
        if (closed)
            return false; // a second contour or anything after the close
        if (cmd == agg::path_cmd_line_to) {
            if (n == 5)
                return false;
            m.transform(&x, &y);
            px[n] = x;
            py[n] = y;
            ++n;
        } else if (agg::is_end_poly(cmd)) {
            closed = true;
        } else {
            return false;
        }
    }
    if (n == 5) {
        if (px[4] != px[0] || py[4] != py[0])
            return false;
        n = 4;
    }
    if (n != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(px[i]) || !std::isfinite(py[i]))
            return false;
    // Vertical edges 0-1 and 2-3, or 1-2 and 3-0.
    int a = -1;
    if (px[0] == px[1] && py[1] == py[2] && px[2] == px[3] && py[3] == py[0])
        a = 0;
    else if (py[0] == py[1] && px[1] == px[2] && py[2] == py[3] && px[3] == px[0])
        a = 1;
    if (a < 0)
        return false;
    const int b = a + 2;
    const int aEnd = a + 1;
    const int bEnd = (b + 1) % 4;
    out.left = std::min(px[a], px[b]);
    out.right = std::max(px[a], px[b]);
    out.top = std::min(py[0], py[2]);
    out.bottom = std::max(py[0], py[2]);
    out.leftEdgeDown = px[a] < px[b] ? py[aEnd] > py[a] : py[bEnd] > py[b];
    return true;
}

// Several axis-aligned rectangles that the rasteriser sees together, as
// the outline of a rectangle's stroke is (the outer edge and the inner one,
// wound the other way). The rasteriser's cells are sums over the edges,
// and a vertical edge adds exactly its own cover and area to them, so a
// pixel's doubled area is the sum of each rectangle's 2 * wx * wy with the
// sign of its winding; the coverage is taken from that sum.
struct AxisRects {
    static constexpr int Max = 4;
    AxisRect rects[Max];
    int count = 0;
};

namespace axis_rect_detail {

// Sets n alphas to v. The runs between a set's edges are a few pixels, for
// which a library call costs more than the bytes: those take two
// overlapping word stores (or single bytes).
inline void fillAlphas(agg::int8u* p, unsigned n, agg::int8u v)
{
    if (n >= 16) {
        std::memset(p, v, n);
        return;
    }
    if (n >= 8) {
        const std::uint64_t word = 0x0101010101010101ull * v;
        std::memcpy(p, &word, 8);
        std::memcpy(p + n - 8, &word, 8);
        return;
    }
    if (n >= 4) {
        const std::uint32_t word = 0x01010101u * v;
        std::memcpy(p, &word, 4);
        std::memcpy(p + n - 4, &word, 4);
        return;
    }
    if (n > 0) {
        p[0] = v;
        p[n / 2] = v;
        p[n - 1] = v;
    }
}

// Drops repeated points and points between two neighbours on the same
// vertical or horizontal line (the cells of the two edges add up to those
// of the one), then reads what is left as one rectangle.
inline bool closedContourRectangle(double* px, double* py, int n, AxisRect& out)
{
    int m = 0;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(px[i]) || !std::isfinite(py[i]))
            return false;
        if (m > 0 && px[i] == px[m - 1] && py[i] == py[m - 1])
            continue;
        px[m] = px[i];
        py[m] = py[i];
        ++m;
    }
    while (m > 1 && px[m - 1] == px[0] && py[m - 1] == py[0])
        --m;
    bool dropped = true;
    while (dropped && m > 4) {
        dropped = false;
        for (int i = 0; i < m; ++i) {
            const int before = (i + m - 1) % m;
            const int after = (i + 1) % m;
            if ((px[before] == px[i] && px[i] == px[after]) || (py[before] == py[i] && py[i] == py[after])) {
                for (int k = i; k + 1 < m; ++k) {
                    px[k] = px[k + 1];
                    py[k] = py[k + 1];
                }
                --m;
                dropped = true;
                break;
            }
        }
    }
    if (m != 4)
        return false;
    agg::trans_affine identity;
    struct Points {
        const double* x;
        const double* y;
        unsigned i = 0;
        void rewind(unsigned) { i = 0; }
        unsigned vertex(double* vx, double* vy)
        {
            if (i > 4)
                return agg::path_cmd_stop;
            if (i == 4) {
                ++i;
                return agg::path_cmd_end_poly | agg::path_flags_close;
            }
            *vx = x[i];
            *vy = y[i];
            return i++ == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to;
        }
    } points {px, py};
    return axisAlignedRectangle(points, identity, out);
}

} // namespace axis_rect_detail

// Whether the vertex source (in pixels, straight line-to only) is made of
// contours that are each one axis-aligned rectangle with exactly equal
// coordinates along each edge, at most AxisRects::Max of them. Points
// along an edge, repeated points and the closing point are allowed.
template <class VertexSource>
bool axisAlignedRectangles(VertexSource& source, AxisRects& out)
{
    constexpr int MaxPoints = 16;
    double px[MaxPoints];
    double py[MaxPoints];
    int n = 0;
    out.count = 0;
    const auto finish = [&]() {
        if (n == 0)
            return true;
        if (out.count == AxisRects::Max)
            return false;
        if (!axis_rect_detail::closedContourRectangle(px, py, n, out.rects[out.count]))
            return false;
        ++out.count;
        n = 0;
        return true;
    };
    double x = 0.0;
    double y = 0.0;
    source.rewind(0);
    for (unsigned cmd = source.vertex(&x, &y); !agg::is_stop(cmd); cmd = source.vertex(&x, &y)) {
        if (agg::is_move_to(cmd)) {
            if (!finish())
                return false;
        } else if (agg::is_end_poly(cmd)) {
            if (!finish())
                return false;
            continue;
        } else if (cmd != agg::path_cmd_line_to || n == 0) {
            return false;
        }
        if (n == MaxPoints)
            return false;
        px[n] = x;
        py[n] = y;
        ++n;
    }
    return finish() && out.count > 0;
}

// base.blend_solid_hspan on `rows` rows from y down under the same covers,
// clipped as the renderer clips each; the pixel format (SpanPixfmt) blends
// the whole block in one call.
template <class Base, class ColorT>
void blendSolidRows(Base& base, int x, int y, int len, int rows, const ColorT& color, const agg::int8u* covers)
{
    const int y1 = std::max(y, base.ymin());
    const int y2 = std::min(y + rows - 1, base.ymax());
    if (y1 > y2)
        return;
    if (x < base.xmin()) {
        len -= base.xmin() - x;
        if (len <= 0)
            return;
        covers += base.xmin() - x;
        x = base.xmin();
    }
    if (x + len > base.xmax()) {
        len = base.xmax() - x + 1;
        if (len <= 0)
            return;
    }
    base.ren().blend_solid_rows(x, y1, unsigned(len), unsigned(y2 - y1 + 1), color, covers);
}

// Several runs of one band of rows (start and end offsets from x, in
// pairs; at most `MaxRunEnds` ends), each clipped as blendSolidRows clips,
// handed to the pixel format together.
template <unsigned MaxRunEnds, class Base, class ColorT>
void blendSolidRowRuns(Base& base, int x, int y, int end, const unsigned* runs, unsigned runEnds,
                       const ColorT& color, const agg::int8u* covers)
{
    const int y1 = std::max(y, base.ymin());
    const int y2 = std::min(end - 1, base.ymax());
    if (y1 > y2)
        return;
    unsigned clipped[MaxRunEnds];
    unsigned clippedEnds = 0;
    for (unsigned k = 0; k < runEnds; k += 2) {
        const int from = std::max(x + int(runs[k]), base.xmin());
        const int to = std::min(x + int(runs[k + 1]) - 1, base.xmax());
        if (from <= to) {
            clipped[clippedEnds++] = unsigned(from - x);
            clipped[clippedEnds++] = unsigned(to + 1 - x);
        }
    }
    if (clippedEnds != 0)
        base.ren().blend_solid_row_runs(x, y1, unsigned(y2 - y1 + 1), clipped, clippedEnds / 2, color, covers);
}

// Has the pixel format touch the first and last pixel of each row of a
// box (clipped to the renderer's clip box) before it is blended
// (SpanPixfmt::touch_row_ends). A box of more rows pays for its waits over
// many more pixels, and what was touched first could leave the cache
// before its turn.
template <class Base>
void touchRowEnds(Base& base, int x1, int y1, int x2, int y2)
{
    x1 = std::max(x1, base.xmin());
    y1 = std::max(y1, base.ymin());
    x2 = std::min(x2, base.xmax());
    y2 = std::min(y2, base.ymax());
    constexpr int MaxRows = 64;
    if (x1 <= x2 && y1 <= y2 && y2 - y1 < MaxRows)
        base.ren().touch_row_ends(x1, x2, y1, y2);
}

// Working storage of fillAxisRect, kept between fills.
struct AxisRectScratch {
    std::vector<agg::int8u> covers;
    std::vector<unsigned> runs; // start and end of each run of non-zero alpha
    std::vector<unsigned> clipped; // the runs cut to the renderer's clip box
};

// Walks the rectangle clipped to the rasteriser's clip box (clip* in
// pixels) with the coverage the rasteriser would give under the gamma
// table (aa_scale entries), in blocks of rows of equal coverage: `block`
// gets the first row, the row count and the first pixel column, and finds
// the runs of non-zero alpha (start and end, from that column) in
// scratch.runs over the alphas in scratch.covers. These runs are the spans
// the rasteriser's scan lines give each row. Either filling rule gives the
// same result for a simple rectangle.
template <class Block>
void axisRectBlocks(const AxisRect& r, double clipX1, double clipY1, double clipX2, double clipY2, const int* gamma,
                    AxisRectScratch& scratch, Block&& block)
{
    constexpr int shift = agg::poly_subpixel_shift;
    constexpr int scale = agg::poly_subpixel_scale;
    const int xl = agg::iround(std::clamp(r.left, clipX1, clipX2) * scale);
    const int xr = agg::iround(std::clamp(r.right, clipX1, clipX2) * scale);
    const int yt = agg::iround(std::clamp(r.top, clipY1, clipY2) * scale);
    const int yb = agg::iround(std::clamp(r.bottom, clipY1, clipY2) * scale);
    if (xl >= xr || yt >= yb)
        return;
    const int px1 = xl >> shift;
    const int px2 = (xr - 1) >> shift;
    const int py1 = yt >> shift;
    const int py2 = (yb - 1) >> shift;
    const unsigned width = unsigned(px2 - px1 + 1);
    std::vector<agg::int8u>& covers = scratch.covers;
    std::vector<unsigned>& runs = scratch.runs;
    if (covers.size() < width)
        covers.resize(width);
    const int round = r.leftEdgeDown ? 0 : scale - 1;

    // Each row's alpha depends only on its vertical overlap, so rows of
    // equal overlap (every interior row) share one cover array and its runs
    // and are blended as one block.
    const auto overlap = [&](int py) {
        const int rowTop = py << shift;
        return std::min(yb, rowTop + scale) - std::max(yt, rowTop);
    };
    int lastWy = -1;
    int py = py1;
    while (py <= py2) {
        const int wy = overlap(py);
        int end = py + 1;
        while (end <= py2 && overlap(end) == wy)
            ++end;
        if (wy != lastWy) {
            const auto alphaAt = [&](int px) {
                const int colLeft = px << shift;
                const int wx = std::min(xr, colLeft + scale) - std::max(xl, colLeft);
                int cover = (wx * wy + round) >> shift;
                if (cover > ScanlineRasterizer<>::aa_mask)
                    cover = ScanlineRasterizer<>::aa_mask;
                return agg::int8u(gamma[cover]);
            };
            // Only the first and last columns hold a vertical edge: every
            // column between them overlaps the rectangle wholly, so they
            // share one alpha.
            covers[0] = alphaAt(px1);
            if (width > 1)
                covers[width - 1] = alphaAt(px2);
            if (width > 2)
                axis_rect_detail::fillAlphas(covers.data() + 1, width - 2, alphaAt(px1 + 1));
            runs.clear();
            unsigned i = 0;
            while (i < width) {
                while (i < width && covers[i] == 0)
                    ++i;
                const unsigned start = i;
                while (i < width && covers[i] != 0)
                    ++i;
                if (i > start) {
                    runs.push_back(start);
                    runs.push_back(i);
                }
            }
            lastWy = wy;
        }
        block(py, end - py, px1);
        py = end;
    }
}

// Fills the rectangle as axisRectBlocks walks it.
template <class Base, class ColorT>
void fillAxisRect(Base& base, const AxisRect& r, double clipX1, double clipY1, double clipX2, double clipY2,
                  const int* gamma, const ColorT& color, AxisRectScratch& scratch)
{
    axisRectBlocks(r, clipX1, clipY1, clipX2, clipY2, gamma, scratch, [&](int py, int rows, int px1) {
        const std::vector<unsigned>& runs = scratch.runs;
        for (std::size_t k = 0; k < runs.size(); k += 2)
            blendSolidRows(base, px1 + int(runs[k]), py, int(runs[k + 1] - runs[k]), rows, color,
                           scratch.covers.data() + runs[k]);
    });
}

// Fills the rectangles under the non-zero rule, clipped as fillAxisRect
// clips, with the coverage the rasteriser would give their edges together.
// The gamma table keeps zero coverage at zero.
template <class Base, class ColorT>
void fillAxisRectsNonZero(Base& base, const AxisRects& set, double clipX1, double clipY1, double clipX2,
                          double clipY2, const int* gamma, const ColorT& color, AxisRectScratch& scratch)
{
    constexpr int shift = agg::poly_subpixel_shift;
    constexpr int scale = agg::poly_subpixel_scale;
    struct Edges {
        int xl, xr, yt, yb, sign;
    };
    Edges e[AxisRects::Max];
    int n = 0;
    int px1 = 0;
    int px2 = -1;
    for (int k = 0; k < set.count; ++k) {
        const AxisRect& r = set.rects[k];
        Edges& d = e[n];
        d.xl = agg::iround(std::clamp(r.left, clipX1, clipX2) * scale);
        d.xr = agg::iround(std::clamp(r.right, clipX1, clipX2) * scale);
        d.yt = agg::iround(std::clamp(r.top, clipY1, clipY2) * scale);
        d.yb = agg::iround(std::clamp(r.bottom, clipY1, clipY2) * scale);
        // An empty rectangle's edges cancel in the cells.
        if (d.xl >= d.xr || d.yt >= d.yb)
            continue;
        d.sign = r.leftEdgeDown ? 1 : -1;
        const int x1 = d.xl >> shift;
        const int x2 = (d.xr - 1) >> shift;
        if (n == 0 || x1 < px1)
            px1 = x1;
        if (n == 0 || x2 > px2)
            px2 = x2;
        ++n;
    }
    if (n == 0)
        return;
    // The blends read the partly covered pixels along the edges: those at
    // the two ends of each row are touched ahead.
    int rowTop = e[0].yt;
    int rowBottom = e[0].yb;
    for (int k = 1; k < n; ++k) {
        rowTop = std::min(rowTop, e[k].yt);
        rowBottom = std::max(rowBottom, e[k].yb);
    }
    touchRowEnds(base, px1, rowTop >> shift, px2, (rowBottom - 1) >> shift);
    const unsigned width = unsigned(px2 - px1 + 1);
    std::vector<agg::int8u>& coverStore = scratch.covers;
    if (coverStore.size() < width)
        coverStore.resize(width);
    agg::int8u* const covers = coverStore.data();

    // A ring (a rectangle's stroke: an outer rectangle around an inner one
    // wound the other way) whose edges all lie on pixel boundaries covers
    // each pixel wholly or not at all: full alpha on the ring, none inside.
    // Its bands and runs are those the general walk below finds, handed to
    // the same calls, without working them out column by column.
    const agg::int8u full = agg::int8u(gamma[ScanlineRasterizer<>::aa_mask]);
    if (n == 2 && e[0].sign != e[1].sign && full != 0) {
        constexpr int mask = scale - 1;
        const Edges& o = e[0].xl <= e[1].xl ? e[0] : e[1];
        const Edges& i = &o == &e[0] ? e[1] : e[0];
        const bool aligned = ((o.xl | o.xr | o.yt | o.yb | i.xl | i.xr | i.yt | i.yb) & mask) == 0;
        if (aligned && o.xl <= i.xl && i.xr <= o.xr && o.yt <= i.yt && i.yb <= o.yb) {
            axis_rect_detail::fillAlphas(covers, width, full);
            const int oT = o.yt >> shift;
            const int oB = o.yb >> shift;
            const int iT = i.yt >> shift;
            const int iB = i.yb >> shift;
            if (iT > oT)
                blendSolidRows(base, px1, oT, int(width), iT - oT, color, covers);
            unsigned runs[4];
            unsigned runEnds = 0;
            if (i.xl > o.xl) {
                runs[runEnds++] = 0;
                runs[runEnds++] = unsigned((i.xl >> shift) - px1);
            }
            if (i.xr < o.xr) {
                runs[runEnds++] = unsigned((i.xr >> shift) - px1);
                runs[runEnds++] = width;
            }
            if (runEnds == 2) {
                blendSolidRows(base, px1 + int(runs[0]), iT, int(runs[1] - runs[0]), iB - iT, color, covers + runs[0]);
            } else if (runEnds == 4) {
                blendSolidRowRuns<4>(base, px1, iT, iB, runs, runEnds, color, covers);
            }
            if (oB > iB)
                blendSolidRows(base, px1, iB, int(width), oB - iB, color, covers);
            return;
        }
    }

    // Alphas change only at the pixel rows and columns that hold an edge:
    // between those, rows share one cover array and its runs, and a row's
    // alpha is constant from one such column to the next. The breaks are
    // a handful: within 64 of the first they are put in order as bits of
    // one word, otherwise sorted in place.
    constexpr int MaxBreaks = 4 * AxisRects::Max;
    const auto breaks = [&](bool across, int* out) {
        int values[MaxBreaks];
        int m = 0;
        int low = INT_MAX;
        int high = INT_MIN;
        for (int k = 0; k < n; ++k) {
            const int lo = (across ? e[k].xl : e[k].yt) >> shift;
            const int hi = ((across ? e[k].xr : e[k].yb) - 1) >> shift;
            values[m++] = lo;
            values[m++] = lo + 1;
            values[m++] = hi;
            values[m++] = hi + 1;
            low = std::min(low, lo);
            high = std::max(high, hi + 1);
        }
        if (high - low < 64) {
            std::uint64_t bits = 0;
            for (int i = 0; i < m; ++i)
                bits |= std::uint64_t(1) << (values[i] - low);
            int count = 0;
            for (; bits; bits &= bits - 1)
                out[count++] = low + __builtin_ctzll(bits);
            return count;
        }
        std::sort(values, values + m);
        const int count = int(std::unique(values, values + m) - values);
        std::copy(values, values + count, out);
        return count;
    };
    int rowBreaks[MaxBreaks];
    int columnBreaks[MaxBreaks];
    const int rowCount = breaks(false, rowBreaks);
    const int columnCount = breaks(true, columnBreaks);
    // Each column's horizontal overlap with each rectangle, worked out once;
    // rectangles past the set's count overlap nothing, so the sums below
    // run over all four without a test.
    int wx[MaxBreaks][AxisRects::Max];
    for (int c = 0; c + 1 < columnCount; ++c) {
        const int colLeft = columnBreaks[c] << shift;
        for (int k = 0; k < AxisRects::Max; ++k)
            wx[c][k] = k < n ? std::max(0, std::min(e[k].xr, colLeft + scale) - std::max(e[k].xl, colLeft)) : 0;
    }
    // Rows of equal vertical overlaps with every rectangle have the same
    // alphas: neighbouring bands of such rows are blended as one. Every
    // column interval starts at most one run.
    unsigned runs[MaxBreaks + 2];
    const auto blendBand = [&](int py, int end, const int* wy) {
        int sy[AxisRects::Max] = {};
        for (int k = 0; k < n; ++k)
            sy[k] = e[k].sign * wy[k];
        unsigned runEnds = 0;
        bool open = false;
        for (int c = 0; c + 1 < columnCount; ++c) {
            int sum = 0;
            for (int k = 0; k < AxisRects::Max; ++k)
                sum += wx[c][k] * sy[k];
            // The rasteriser shifts the doubled area right by nine bits,
            // which floors, then takes the magnitude.
            int cover = sum >= 0 ? sum >> shift : (-sum + scale - 1) >> shift;
            if (cover > ScanlineRasterizer<>::aa_mask)
                cover = ScanlineRasterizer<>::aa_mask;
            // No cover and full cover, the most common, without the table
            // (which keeps zero at zero).
            const agg::int8u alpha = cover == 0 ? 0 : cover == ScanlineRasterizer<>::aa_mask ? full
                                                                                               : agg::int8u(gamma[cover]);
            const unsigned from = unsigned(columnBreaks[c] - px1);
            const unsigned to = unsigned(columnBreaks[c + 1] - px1);
            // The runs never read a zero alpha, so those are not written.
            if (alpha != 0)
                axis_rect_detail::fillAlphas(covers + from, to - from, alpha);
            if (alpha != 0 && !open) {
                runs[runEnds++] = from;
                open = true;
            } else if (alpha == 0 && open) {
                runs[runEnds++] = from;
                open = false;
            }
        }
        if (open)
            runs[runEnds++] = width;
        if (runEnds == 2) {
            blendSolidRows(base, px1 + int(runs[0]), py, int(runs[1] - runs[0]), end - py, color, covers + runs[0]);
            return;
        }
        // Several runs (the sides of a stroke) go to the pixel format together.
        blendSolidRowRuns<MaxBreaks + 2>(base, px1, py, end, runs, runEnds, color, covers);
    };
    int pendingWy[AxisRects::Max] = {};
    int pendingFrom = 0;
    int pendingEnd = 0;
    for (int b = 0; b + 1 < rowCount; ++b) {
        const int py = rowBreaks[b];
        const int end = rowBreaks[b + 1];
        const int rowTop = py << shift;
        int wy[AxisRects::Max] = {};
        for (int k = 0; k < n; ++k)
            wy[k] = std::max(0, std::min(e[k].yb, rowTop + scale) - std::max(e[k].yt, rowTop));
        // Slots past the count stay zero in both, so all four are compared.
        bool same = pendingEnd > pendingFrom && pendingEnd == py;
        for (int k = 0; k < AxisRects::Max; ++k)
            same = same && wy[k] == pendingWy[k];
        if (same) {
            pendingEnd = end;
            continue;
        }
        if (pendingEnd > pendingFrom)
            blendBand(pendingFrom, pendingEnd, pendingWy);
        for (int k = 0; k < AxisRects::Max; ++k)
            pendingWy[k] = wy[k];
        pendingFrom = py;
        pendingEnd = end;
    }
    if (pendingEnd > pendingFrom)
        blendBand(pendingFrom, pendingEnd, pendingWy);
}

} // namespace krel::render_detail
