#pragma once
// The renderer's anti-aliased scanline rasteriser: AGG's cell storage and
// clipper under the kernel's own sweep. It behaves as AGG's
// rasterizer_scanline_aa (same cells, coverage, gamma table and filling
// rules) with one difference: winding covers are scaled by multiplication,
// because AGG shifts them left, which is undefined for the negative covers
// of every other polygon orientation.
//
// Coordinates handed to the cell storage must not be negative (AGG shifts
// those too): callers keep the clip box at x, y >= 0.

#include "kernel/geometry/primitives.h"
#include "kernel/render/curve_flattening.h"
#include "kernel/render/dense_cells.h"

#include <agg_basics.h>
#include <agg_curves.h>
#include <agg_trans_affine.h>
#include <agg_gamma_functions.h>
#include <agg_rasterizer_cells_aa.h>
#include <agg_rasterizer_scanline_aa_nogamma.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_renderer_scanline.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace krel {

// The rasteriser's cell: AGG's, under a type of its own so that its cell
// storage sorts each row with sortCellRow below.
struct RasterCell : agg::cell_aa {
};

// Orders one row's cells by x. Only the order of x matters: the sweep sums
// every cell of one x, so cells of equal x may come in any order. Rows
// arrive nearly sorted (cells are made along each edge), which an
// insertion sort on the x values, held apart from the cells, takes in
// close to one pass; long rows go to the library sort.
inline void sortCellRow(RasterCell** cells, unsigned num)
{
    constexpr unsigned Short = 64;
    if (num > Short) {
        std::sort(cells, cells + num, [](const RasterCell* a, const RasterCell* b) { return a->x < b->x; });
        return;
    }
    int keys[Short];
    for (unsigned i = 0; i < num; ++i)
        keys[i] = cells[i]->x;
    for (unsigned i = 1; i < num; ++i) {
        const int key = keys[i];
        RasterCell* const cell = cells[i];
        unsigned j = i;
        for (; j > 0 && keys[j - 1] > key; --j) {
            keys[j] = keys[j - 1];
            cells[j] = cells[j - 1];
        }
        keys[j] = key;
        cells[j] = cell;
    }
}

} // namespace krel

namespace agg {
// The cell storage's row sort, for the rasteriser's own cell type.
template <>
inline void qsort_cells<krel::RasterCell>(krel::RasterCell** start, unsigned num)
{
    krel::sortCellRow(start, num);
}

// Stores the finished current cell. The cell was just built by separate
// 32-bit writes to its fields; AGG copies it as one 16-byte value, a load
// the processor cannot forward from those writes, which stalls on every
// cell. Each field is copied on its own (the empty asm keeps the compiler
// from merging the copies back into one wide load).
//
// The block limit counts the blocks this fill has taken, not the blocks
// ever allocated: AGG compares the allocated count, which a reset keeps,
// so once one fill had reached the limit every later fill of the same
// storage got no cells at all, and a renderer drew nothing more.
template <>
inline void rasterizer_cells_aa<krel::RasterCell>::add_curr_cell()
{
    if (m_curr_cell.area | m_curr_cell.cover) {
        if ((m_num_cells & cell_block_mask) == 0) {
            if (m_curr_block >= m_cell_block_limit)
                return;
            allocate_block();
        }
        int x = m_curr_cell.x;
        int y = m_curr_cell.y;
        int cover = m_curr_cell.cover;
        int area = m_curr_cell.area;
        __asm__("" : "+r"(x), "+r"(y), "+r"(cover), "+r"(area));
        m_curr_cell_ptr->x = x;
        m_curr_cell_ptr->y = y;
        m_curr_cell_ptr->cover = cover;
        m_curr_cell_ptr->area = area;
        ++m_curr_cell_ptr;
        ++m_num_cells;
    }
}
} // namespace agg

