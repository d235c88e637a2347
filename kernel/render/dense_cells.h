#pragma once
// Cell storage over a small box: AGG's cell arithmetic (rasterizer_cells_aa's
// line and render_hline, step for step), with every cell's cover and area
// summed straight into a grid that spans the box. AGG stores one cell per
// run of an edge through a pixel and sorts each row before the sweep; the
// sweep only ever reads the sums per pixel, which the grid holds already,
// so a small fill needs no cell list and no sort.
//
// Coordinates are the cells' fixed point (poly_subpixel_shift bits of
// fraction). Every end of a line must lie in the box (`holds`); the
// rasteriser checks before it hands a line over.

#include <agg_basics.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace krel {

class DenseCells {
public:
    struct Cell {
        int cover;
        int area;
    };

    // The largest box taken, in cells: 512 KiB of sums, which the cache
    // still holds.
    static constexpr long MaxCells = 256L * 256L;
    // Boxes of more cells mark the cells they write in one bit each, and
    // the sweep goes from marked cell to marked cell (a row of a fill is
    // mostly interior, with nothing to read: a rectangle turned by half a
    // radian at 32 pixels reads 2,000 cells whole for 100 marked). The
    // smallest boxes skip the marks and read their rows whole.
    static constexpr long MarkedFrom = 16L * 16L;
    // Strokes write few cells for their box (their rows are mostly empty
    // inside as well as out), so their boxes may be larger: 2 MiB of sums.
    static constexpr long MaxStrokeCells = 512L * 512L;
    static constexpr int MaxSide = 4096;
    // A line adds at most 2 * 256 * 256 to the area of a cell it crosses
    // (it crosses each cell once), so the sums of a cell stay within an int
    // while the grid takes at most this many lines. A shape of more (a
    // merged row of thousands of copies over the same pixels) goes to the
    // cell list, whose sweep sums a pixel's cells in 64 bits.
    static constexpr long MaxLines = INT_MAX / (2L << (2 * agg::poly_subpixel_shift));

    DenseCells() = default;
    DenseCells(const DenseCells&) = delete;
    DenseCells& operator=(const DenseCells&) = delete;

    // Starts an empty grid over the pixels x1..x2, y1..y2 (inclusive).
    // False, leaving no grid, when the box is empty or holds more than
    // `maxCells` (at most MaxStrokeCells) cells.
    bool begin(int x1, int y1, int x2, int y2, long maxCells = MaxCells)
    {
        clear();
        if (x1 < 0 || y1 < 0 || x2 < x1 || y2 < y1 || x2 >= INT_MAX >> agg::poly_subpixel_shift ||
            y2 >= INT_MAX >> agg::poly_subpixel_shift)
            return false;
        const long w = long(x2) - x1 + 1;
        const long h = long(y2) - y1 + 1;
        if (w > MaxSide || h > MaxSide || w * h > std::min(maxCells, MaxStrokeCells))
            return false;
        m_x1 = x1;
        m_y1 = y1;
        m_x2 = x2;
        m_y2 = y2;
        m_w = int(w);
        m_wordsPerRow = int((w + 63) / 64);
        m_marked = w * h > MarkedFrom;
        if (m_cells.size() < std::size_t(w * h))
            m_cells.assign(std::size_t(w * h), Cell {0, 0});
        if (m_bits.size() < std::size_t(m_wordsPerRow * h))
            m_bits.assign(std::size_t(m_wordsPerRow * h), 0);
        m_active = true;
        return true;
    }

