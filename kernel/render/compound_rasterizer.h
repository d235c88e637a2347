#pragma once
// The renderer's compound rasteriser: every edge carries a style on its
// left and one on its right, so that regions sharing an edge are resolved
// together in one sweep. It is AGG's rasterizer_compound_aa (same cells,
// style sorting and coverage) with the winding covers scaled by
// multiplication instead of AGG's left shift, which is undefined for the
// negative covers of every other polygon orientation.
//
// Coordinates handed to the cell storage must not be negative: callers keep
// the clip box at x, y >= 0. Style numbers are 16-bit in the cells, so
// callers keep them within 0..32767.

#include "kernel/render/scanline_rasterizer.h"

#include <agg_basics.h>
#include <agg_array.h>
#include <agg_rasterizer_cells_aa.h>
#include <agg_rasterizer_compound_aa.h>
#include <agg_rasterizer_sl_clip.h>

#include <cstdint>
#include <limits>

namespace krel {

template <class Clip = agg::rasterizer_sl_clip_dbl>
class CompoundRasterizer {
    struct StyleInfo {
        unsigned start_cell;
        unsigned num_cells;
        int last_x;
    };
    struct CellInfo {
        int x;
        int area;
        int cover;
    };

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
    static constexpr int MaxStyle = 32767;

    CompoundRasterizer() = default;
    CompoundRasterizer(const CompoundRasterizer&) = delete;
    CompoundRasterizer& operator=(const CompoundRasterizer&) = delete;

    void reset()
    {
        m_outline.reset();
        m_minStyle = std::numeric_limits<int>::max();
        m_maxStyle = std::numeric_limits<int>::min();
        m_scanY = std::numeric_limits<int>::max();
        m_slStart = 0;
        m_slLen = 0;
    }
    void clip_box(double x1, double y1, double x2, double y2)
    {
        reset();
        m_clipper.clip_box(conv_type::upscale(x1), conv_type::upscale(y1), conv_type::upscale(x2),
                           conv_type::upscale(y2));
    }
    void filling_rule(agg::filling_rule_e rule) { m_fillingRule = rule; }
    void layer_order(agg::layer_order_e order) { m_layerOrder = order; }

    // Styles outside 0..MaxStyle count as none.
    void styles(int left, int right)
    {
        if (left > MaxStyle)
            left = -1;
        if (right > MaxStyle)
            right = -1;
        agg::cell_style_aa cell;
        cell.initial();
        cell.left = agg::int16(left < 0 ? -1 : left);
        cell.right = agg::int16(right < 0 ? -1 : right);
        m_outline.style(cell);
        if (left >= 0 && left < m_minStyle)
            m_minStyle = left;
        if (left >= 0 && left > m_maxStyle)
            m_maxStyle = left;
        if (right >= 0 && right < m_minStyle)
            m_minStyle = right;
        if (right >= 0 && right > m_maxStyle)
            m_maxStyle = right;
    }

    void move_to_d(double x, double y)
    {
        if (!rasterizableVertex(x, y))
            return;
        if (m_outline.sorted())
            reset();
        m_clipper.move_to(m_startX = conv_type::upscale(x), m_startY = conv_type::upscale(y));
    }
    void line_to_d(double x, double y)
    {
        if (!rasterizableVertex(x, y))
            return;
        m_clipper.line_to(m_outline, conv_type::upscale(x), conv_type::upscale(y));
    }
    void add_vertex(double x, double y, unsigned cmd)
    {
        if (agg::is_move_to(cmd))
            move_to_d(x, y);
        else if (agg::is_vertex(cmd))
            line_to_d(x, y);
        else if (agg::is_close(cmd))
            m_clipper.line_to(m_outline, m_startX, m_startY);
    }
    template <class VertexSource>
    void add_path(VertexSource& source, unsigned pathId = 0)
    {
        double x = 0.0;
        double y = 0.0;
        source.rewind(pathId);
        if (m_outline.sorted())
            reset();
        for (unsigned cmd = source.vertex(&x, &y); !agg::is_stop(cmd); cmd = source.vertex(&x, &y))
            add_vertex(x, y, cmd);
    }