namespace krel {

// AGG turns coordinates into integers after clipping them: NaN has no
// integer, and the clipper's arithmetic on infinities makes NaN. A vertex
// that is not finite is left out; a far one is pulled in to the range the
// clipper still handles exactly enough (callers always set a clip box).
inline bool rasterizableVertex(double& x, double& y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    x = std::clamp(x, -MaximumCoordinate, MaximumCoordinate);
    y = std::clamp(y, -MaximumCoordinate, MaximumCoordinate);
    return true;
}

// `Cell` is the cell type of the storage (tests compare AGG's own, sorted
// by AGG, with the rasteriser's).
template <class Clip = agg::rasterizer_sl_clip_dbl, class Cell = RasterCell>
class ScanlineRasterizer {
public:
    using clip_type = Clip;
    using conv_type = typename Clip::conv_type;
    using coord_type = typename Clip::coord_type;

    enum : int {
        aa_shift = 8,
        aa_scale = 1 << aa_shift,
        aa_mask = aa_scale - 1,
        aa_scale2 = aa_scale * 2,
        aa_mask2 = aa_scale2 - 1,
    };

    explicit ScanlineRasterizer(unsigned cellBlockLimit = 1024) : m_outline(cellBlockLimit)
    {
        for (int i = 0; i < aa_scale; ++i)
            m_gamma[i] = i;
    }
    ScanlineRasterizer(const ScanlineRasterizer&) = delete;
    ScanlineRasterizer& operator=(const ScanlineRasterizer&) = delete;

    void reset()
    {
        m_outline.reset();
        m_dense.clear();
        m_denseBroken = false;
        m_denseSwept = false;
        m_status = Initial;
        m_unclipped = false;
        m_contourUnclipped = false;
    }
    // The caller's promise that every vertex added until the next reset
    // (or until the promise is withdrawn) lies inside the clip box, edges
    // included. The clipper would then hand every edge on unchanged, so its
    // tests are skipped. Contours started under the promise take it; one
    // running when it is withdrawn continues through the clipper.
    //
    // The promise is only taken under a clip box whose coordinates are
    // whole cells' (below 2^23 in size), which vertices inside it then are
    // too; under another box, or none, every vertex goes through the
    // clipper.
    void setUnclipped(bool on)
    {
        m_unclipped = on && m_boxHoldsCells;
        if (!on && m_contourUnclipped) {
            m_clipper.move_to(m_lastX, m_lastY);
            m_contourUnclipped = false;
        }
    }
    // The caller's promise that every line until the next reset stays in
    // the pixels x1..x2, y1..y2 (inclusive), given before the first vertex
    // under a gamma and an auto-close that stay. A small box then takes
    // its cells in a dense grid, which needs no sort. A line that leaves
    // the box breaks the promise: the rasteriser drops the cells and
    // says so (cellBoxBroken), and the caller adds its contours again
    // after a reset, without the promise.
    // `maxCells` bounds the grid's size (DenseCells::begin).
    void cellBox(int x1, int y1, int x2, int y2, long maxCells = DenseCells::MaxCells)
    {
        if (m_dense.active() || m_outline.total_cells() != 0 || m_status != Initial)
            return;
        // The grid's sweep reads a pixel past a row's last cell as empty,
        // and one before its first cell too. Both hold for closed contours
        // (every row's covers sum to zero) under a gamma that keeps zero
        // coverage at zero.
        if (!m_autoClose || m_gamma[0] != 0)
            return;
        m_dense.begin(x1, y1, x2, y2, maxCells);
    }
    bool cellBoxBroken() const { return m_denseBroken; }
    void clip_box(double x1, double y1, double x2, double y2)
    {
        reset();
        m_clipper.clip_box(conv_type::upscale(x1), conv_type::upscale(y1), conv_type::upscale(x2),
                           conv_type::upscale(y2));
        constexpr double cellLimit = double(INT_MAX >> agg::poly_subpixel_shift) - 1.0;
        const auto holds = [](double v) { return std::fabs(v) <= cellLimit; };
        m_boxHoldsCells = holds(x1) && holds(y1) && holds(x2) && holds(y2);
    }
    void filling_rule(agg::filling_rule_e rule) { m_fillingRule = rule; }
    void auto_close(bool on) { m_autoClose = on; }
    // A table of aa_scale entries, as gamma(f) would build it.
    void gammaTable(const int* table) { std::copy(table, table + aa_scale, m_gamma); }
    template <class GammaF>
    void gamma(const GammaF& f)
    {
        for (int i = 0; i < aa_scale; ++i)
            m_gamma[i] = int(agg::uround(f(double(i) / aa_mask) * aa_mask));
    }