    // Zeroes what was written and lets the grid go.
    void clear()
    {
        if (m_minY <= m_maxY && !m_marked) {
            for (int y = m_minY; y <= m_maxY; ++y)
                std::memset(static_cast<void*>(rowCells(y) + m_minX), 0,
                            std::size_t(m_maxX - m_minX + 1) * sizeof(Cell));
        } else if (m_minY <= m_maxY) {
            const int w0 = (m_minX - m_x1) >> 6;
            const int w1 = (m_maxX - m_x1) >> 6;
            for (int y = m_minY; y <= m_maxY; ++y) {
                Cell* cells = rowCells(y) + m_x1;
                std::uint64_t* bits = rowBitsOf(y);
                for (int i = w0; i <= w1; ++i) {
                    for (std::uint64_t b = bits[i]; b; b &= b - 1)
                        cells[i * 64 + __builtin_ctzll(b)] = Cell {0, 0};
                    bits[i] = 0;
                }
            }
        }
        m_active = false;
        m_lines = 0;
        m_minX = m_minY = INT_MAX;
        m_maxX = m_maxY = INT_MIN;
    }

    bool active() const { return m_active; }

    // Whether a line between the given ends stays in the box, and the grid
    // may take one more.
    bool holds(int x1, int y1, int x2, int y2) const
    {
        using agg::poly_subpixel_shift;
        if (m_lines >= MaxLines)
            return false;
        const int ex1 = x1 >> poly_subpixel_shift;
        const int ey1 = y1 >> poly_subpixel_shift;
        const int ex2 = x2 >> poly_subpixel_shift;
        const int ey2 = y2 >> poly_subpixel_shift;
        return std::min(ex1, ex2) >= m_x1 && std::max(ex1, ex2) <= m_x2 && std::min(ey1, ey2) >= m_y1 &&
               std::max(ey1, ey2) <= m_y2;
    }

    // The extremes of the lines' end cells, as AGG keeps them.
    int min_x() const { return m_minX; }
    int min_y() const { return m_minY; }
    int max_x() const { return m_maxX; }
    int max_y() const { return m_maxY; }
    bool empty() const { return m_minX > m_maxX; }

    // One row's cells, indexed by x. Every cell written lies between
    // min_x and max_x, and has its bit set in the row's bits: bit i of
    // word k stands for the cell at x = originX() + 64 k + i.
    const Cell* row(int y) const { return rowCells(y); }
    const std::uint64_t* rowBits(int y) const { return m_bits.data() + std::ptrdiff_t(y - m_y1) * m_wordsPerRow; }
    int originX() const { return m_x1; }
    // Whether the rows' bits are kept; without them every cell from
    // min_x to max_x of a row is read.
    bool marked() const { return m_marked; }