    int min_x() const { return m_outline.min_x(); }
    int min_y() const { return m_outline.min_y(); }
    int max_x() const { return m_outline.max_x(); }
    int max_y() const { return m_outline.max_y(); }
    int min_style() const { return m_minStyle; }
    int max_style() const { return m_maxStyle; }

    void sort() { m_outline.sort_cells(); }

    bool rewind_scanlines()
    {
        m_outline.sort_cells();
        if (m_outline.total_cells() == 0)
            return false;
        if (m_maxStyle < m_minStyle)
            return false;
        m_scanY = m_outline.min_y();
        m_styles.allocate(unsigned(m_maxStyle - m_minStyle + 2), 128);
        return true;
    }

    // The number of styles on the next scanline that has any (0 at the end).
    unsigned sweep_styles()
    {
        for (;;) {
            if (m_scanY > m_outline.max_y())
                return 0;
            unsigned numCells = m_outline.scanline_num_cells(unsigned(m_scanY));
            const agg::cell_style_aa* const* cells = m_outline.scanline_cells(unsigned(m_scanY));
            const unsigned numStyles = unsigned(m_maxStyle - m_minStyle + 2);

            m_cells.allocate(numCells * 2, 256);
            m_ast.capacity(numStyles, 64);
            m_asm.allocate((numStyles + 7) >> 3, 8);
            m_asm.zero();

            if (numCells) {
                // The "no style" entry goes first.
                m_asm[0] |= 1;
                m_ast.add(0);
                StyleInfo* style = &m_styles[0];
                style->start_cell = 0;
                style->num_cells = 0;
                style->last_x = std::numeric_limits<int>::min();

                m_slStart = cells[0]->x;
                m_slLen = unsigned(cells[numCells - 1]->x - m_slStart + 1);
                while (numCells--) {
                    const agg::cell_style_aa* cell = *cells++;
                    addStyle(cell->left);
                    addStyle(cell->right);
                }

                unsigned start = 0;
                for (unsigned i = 0; i < m_ast.size(); ++i) {
                    StyleInfo& st = m_styles[m_ast[i]];
                    const unsigned v = st.start_cell;
                    st.start_cell = start;
                    start += v;
                }

                cells = m_outline.scanline_cells(unsigned(m_scanY));
                numCells = m_outline.scanline_num_cells(unsigned(m_scanY));
                while (numCells--) {
                    const agg::cell_style_aa* cur = *cells++;
                    accumulate(cur, cur->left, 1);
                    accumulate(cur, cur->right, -1);
                }
            }
            if (m_ast.size() > 1)
                break;
            ++m_scanY;
        }
        ++m_scanY;

        if (m_layerOrder != agg::layer_unsorted) {
            agg::range_adaptor<agg::pod_vector<unsigned>> ra(m_ast, 1, m_ast.size() - 1);
            if (m_layerOrder == agg::layer_direct)
                agg::quick_sort(ra, agg::unsigned_greater);
            else
                agg::quick_sort(ra, agg::unsigned_less);
        }
        return m_ast.size() - 1;
    }

    int scanline_start() const { return m_slStart; }
    unsigned scanline_length() const { return m_slLen; }
    unsigned style(unsigned index) const { return unsigned(int(m_ast[index + 1]) + m_minStyle - 1); }

    // In 64 bits, as the plain rasteriser sums it: many outlines over one
    // pixel pass an int's range once the cover is scaled.
    unsigned calculate_alpha(std::int64_t area) const
    {
        std::int64_t cover = area >> (agg::poly_subpixel_shift * 2 + 1 - aa_shift);
        if (cover < 0)
            cover = -cover;
        if (m_fillingRule == agg::fill_even_odd) {
            cover &= aa_mask2;
            if (cover > aa_scale)
                cover = aa_scale2 - cover;
        }
        if (cover > aa_mask)
            cover = aa_mask;
        return unsigned(cover);
    }