    void move_to_d(double x, double y)
    {
        if (!rasterizableVertex(x, y))
            return;
        if (cellsSorted())
            reset();
        if (m_autoClose)
            close_polygon();
        m_startX = conv_type::upscale(x);
        m_startY = conv_type::upscale(y);
        m_contourUnclipped = m_unclipped;
        if (m_contourUnclipped) {
            m_lastX = m_startX;
            m_lastY = m_startY;
            m_lastXi = m_startXi = conv_type::xi(m_startX);
            m_lastYi = m_startYi = conv_type::yi(m_startY);
        } else {
            m_clipper.move_to(m_startX, m_startY);
        }
        m_status = MoveTo;
    }
    void line_to_d(double x, double y)
    {
        if (m_contourUnclipped) {
            // What the clipper does with an edge wholly inside its box. A
            // vertex promised inside it, which holds only cell
            // coordinates, is finite and in range: rasterizableVertex
            // would leave it as it is.
            m_lastX = conv_type::upscale(x);
            m_lastY = conv_type::upscale(y);
            const int xi = conv_type::xi(m_lastX);
            const int yi = conv_type::yi(m_lastY);
            cellLine(m_lastXi, m_lastYi, xi, yi);
            m_lastXi = xi;
            m_lastYi = yi;
        } else {
            if (!rasterizableVertex(x, y))
                return;
            m_clipper.line_to(m_sink, conv_type::upscale(x), conv_type::upscale(y));
        }
        m_status = LineTo;
    }
    void close_polygon()
    {
        if (m_status == LineTo) {
            if (m_contourUnclipped) {
                cellLine(m_lastXi, m_lastYi, m_startXi, m_startYi);
                m_lastX = m_startX;
                m_lastY = m_startY;
                m_lastXi = m_startXi;
                m_lastYi = m_startYi;
            } else {
                m_clipper.line_to(m_sink, m_startX, m_startY);
            }
            m_status = Closed;
        }
    }
    void add_vertex(double x, double y, unsigned cmd)
    {
        if (agg::is_move_to(cmd))
            move_to_d(x, y);
        else if (agg::is_vertex(cmd))
            line_to_d(x, y);
        else if (agg::is_close(cmd))
            close_polygon();
    }
    template <class VertexSource>
    void add_path(VertexSource& source, unsigned pathId = 0)
    {
        double x = 0.0;
        double y = 0.0;
        source.rewind(pathId);
        if (cellsSorted())
            reset();
        for (unsigned cmd = source.vertex(&x, &y); !agg::is_stop(cmd); cmd = source.vertex(&x, &y))
            add_vertex(x, y, cmd);
    }

    // What add_path gives over conv_curve<conv_transform<Path>> (the path
    // mapped by `m`, its curves flattened after the mapping with the
    // curves' default settings), without the adaptors' per-vertex calls;
    // the curve objects are kept for the next path.
    template <class Path>
    void addMappedCurves(const Path& path, const agg::trans_affine& m)
    {
        if (cellsSorted())
            reset();
        // The adaptor's last point: where a curve starts. An end-of-polygon
        // entry sets it too, to its stored (unmapped) position.
        double lastX = 0.0;
        double lastY = 0.0;
        const unsigned total = path.total_vertices();
        auto next = [&](unsigned& i, double* x, double* y) -> unsigned {
            if (i >= total)
                return agg::path_cmd_stop;
            const unsigned cmd = path.vertex(i++, x, y);
            if (agg::is_vertex(cmd))
                m.transform(x, y);
            return cmd;
        };
        for (unsigned i = 0;;) {
            double x = 0.0;
            double y = 0.0;
            const unsigned cmd = next(i, &x, &y);
            if (agg::is_stop(cmd))
                return;
            if (cmd == agg::path_cmd_curve3) {
                double endX = 0.0;
                double endY = 0.0;
                next(i, &endX, &endY);
                m_curve3.init(lastX, lastY, x, y, endX, endY);
                m_curve3.vertex(&x, &y); // the start, as a move
                while (!agg::is_stop(m_curve3.vertex(&x, &y))) {
                    line_to_d(x, y);
                    lastX = x;
                    lastY = y;
                }
                continue;
            }
            if (cmd == agg::path_cmd_curve4) {
                double controlX = 0.0;
                double controlY = 0.0;
                double endX = 0.0;
                double endY = 0.0;
                next(i, &controlX, &controlY);
                next(i, &endX, &endY);
                addMappedCubic(lastX, lastY, x, y, controlX, controlY, endX, endY);
                // The flattening's last point is the end itself.
                lastX = endX;
                lastY = endY;
                continue;
            }
            lastX = x;
            lastY = y;
            add_vertex(x, y, cmd);
        }
    }