    // A box of at most MaxSide pixels keeps every coordinate difference
    // below 2^20 and every product below 2^29, so AGG's 64-bit divisions
    // are done in 32 bits, with the same quotients.
    void line(int x1, int y1, int x2, int y2)
    {
        ++m_lines;
        if (m_marked)
            lineIn<true>(x1, y1, x2, y2);
        else
            lineIn<false>(x1, y1, x2, y2);
    }

private:
    template <bool marked>
    void lineIn(int x1, int y1, int x2, int y2)
    {
        using agg::poly_subpixel_mask;
        using agg::poly_subpixel_scale;
        using agg::poly_subpixel_shift;

        int dx = x2 - x1;
        int dy = y2 - y1;
        const int ex1 = x1 >> poly_subpixel_shift;
        const int ex2 = x2 >> poly_subpixel_shift;
        int ey1 = y1 >> poly_subpixel_shift;
        const int ey2 = y2 >> poly_subpixel_shift;
        const int fy1 = y1 & poly_subpixel_mask;
        const int fy2 = y2 & poly_subpixel_mask;

        m_minX = std::min(m_minX, std::min(ex1, ex2));
        m_maxX = std::max(m_maxX, std::max(ex1, ex2));
        m_minY = std::min(m_minY, std::min(ey1, ey2));
        m_maxY = std::max(m_maxY, std::max(ey1, ey2));

        // The grid's layout in locals: the cells are ints too, so the
        // compiler would read the members again after every sum.
        const std::ptrdiff_t w = m_w;
        Cell* row = m_cells.data() + std::ptrdiff_t(ey1 - m_y1) * w - m_x1;
        Cell* cell = row + ex1;
        const std::ptrdiff_t words = m_wordsPerRow;
        std::uint64_t* bits = m_bits.data() + std::ptrdiff_t(ey1 - m_y1) * words;
        const int ox = m_x1;

        // Everything on one row.
        if (ey1 == ey2) {
            if constexpr (marked)
                mark(bits, std::min(ex1, ex2) - ox, std::max(ex1, ex2) - ox);
            renderHline(cell, x1, fy1, x2, fy2);
            return;
        }

        int incr = 1;
        // A vertical line: one cell per row, with the same sums between
        // the ends.
        if (dx == 0) {
            const int ex = x1 >> poly_subpixel_shift;
            const int twoFx = (x1 - (ex << poly_subpixel_shift)) << 1;
            int first = poly_subpixel_scale;
            if (dy < 0) {
                first = 0;
                incr = -1;
            }
            const std::ptrdiff_t step = incr * w;
            const std::ptrdiff_t bitStep = incr * words;
            const int bit = ex - ox;
            int delta = first - fy1;
            if constexpr (marked)
                mark(bits, bit, bit);
            cell->cover += delta;
            cell->area += twoFx * delta;
            ey1 += incr;
            cell += step;
            bits += bitStep;
            delta = first + first - poly_subpixel_scale;
            const int area = twoFx * delta;
            while (ey1 != ey2) {
                if constexpr (marked)
                    mark(bits, bit, bit);
                cell->cover += delta;
                cell->area += area;
                ey1 += incr;
                cell += step;
                bits += bitStep;
            }
            if constexpr (marked)
                mark(bits, bit, bit);
            delta = fy2 - poly_subpixel_scale + first;
            cell->cover += delta;
            cell->area += twoFx * delta;
            return;
        }

        // Several rows.
        int p = (poly_subpixel_scale - fy1) * dx;
        int first = poly_subpixel_scale;
        if (dy < 0) {
            p = fy1 * dx;
            first = 0;
            incr = -1;
            dy = -dy;
        }
        int delta = p / dy;
        int mod = p % dy;
        if (mod < 0) {
            --delta;
            mod += dy;
        }
        int xFrom = x1 + delta;
        if constexpr (marked)
            markPiece(bits, x1, xFrom, ox);
        renderHline(cell, x1, fy1, xFrom, first);
        ey1 += incr;
        const std::ptrdiff_t step = incr * w;
        const std::ptrdiff_t bitStep = incr * words;
        row += step;
        bits += bitStep;
        if (ey1 != ey2) {
            p = poly_subpixel_scale * dx;
            int lift = p / dy;
            int rem = p % dy;
            if (rem < 0) {
                --lift;
                rem += dy;
            }
            mod -= dy;
            while (ey1 != ey2) {
                delta = lift;
                mod += rem;
                if (mod >= 0) {
                    mod -= dy;
                    ++delta;
                }
                const int xTo = xFrom + delta;
                if constexpr (marked)
                    markPiece(bits, xFrom, xTo, ox);
                renderHline(row + (xFrom >> poly_subpixel_shift), xFrom, poly_subpixel_scale - first, xTo, first);
                xFrom = xTo;
                ey1 += incr;
                row += step;
                bits += bitStep;
            }
        }
        if constexpr (marked)
            markPiece(bits, xFrom, x2, ox);
        renderHline(row + (xFrom >> poly_subpixel_shift), xFrom, poly_subpixel_scale - first, x2, fy2);
    }

    std::uint64_t* rowBitsOf(int y) { return m_bits.data() + std::ptrdiff_t(y - m_y1) * m_wordsPerRow; }