    // Sweeps the current scanline for one style index (-1: the union of
    // all styles' cells).
    template <class Scanline>
    bool sweep_scanline(Scanline& sl, int styleIndex)
    {
        constexpr int coverScale = 1 << (agg::poly_subpixel_shift + 1);
        const int scanY = m_scanY - 1;
        if (scanY > m_outline.max_y())
            return false;
        sl.reset_spans();
        styleIndex = styleIndex < 0 ? 0 : styleIndex + 1;
        const StyleInfo& st = m_styles[m_ast[unsigned(styleIndex)]];
        unsigned numCells = st.num_cells;
        const CellInfo* cell = &m_cells[st.start_cell];
        int cover = 0;
        while (numCells--) {
            int x = cell->x;
            const int area = cell->area;
            cover += cell->cover;
            ++cell;
            if (area) {
                sl.add_cell(x, calculate_alpha(std::int64_t(cover) * coverScale - area));
                ++x;
            }
            if (numCells && cell->x > x) {
                const unsigned alpha = calculate_alpha(std::int64_t(cover) * coverScale);
                if (alpha)
                    sl.add_span(x, unsigned(cell->x - x), alpha);
            }
        }
        if (sl.num_spans() == 0)
            return false;
        sl.finalize(scanY);
        return true;
    }

private:
    void addStyle(int styleId)
    {
        styleId = styleId < 0 ? 0 : styleId - (m_minStyle - 1);
        const unsigned nbyte = unsigned(styleId) >> 3;
        const unsigned mask = 1u << (unsigned(styleId) & 7u);
        StyleInfo* style = &m_styles[unsigned(styleId)];
        if ((m_asm[nbyte] & mask) == 0) {
            m_ast.add(unsigned(styleId));
            m_asm[nbyte] |= agg::int8u(mask);
            style->start_cell = 0;
            style->num_cells = 0;
            style->last_x = std::numeric_limits<int>::min();
        }
        ++style->start_cell;
    }

    // Adds the cell to a style's cells (sign -1 for the style on its right).
    void accumulate(const agg::cell_style_aa* cur, int styleId, int sign)
    {
        const unsigned id = styleId < 0 ? 0u : unsigned(styleId - m_minStyle + 1);
        StyleInfo* style = &m_styles[id];
        if (cur->x == style->last_x) {
            CellInfo* cell = &m_cells[style->start_cell + style->num_cells - 1];
            cell->area += sign * cur->area;
            cell->cover += sign * cur->cover;
        } else {
            CellInfo* cell = &m_cells[style->start_cell + style->num_cells];
            cell->x = cur->x;
            cell->area = sign * cur->area;
            cell->cover = sign * cur->cover;
            style->last_x = cur->x;
            style->num_cells++;
        }
    }

    agg::rasterizer_cells_aa<agg::cell_style_aa> m_outline;
    Clip m_clipper;
    agg::filling_rule_e m_fillingRule = agg::fill_non_zero;
    agg::layer_order_e m_layerOrder = agg::layer_direct;
    agg::pod_vector<StyleInfo> m_styles;
    agg::pod_vector<unsigned> m_ast;
    agg::pod_vector<agg::int8u> m_asm;
    agg::pod_vector<CellInfo> m_cells;
    int m_minStyle = std::numeric_limits<int>::max();
    int m_maxStyle = std::numeric_limits<int>::min();
    coord_type m_startX = 0;
    coord_type m_startY = 0;
    int m_scanY = std::numeric_limits<int>::max();
    int m_slStart = 0;
    unsigned m_slLen = 0;
};

} // namespace krel