    // One cubic piece, already mapped, from (x1, y1), which the caller
    // last gave, flattened as the curve adaptor would with its default
    // settings: one line_to_d per point after the start.
    void addMappedCubic(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)
    {
        flattenCubic(x1, y1, x2, y2, x3, y3, x4, y4, [this](double x, double y) { line_to_d(x, y); });
    }

    int min_x() const { return m_dense.active() ? m_dense.min_x() : m_outline.min_x(); }
    int min_y() const { return m_dense.active() ? m_dense.min_y() : m_outline.min_y(); }
    int max_x() const { return m_dense.active() ? m_dense.max_x() : m_outline.max_x(); }
    int max_y() const { return m_dense.active() ? m_dense.max_y() : m_outline.max_y(); }

    void sort()
    {
        if (m_autoClose)
            close_polygon();
        if (m_dense.active() && !(m_autoClose && m_gamma[0] == 0))
            m_denseBroken = true;
        if (m_dense.active())
            m_denseSwept = true;
        else
            m_outline.sort_cells();
    }
    bool rewind_scanlines()
    {
        sort();
        if (m_dense.active()) {
            if (m_dense.empty() || m_denseBroken)
                return false;
            m_scanY = m_dense.min_y();
            return true;
        }
        if (m_outline.total_cells() == 0)
            return false;
        m_scanY = m_outline.min_y();
        return true;
    }

    unsigned calculate_alpha(std::int64_t area) const
    {
        return alphaOf(area, m_fillingRule == agg::fill_even_odd, m_gamma);
    }

    template <class Scanline>
    bool sweep_scanline(Scanline& sl)
    {
        constexpr int coverScale = 1 << (agg::poly_subpixel_shift + 1);
        if (m_dense.active())
            return sweepRows(sl, m_dense.max_y(), [&] {
                denseRow([&](int x, unsigned len, unsigned alpha) { sl.add_span(x, len, alpha); },
                         [&](int x, unsigned alpha) { sl.add_cell(x, alpha); });
            });
        return sweepRows(sl, m_outline.max_y(), [&] {
            unsigned count = m_outline.scanline_num_cells(unsigned(m_scanY));
            const Cell* const* cells = m_outline.scanline_cells(unsigned(m_scanY));
            std::int64_t cover = 0;
            while (count) {
                const Cell* cell = *cells;
                int x = cell->x;
                std::int64_t area = cell->area;
                cover += cell->cover;
                while (--count) {
                    cell = *++cells;
                    if (cell->x != x)
                        break;
                    area += cell->area;
                    cover += cell->cover;
                }
                if (area) {
                    const unsigned alpha = calculate_alpha(cover * coverScale - area);
                    if (alpha)
                        sl.add_cell(x, alpha);
                    ++x;
                }
                if (count && cell->x > x) {
                    const unsigned alpha = calculate_alpha(cover * coverScale);
                    if (alpha)
                        sl.add_span(x, unsigned(cell->x - x), alpha);
                }
            }
        });
    }

private:
    enum Status { Initial, MoveTo, LineTo, Closed };