    // Sets the bits of the cells a..b (from the box's left edge) of a row.
    __attribute__((always_inline)) static inline void mark(std::uint64_t* bits, int a, int b)
    {
        const int wa = a >> 6;
        const int wb = b >> 6;
        const std::uint64_t head = ~std::uint64_t(0) << (a & 63);
        const std::uint64_t tail = ~std::uint64_t(0) >> (63 - (b & 63));
        if (wa == wb) {
            bits[wa] |= head & tail;
            return;
        }
        bits[wa] |= head;
        for (int i = wa + 1; i < wb; ++i)
            bits[i] = ~std::uint64_t(0);
        bits[wb] |= tail;
    }
    // The cells of one row's piece of a line between two x coordinates.
    __attribute__((always_inline)) static inline void markPiece(std::uint64_t* bits, int xa, int xb, int ox)
    {
        const int a = (std::min(xa, xb) >> agg::poly_subpixel_shift) - ox;
        const int b = (std::max(xa, xb) >> agg::poly_subpixel_shift) - ox;
        mark(bits, a, b);
    }

    Cell* rowCells(int y) { return m_cells.data() + std::ptrdiff_t(y - m_y1) * m_w - m_x1; }
    const Cell* rowCells(int y) const { return m_cells.data() + std::ptrdiff_t(y - m_y1) * m_w - m_x1; }

    // One row's piece of a line, from its start cell `cell` (that of x1).
    __attribute__((always_inline)) static inline void renderHline(Cell* cell, int x1, int y1, int x2, int y2)
    {
        using agg::poly_subpixel_mask;
        using agg::poly_subpixel_scale;
        using agg::poly_subpixel_shift;

        int ex1 = x1 >> poly_subpixel_shift;
        const int ex2 = x2 >> poly_subpixel_shift;
        const int fx1 = x1 & poly_subpixel_mask;
        const int fx2 = x2 & poly_subpixel_mask;

        // A horizontal piece adds nothing.
        if (y1 == y2)
            return;
        // Within one cell.
        if (ex1 == ex2) {
            const int delta = y2 - y1;
            cell->cover += delta;
            cell->area += (fx1 + fx2) * delta;
            return;
        }
        // A run of adjacent cells on the row.
        int p = (poly_subpixel_scale - fx1) * (y2 - y1);
        int first = poly_subpixel_scale;
        int incr = 1;
        int dx = x2 - x1;
        if (dx < 0) {
            p = fx1 * (y2 - y1);
            first = 0;
            incr = -1;
            dx = -dx;
        }
        int delta = p / dx;
        int mod = p % dx;
        if (mod < 0) {
            --delta;
            mod += dx;
        }
        cell->cover += delta;
        cell->area += (fx1 + first) * delta;
        ex1 += incr;
        cell += incr;
        y1 += delta;
        if (ex1 != ex2) {
            p = poly_subpixel_scale * (y2 - y1 + delta);
            int lift = p / dx;
            int rem = p % dx;
            if (rem < 0) {
                --lift;
                rem += dx;
            }
            mod -= dx;
            while (ex1 != ex2) {
                delta = lift;
                mod += rem;
                if (mod >= 0) {
                    mod -= dx;
                    ++delta;
                }
                cell->cover += delta;
                cell->area += poly_subpixel_scale * delta;
                y1 += delta;
                ex1 += incr;
                cell += incr;
            }
        }
        delta = y2 - y1;
        cell->cover += delta;
        cell->area += (fx2 + poly_subpixel_scale - first) * delta;
    }

    std::vector<Cell> m_cells;
    std::vector<std::uint64_t> m_bits;
    int m_wordsPerRow = 0;
    bool m_marked = false;
    int m_x1 = 0;
    int m_y1 = 0;
    int m_x2 = -1;
    int m_y2 = -1;
    int m_w = 0;
    bool m_active = false;
    long m_lines = 0;
    int m_minX = INT_MAX;
    int m_minY = INT_MAX;
    int m_maxX = INT_MIN;
    int m_maxY = INT_MIN;
};

} // namespace krel