    // The coverage of a cell's doubled area under a filling rule and a
    // gamma table; static so that a sweep can hold the rule and the table
    // in registers while it writes the scanline. Covers and areas are summed
    // in 64 bits: tens of thousands of outlines over one pixel (a merged row
    // of copies) pass the range of an int.
    static unsigned alphaOf(std::int64_t area, bool evenOdd, const int* gamma)
    {
        std::int64_t cover = area >> (agg::poly_subpixel_shift * 2 + 1 - aa_shift);
        if (cover < 0)
            cover = -cover;
        if (evenOdd) {
            cover &= aa_mask2;
            if (cover > aa_scale)
                cover = aa_scale2 - cover;
        }
        if (cover > aa_mask)
            cover = aa_mask;
        return unsigned(gamma[cover]);
    }

    // The clipper's way to the cells.
    struct CellSink {
        ScanlineRasterizer& ras;
        void line(int x1, int y1, int x2, int y2) { ras.cellLine(x1, y1, x2, y2); }
    };

    bool cellsSorted() const { return m_dense.active() ? m_denseSwept : m_outline.sorted(); }

    void cellLine(int x1, int y1, int x2, int y2)
    {
        if (!m_dense.active()) {
            m_outline.line(x1, y1, x2, y2);
            return;
        }
        if (m_dense.holds(x1, y1, x2, y2))
            m_dense.line(x1, y1, x2, y2);
        else
            m_denseBroken = true;
    }

    // The pieces of the grid's row m_scanY, left to right: span(x, len,
    // alpha) for a run of pixels between cells, cell(x, alpha) for a cell's
    // own pixel, each only where the alpha is not zero. The row's bits lead
    // from cell to cell; a cell whose sums cancel is passed over (under the
    // grid's conditions its pixel takes the span's value either way).
    template <class Span, class CellPixel>
    void denseRow(Span&& span, CellPixel&& cellPixel) const
    {
        using DenseCell = DenseCells::Cell;
        constexpr int coverScale = 1 << (agg::poly_subpixel_shift + 1);
        const int ox = m_dense.originX();
        const bool evenOdd = m_fillingRule == agg::fill_even_odd;
        const int* const gamma = m_gamma;
        const DenseCell* row = m_dense.row(m_scanY) + ox;
        int cover = 0;
        int from = 0;
        bool started = false;
        const auto visit = [&](int at) {
            const DenseCell c = row[at];
            if ((c.cover | c.area) == 0)
                return;
            const int x = ox + at;
            if (started && x > from) {
                const unsigned alpha = alphaOf(std::int64_t(cover) * coverScale, evenOdd, gamma);
                if (alpha)
                    span(from, unsigned(x - from), alpha);
            }
            cover += c.cover;
            from = x;
            if (c.area) {
                const unsigned alpha = alphaOf(std::int64_t(cover) * coverScale - c.area, evenOdd, gamma);
                if (alpha)
                    cellPixel(x, alpha);
                from = x + 1;
            }
            started = true;
        };
        if (m_dense.marked()) {
            const int w0 = (m_dense.min_x() - ox) >> 6;
            const int w1 = (m_dense.max_x() - ox) >> 6;
            const std::uint64_t* bits = m_dense.rowBits(m_scanY);
            for (int i = w0; i <= w1; ++i)
                for (std::uint64_t b = bits[i]; b; b &= b - 1)
                    visit(i * 64 + __builtin_ctzll(b));
        } else {
            for (int at = m_dense.min_x() - ox, end = m_dense.max_x() - ox; at <= end; ++at)
                visit(at);
        }
    }

    // The next row from m_scanY on that `row` gives spans in the scanline,
    // up to `lastY`: the frame of both sweeps, the cells' lists and the
    // grid.
    template <class Scanline, class Row>
    bool sweepRows(Scanline& sl, int lastY, Row&& row)
    {
        for (;;) {
            if (m_scanY > lastY)
                return false;
            sl.reset_spans();
            row();
            if (sl.num_spans())
                break;
            ++m_scanY;
        }
        sl.finalize(m_scanY);
        ++m_scanY;
        return true;
    }

public:
    // After rewind_scanlines, for a fill in the grid: hands run(y, x, len,
    // covers) each span a scanline_u8 swept from the grid would hold (its
    // pieces of adjacent pixels joined), row by row from the top, and
    // leaves the rasteriser swept. False, doing nothing, without a grid:
    // the caller sweeps into a scanline then.
    template <class Run>
    bool sweepDenseRuns(Run&& run)
    {
        if (!m_dense.active())
            return false;
        const int x1 = m_dense.min_x();
        const std::size_t width = std::size_t(m_dense.max_x() - x1 + 1);
        if (m_runCovers.size() < width)
            m_runCovers.resize(width);
        agg::int8u* covers = m_runCovers.data();
        for (; m_scanY <= m_dense.max_y(); ++m_scanY) {
            int runX = 0;
            unsigned runLen = 0;
            auto flush = [&] {
                if (runLen)
                    run(m_scanY, runX, runLen, covers + (runX - x1));
            };
            auto piece = [&](int x, unsigned len) {
                if (runLen && x == runX + int(runLen)) {
                    runLen += len;
                    return;
                }
                flush();
                runX = x;
                runLen = len;
            };
            denseRow(
                [&](int x, unsigned len, unsigned alpha) {
                    std::memset(covers + (x - x1), int(alpha), len);
                    piece(x, len);
                },
                [&](int x, unsigned alpha) {
                    covers[x - x1] = agg::int8u(alpha);
                    piece(x, 1);
                });
            flush();
        }
        return true;
    }

private:
    agg::rasterizer_cells_aa<Cell> m_outline;
    std::vector<agg::int8u> m_runCovers;
    DenseCells m_dense;
    bool m_denseBroken = false;
    bool m_denseSwept = false;
    CellSink m_sink {*this};
    Clip m_clipper;
    agg::curve3_div m_curve3;
    int m_gamma[aa_scale];
    agg::filling_rule_e m_fillingRule = agg::fill_non_zero;
    bool m_autoClose = true;
    coord_type m_startX = 0;
    coord_type m_startY = 0;
    // Unclipped contours keep their points in the cells' fixed point.
    bool m_boxHoldsCells = false;
    bool m_unclipped = false;
    bool m_contourUnclipped = false;
    coord_type m_lastX = 0;
    coord_type m_lastY = 0;
    int m_startXi = 0;
    int m_startYi = 0;
    int m_lastXi = 0;
    int m_lastYi = 0;
    Status m_status = Initial;
    int m_scanY = 0;
};

// What agg::render_scanlines_aa_solid draws, with a fill in the dense
// grid handed from the grid to the renderer span by span, without a
// scanline in between: the same spans, blended by the same calls. Other
// fills take AGG's loop (rewinding again only finds the cells sorted).
template <class Clip, class Cell, class Scanline, class BaseRenderer, class ColorT>
void renderSolidScanlines(ScanlineRasterizer<Clip, Cell>& ras, Scanline& sl, BaseRenderer& base, const ColorT& color)
{
    const typename BaseRenderer::color_type c = color;
    if (!ras.rewind_scanlines())
        return;
    // A small shape's rows are read ahead (SpanPixfmt::touch_rows): a box
    // of at most 64 rows and 256 cache lines. A larger one pays for its
    // waits over many more pixels.
    {
        constexpr int MaxRows = 64;
        constexpr int MaxLines = 256;
        const int x1 = std::max(ras.min_x(), base.xmin());
        const int x2 = std::min(ras.max_x(), base.xmax());
        const int y1 = std::max(ras.min_y(), base.ymin());
        const int y2 = std::min(ras.max_y(), base.ymax());
        constexpr int pixelBytes = int(sizeof(typename BaseRenderer::pixfmt_type::pixel_type));
        if (x1 <= x2 && y1 <= y2 && y2 - y1 < MaxRows &&
            (y2 - y1 + 1) * ((x2 - x1) * pixelBytes / 64 + 2) <= MaxLines)
            base.ren().touch_rows(x1, x2, y1, y2);
    }
    if (ras.sweepDenseRuns([&](int y, int x, unsigned len, const agg::int8u* covers) {
            base.blend_solid_hspan(x, y, len, c, covers);
        }))
        return;
    agg::render_scanlines_aa_solid(ras, sl, base, c);
}

} // namespace krel
