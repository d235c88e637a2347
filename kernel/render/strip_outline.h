/*
 * Draws an image strip along the segments of an outline, one pixel column at a time, or one row at
 * a time for steep lines. The renderer takes each segment with a join point at either end, cuts it
 * to the clip box, halves it while it is too long and runs a line interpolator over it. The
 * interpolator steps distances to the line and to both join edges, and turns them into a place
 * along and across the strip, for which the pattern returns a filtered colour. The pattern
 * position lives in the renderer and advances with each segment, so segments must come in path
 * order.
 */
#pragma once
// The image-line classes that lay a stroke strip along a line: the line
// pattern made from the strip, the per-line interpolator and the outline
// renderer driven by AGG's rasterizer_outline_aa. They follow AGG's
// line_image_pattern, line_interpolator_image and renderer_outline_image
// with these differences:
//  - the renderer carries an end extension (whole pixels) that lets each
//    line's stepping go that much further before its start and past its
//    end;
//  - the distance table holds 128 entries, so at most 127 pixels are drawn
//    on either side of a column's centre pixel;
//  - subpixel values are scaled by multiplication (AGG shifts negative
//    values left, which is undefined), and the pattern position wraps to a
//    non-negative column also for a negative pattern start.

#include <agg_array.h>
#include <agg_basics.h>
#include <agg_clip_liang_barsky.h>
#include <agg_dda_line.h>
#include <agg_line_aa_basics.h>
#include <agg_math.h>
#include <agg_pattern_filters_rgba.h>
#include <agg_rendering_buffer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace krel {

// A line pattern: the strip with a border of `dilation` pixels, transparent
// above and below and wrapped at the ends, sampled in 1/256 pixel.
template <class Filter>
class StripLinePattern {
public:
    using filter_type = Filter;
    using color_type = typename Filter::color_type;

    // `src` holds rows `rowOffset` onwards of a strip `fullHeight` rows
    // tall (0: the source's own height): a line never shows more than 127
    // pixels either side of its centre, so a tall strip need only keep its
    // middle rows.
    template <class Source>
    StripLinePattern(const Filter& filter, const Source& src, double fullHeight = 0.0, unsigned rowOffset = 0)
        : m_filter(&filter), m_dilation(filter.dilation() + 1), m_dilationHr(int(m_dilation) * agg::line_subpixel_scale)
    {
        // A NaN height fails this test too and falls back to the source's own height.
        if (!(fullHeight > 0.0))
            fullHeight = src.height();
        m_height = agg::uceil(src.height());
        m_width = agg::uceil(src.width());
        m_widthHr = int(agg::uround(src.width() * agg::line_subpixel_scale));
        m_halfHeightHr = int(agg::uround(fullHeight * agg::line_subpixel_scale / 2));
        // Maps distance 0 to the middle of the strip. For 10 rows, no row offset and an m_dilation
        // of 2 this gives 512 + 1280 - 128 = 1664, which is stored row 6.5 or strip row 4.5,
        // halfway between the fifth and sixth rows. Rows left out at the top move it back by 256
        // each.
        m_offsetYHr = m_dilationHr + m_halfHeightHr - agg::line_subpixel_scale / 2 -
                      int(rowOffset) * agg::line_subpixel_scale;
        // Added only after the offset has used the bare half height. For 10 rows line_width()
        // becomes 1408, half a pixel beyond the strip's edge, so the walk also reaches pixels the
        // edge covers in part.
        m_halfHeightHr += agg::line_subpixel_scale / 2;

        const unsigned stride = m_width + m_dilation * 2;
        const unsigned rows = m_height + m_dilation * 2;
        // The storage must have its final size before attach(), because m_buf keeps row pointers
        // into it.
        m_data.resize(stride * rows);
        m_buf.attach(&m_data[0], stride, rows, int(stride));
        for (unsigned y = 0; y < m_height; ++y) {
            color_type* d = m_buf.row_ptr(int(y + m_dilation)) + m_dilation;
            for (unsigned x = 0; x < m_width; ++x)
                *d++ = src.pixel(int(x), int(y));
        }
        // Clears only the strip's own columns. The corners become transparent when the loop below
        // copies these rows sideways, so it has to run after this one.
        for (unsigned y = 0; y < m_dilation; ++y) {
            color_type* d1 = m_buf.row_ptr(int(m_dilation + m_height + y)) + m_dilation;
            color_type* d2 = m_buf.row_ptr(int(m_dilation - y - 1)) + m_dilation;
            for (unsigned x = 0; x < m_width; ++x) {
                *d1++ = color_type::no_color();
                *d2++ = color_type::no_color();
            }
        }
        // Copies the first columns behind the end and the last ones before the start, so filtering
        // across the seam blends the strip with itself. A strip narrower than the border works
        // too: the sources then run into cells just written and go on repeating it.
        for (unsigned y = 0; y < rows; ++y) {
            const color_type* s1 = m_buf.row_ptr(int(y)) + m_dilation;
            const color_type* s2 = m_buf.row_ptr(int(y)) + m_dilation + m_width;
            color_type* d1 = m_buf.row_ptr(int(y)) + m_dilation + m_width;
            color_type* d2 = m_buf.row_ptr(int(y)) + m_dilation;
            for (unsigned x = 0; x < m_dilation; ++x) {
                *d1++ = *s1++;
                *--d2 = *--s2;
            }
        }
    }
    // A member-wise copy would leave m_buf pointing at the rows of the other object's m_data.
    StripLinePattern(const StripLinePattern&) = delete;
    StripLinePattern& operator=(const StripLinePattern&) = delete;

    // Length of one repeat in 1/256 pixel, fractions of a pixel included.
    int pattern_width() const { return m_widthHr; }
    int line_width() const { return m_halfHeightHr; }
    // The strip's height, as that lies across the line; whole stored rows, not 1/256 pixel.
    double width() const { return m_height; }

    void pixel(color_type* p, int x, int y) const
    {
        // The remainder takes the sign of x: with a length of 1024, x = -1 gives -1 and is then
        // raised to 1023. A pattern of no length reads column 0 instead of dividing by zero.
        int wrapped = m_widthHr > 0 ? x % m_widthHr : 0;
        if (wrapped < 0)
            wrapped += m_widthHr;
        // The bilinear filter reads the row below too: rows stay within the
        // stored ones whatever the distance asked for.
        int row = y + m_offsetYHr;
        // With 10 rows and a border of 2 there are 14 stored rows and the limit is 13 * 256 - 1 =
        // 3327. That is row 12 plus a fraction, so the row below it, 13, still exists.
        const int lastRow = (int(m_height + m_dilation * 2) - 1) * agg::line_subpixel_scale - 1;
        row = row < 0 ? 0 : (row > lastRow ? lastRow : row);
        m_filter->pixel_high_res(m_buf.rows(), p, wrapped + m_dilationHr, row);
    }

private:
    agg::row_ptr_cache<color_type> m_buf;
    // Not owned; the filter must outlive the pattern.
    const Filter* m_filter;
    unsigned m_dilation;
    int m_dilationHr;
    agg::pod_array<color_type> m_data;
    unsigned m_width = 0;
    unsigned m_height = 0;
    // Kept apart from m_width because the repeat need not be whole: a strip 10.5 pixels long
    // stores 11 columns but wraps at 2688.
    int m_widthHr = 0;
    int m_halfHeightHr = 0;
    int m_offsetYHr = 0;
};

// Distances of a pixel to the line, to its start and end perpendiculars
// and along the pattern (AGG's distance_interpolator4).
class StripDistanceInterpolator {
public:
    // x and y are the corner of the starting pixel; half a pixel is added to measure from its
    // centre. The line distance is multiplied in double, as the product of two subpixel lengths
    // can exceed an int, while the start and end distances use AGG's coarser line_mr units to keep
    // their products small.
    StripDistanceInterpolator(int x1, int y1, int x2, int y2, int sx, int sy, int ex, int ey, int len, double scale,
                              int x, int y)
        : m_dx(x2 - x1), m_dy(y2 - y1), m_dxStart(agg::line_mr(sx) - agg::line_mr(x1)),
          m_dyStart(agg::line_mr(sy) - agg::line_mr(y1)), m_dxEnd(agg::line_mr(ex) - agg::line_mr(x2)),
          m_dyEnd(agg::line_mr(ey) - agg::line_mr(y2)),
          m_dist(agg::iround(double(x + agg::line_subpixel_scale / 2 - x2) * double(m_dy) -
                             double(y + agg::line_subpixel_scale / 2 - y2) * double(m_dx))),
          m_distStart((agg::line_mr(x + agg::line_subpixel_scale / 2) - agg::line_mr(sx)) * m_dyStart -
                      (agg::line_mr(y + agg::line_subpixel_scale / 2) - agg::line_mr(sy)) * m_dxStart),
          m_distEnd((agg::line_mr(x + agg::line_subpixel_scale / 2) - agg::line_mr(ex)) * m_dyEnd -
                    (agg::line_mr(y + agg::line_subpixel_scale / 2) - agg::line_mr(ey)) * m_dxEnd)
    {
        // The pattern position runs at 1 / scale of the line; a tiny scale
        // makes it fast, so it is kept in 64 bits and its step bounded.
        const double d = len * scale;
        // For a horizontal line at scale 1 this is 256, one pattern pixel per target pixel; at
        // scale 2 it is 128, so the strip is stretched to twice its length.
        const std::int64_t dx = pictStep(double((x2 - x1) * agg::line_subpixel_scale) / d);
        const std::int64_t dy = pictStep(double((y2 - y1) * agg::line_subpixel_scale) / d);
        m_dxPict = -dy;
        m_dyPict = dx;
        m_distPict = ((std::int64_t(x) + agg::line_subpixel_scale / 2 - (x1 - dy)) * m_dyPict -
                      (std::int64_t(y) + agg::line_subpixel_scale / 2 - (y1 + dx)) * m_dxPict) >>
                     agg::line_subpixel_shift;
        // Only now do the deltas become steps per whole pixel; the starting distances above were
        // computed from the unscaled ones.
        m_dx *= agg::line_subpixel_scale;
        m_dy *= agg::line_subpixel_scale;
        m_dxStart *= agg::line_mr_subpixel_scale;
        m_dyStart *= agg::line_mr_subpixel_scale;
        m_dxEnd *= agg::line_mr_subpixel_scale;
        m_dyEnd *= agg::line_mr_subpixel_scale;
    }

    // Moves one pixel along x and, by the sign of dy alone, at most one pixel along y. That is
    // enough because the caller walks along the line's longer axis. The distances are cross
    // products, so a step in +x adds the y deltas and a step in +y subtracts the x deltas.
    void inc_x(int dy)
    {
        addY(1);
        if (dy > 0)
            addX(-1);
        if (dy < 0)
            addX(1);
    }
    void dec_x(int dy)
    {
        addY(-1);
        if (dy > 0)
            addX(-1);
        if (dy < 0)
            addX(1);
    }
    // For steep lines the roles swap: y moves by one pixel and the sign of dx decides whether x
    // follows.
    void inc_y(int dx)
    {
        addX(-1);
        if (dx > 0)
            addY(1);
        if (dx < 0)
            addY(-1);
    }
    void dec_y(int dx)
    {
        addX(1);
        if (dx > 0)
            addY(1);
        if (dx < 0)
            addY(-1);
    }

    int dist() const { return m_dist; }
    int dist_start() const { return m_distStart; }
    std::int64_t dist_pict() const { return m_distPict; }
    int dist_end() const { return m_distEnd; }
    int dx_start() const { return m_dxStart; }
    int dy_start() const { return m_dyStart; }
    std::int64_t dx_pict() const { return m_dxPict; }
    std::int64_t dy_pict() const { return m_dyPict; }
    int dx_end() const { return m_dxEnd; }
    int dy_end() const { return m_dyEnd; }
private:
    // A zero scale makes the quotient infinite or NaN: infinity is cut to the limit and NaN gives
    // a step of 0, so lround sees a finite value.
    static std::int64_t pictStep(double v)
    {
        constexpr double limit = double(1 << 24);
        if (!(v == v))
            return 0;
        v = v > limit ? limit : (v < -limit ? -limit : v);
        return std::int64_t(std::lround(v));
    }

    // Steps the distances by the y deltas (sign +1 adds them).
    void addY(int sign)
    {
        m_dist += sign * m_dy;
        m_distStart += sign * m_dyStart;
        m_distPict += sign * m_dyPict;
        m_distEnd += sign * m_dyEnd;
    }
    void addX(int sign)
    {
        m_dist += sign * m_dx;
        m_distStart += sign * m_dxStart;
        m_distPict += sign * m_dxPict;
        m_distEnd += sign * m_dxEnd;
    }

    // The deltas are declared before the distances because members are initialised in this order
    // and the distances are computed from the deltas.
    int m_dx;
    int m_dy;
    int m_dxStart;
    int m_dyStart;
    int m_dxEnd;
    int m_dyEnd;
    int m_dist;
    int m_distStart;
    int m_distEnd;
    std::int64_t m_dxPict = 0;
    std::int64_t m_dyPict = 0;
    std::int64_t m_distPict = 0;
};

// Walks one line column by column and fills each column from the pattern.
template <class Renderer>
class StripLineInterpolator {
public:
    using color_type = typename Renderer::color_type;
    enum : int { max_half_width = 128 };

    // Builds the table of distances, then walks backwards from the first point until the strip's
    // start edge is behind, so that the first step_hor or step_ver enters where the line can begin
    // to show. The line parameters and the renderer are held by reference and must outlive the
    // interpolator.
    StripLineInterpolator(Renderer& ren, const agg::line_parameters& lp, int sx, int sy, int ex, int ey,
                          std::int64_t patternStart, double scaleX, int extension)
        : m_lp(lp),
          m_li(lp.vertical ? (lp.x2 - lp.x1) * agg::line_subpixel_scale : (lp.y2 - lp.y1) * agg::line_subpixel_scale,
               lp.vertical ? std::abs(lp.y2 - lp.y1) : std::abs(lp.x2 - lp.x1) + 1),
          m_di(lp.x1, lp.y1, lp.x2, lp.y2, sx, sy, ex, ey, lp.len, scaleX, lp.x1 & ~agg::line_subpixel_mask,
               lp.y1 & ~agg::line_subpixel_mask),
          m_ren(ren), m_x(lp.x1 >> agg::line_subpixel_shift), m_y(lp.y1 >> agg::line_subpixel_shift), m_oldX(m_x),
          m_oldY(m_y),
          m_count((lp.vertical ? std::abs((lp.y2 >> agg::line_subpixel_shift) - m_y)
                               : std::abs((lp.x2 >> agg::line_subpixel_shift) - m_x)) +
                  2 * extension),
          m_width(ren.subpixel_width()), m_maxExtent((m_width + agg::line_subpixel_scale) >> agg::line_subpixel_shift),
          m_start(patternStart + std::int64_t(m_maxExtent + 2) * ren.pattern_width()), m_step(extension)
    {
        // Entry i is the distance from the line, in 1/256 pixel, gained by moving i pixels along
        // the column. It grows by 256 per pixel for a horizontal line and by about 181 at 45
        // degrees.
        agg::dda2_line_interpolator li(0, lp.vertical ? lp.dy * agg::line_subpixel_scale : lp.dx * agg::line_subpixel_scale,
                                       lp.len);
        int i = 0;
        // Two pixels more than the half width, because the steps compare entries after shifting
        // them by the centre pixel's own offset from the line.
        const int stop = m_width + agg::line_subpixel_scale * 2;
        for (; i < max_half_width; ++i) {
            m_distPos[i] = li.y();
            if (m_distPos[i] >= stop)
                break;
            ++li;
        }
        // End mark that stops each scan of the table. With a half width of 1408 on a horizontal
        // line, stop is 1920 and entry 8 (2048) is replaced. The value lies 65535 below the int
        // maximum, which leaves room to add or subtract the centre offset.
        m_distPos[i] = 0x7FFF0000;

        // Starts at 1 so that the first column walked back can never end the search.
        int npix = 1;
        if (lp.vertical) {
            do {
                --m_li;
                m_y -= lp.inc;
                m_x = (m_lp.x1 + m_li.y()) >> agg::line_subpixel_shift;
                if (lp.inc > 0)
                    m_di.dec_y(m_x - m_oldX);
                else
                    m_di.inc_y(m_x - m_oldX);
                m_oldX = m_x;
                // A negative start distance means the pixel lies past the start edge, on the
                // line's side. The scan counts such pixels on both sides of the centre, over the
                // half width.
                int dist1 = m_di.dist_start();
                int dist2 = dist1;
                int dx = 0;
                if (dist1 < 0)
                    ++npix;
                do {
                    dist1 += m_di.dy_start();
                    dist2 -= m_di.dy_start();
                    if (dist1 < 0)
                        ++npix;
                    if (dist2 < 0)
                        ++npix;
                    ++dx;
                } while (m_distPos[dx] <= m_width);
                // No pixel of this column is past the start edge any more, so going further back
                // would find nothing to draw.
                if (npix == 0)
                    break;
                npix = 0;
            } while (--m_step >= -m_maxExtent);
        } else {
            do {
                --m_li;
                m_x -= lp.inc;
                m_y = (m_lp.y1 + m_li.y()) >> agg::line_subpixel_shift;
                if (lp.inc > 0)
                    m_di.dec_x(m_y - m_oldY);
                else
                    m_di.inc_x(m_y - m_oldY);
                m_oldY = m_y;
                int dist1 = m_di.dist_start();
                int dist2 = dist1;
                int dy = 0;
                if (dist1 < 0)
                    ++npix;
                do {
                    dist1 -= m_di.dx_start();
                    dist2 += m_di.dx_start();
                    if (dist1 < 0)
                        ++npix;
                    if (dist2 < 0)
                        ++npix;
                    ++dy;
                } while (m_distPos[dy] <= m_width);
                if (npix == 0)
                    break;
                npix = 0;
            } while (--m_step >= -m_maxExtent);
        }
        // The stepper was set up for going backwards; its remainder has to be shifted before the
        // ++ in the step methods gives correct positions.
        m_li.adjust_forward();
        // Lets the forward walk run past the end by the extent as well. With 10 columns, extension
        // 2 and extent 3, m_count is 14; a full walk back covers 6 columns and leaves m_step at
        // -4, here -7. The 21 steps that follow end at column 15, which is 10 + 2 + 3.
        m_step -= m_maxExtent;
    }
    StripLineInterpolator(const StripLineInterpolator&) = delete;
    StripLineInterpolator& operator=(const StripLineInterpolator&) = delete;

    // Advances one column, fills it outwards from the centre pixel and blends it. Returns false
    // once the column has nothing left before the end edge or the step count is used up.
    bool step_hor()
    {
        ++m_li;
        m_x += m_lp.inc;
        m_y = (m_lp.y1 + m_li.y()) >> agg::line_subpixel_shift;
        if (m_lp.inc > 0)
            m_di.inc_x(m_y - m_oldY);
        else
            m_di.dec_x(m_y - m_oldY);
        m_oldY = m_y;

        // Offset of the centre pixel from the line in 1/256 pixel: the cross product divided by
        // the line's length, which must not be zero.
        int s1 = m_di.dist() / m_lp.len;
        const int s2 = -s1;
        // The sign of the offset follows the line's direction, while the two scans below go by
        // rows; flipping it for leftward lines keeps each scan's limit on the right side.
        if (m_lp.inc < 0)
            s1 = -s1;

        int distStart = m_di.dist_start();
        std::int64_t distPict = m_di.dist_pict() + m_start;
        int distEnd = m_di.dist_end();
        color_type* p0 = m_colors + max_half_width + 2;
        color_type* p1 = p0;

        int npix = 0;
        p1->clear();
        // Counted even when the start edge is not reached yet, so that the walk goes on through
        // columns before the start instead of ending there.
        if (distEnd > 0) {
            if (distStart <= 0)
                m_ren.pixel(p1, distPict, s2);
            ++npix;
        }
        ++p1;

        int dy = 1;
        int dist = 0;
        // Scans towards larger y. Cells outside the two edges are still cleared and kept, since
        // the column is blended as one unbroken span.
        while ((dist = m_distPos[dy]) - s1 <= m_width) {
            distStart -= m_di.dx_start();
            distPict -= m_di.dx_pict();
            distEnd -= m_di.dx_end();
            p1->clear();
            // The end test is strict and the start test is not. Two lines sharing a join measure
            // the same distance to it, so a pixel exactly on it, at 0, is drawn by the second line
            // alone.
            if (distEnd > 0 && distStart <= 0) {
                if (m_lp.inc > 0)
                    dist = -dist;
                m_ren.pixel(p1, distPict, s2 - dist);
                ++npix;
            }
            ++p1;
            ++dy;
        }

        // Back to the centre pixel for the scan towards smaller y, which fills the buffer
        // downwards from p0.
        dy = 1;
        distStart = m_di.dist_start();
        distPict = m_di.dist_pict() + m_start;
        distEnd = m_di.dist_end();
        while ((dist = m_distPos[dy]) + s1 <= m_width) {
            distStart += m_di.dx_start();
            distPict += m_di.dx_pict();
            distEnd += m_di.dx_end();
            --p0;
            p0->clear();
            if (distEnd > 0 && distStart <= 0) {
                if (m_lp.inc > 0)
                    dist = -dist;
                m_ren.pixel(p0, distPict, s2 + dist);
                ++npix;
            }
            ++dy;
        }
        // The second scan leaves dy one above the number of pixels it added: with 3 pixels, dy is
        // 4 and the span starts at m_y - 3.
        m_ren.blend_color_vspan(m_x, m_y - dy + 1, unsigned(p1 - p0), p0);
        return npix && ++m_step < m_count;
    }

    // The counterpart of step_hor for steep lines, filling a row per step. Exchanging the axes
    // reverses the sign of a cross product, so the deltas and the direction test for s1 are the
    // opposite of those there.
    bool step_ver()
    {
        ++m_li;
        m_y += m_lp.inc;
        m_x = (m_lp.x1 + m_li.y()) >> agg::line_subpixel_shift;
        if (m_lp.inc > 0)
            m_di.inc_y(m_x - m_oldX);
        else
            m_di.dec_y(m_x - m_oldX);
        m_oldX = m_x;

        int s1 = m_di.dist() / m_lp.len;
        const int s2 = -s1;
        if (m_lp.inc > 0)
            s1 = -s1;

        int distStart = m_di.dist_start();
        std::int64_t distPict = m_di.dist_pict() + m_start;
        int distEnd = m_di.dist_end();
        color_type* p0 = m_colors + max_half_width + 2;
        color_type* p1 = p0;

        int npix = 0;
        p1->clear();
        if (distEnd > 0) {
            if (distStart <= 0)
                m_ren.pixel(p1, distPict, s2);
            ++npix;
        }
        ++p1;

        int dx = 1;
        int dist = 0;
        while ((dist = m_distPos[dx]) - s1 <= m_width) {
            distStart += m_di.dy_start();
            distPict += m_di.dy_pict();
            distEnd += m_di.dy_end();
            p1->clear();
            if (distEnd > 0 && distStart <= 0) {
                if (m_lp.inc > 0)
                    dist = -dist;
                m_ren.pixel(p1, distPict, s2 + dist);
                ++npix;
            }
            ++p1;
            ++dx;
        }

        dx = 1;
        distStart = m_di.dist_start();
        distPict = m_di.dist_pict() + m_start;
        distEnd = m_di.dist_end();
        while ((dist = m_distPos[dx]) + s1 <= m_width) {
            distStart -= m_di.dy_start();
            distPict -= m_di.dy_pict();
            distEnd -= m_di.dy_end();
            --p0;
            p0->clear();
            if (distEnd > 0 && distStart <= 0) {
                if (m_lp.inc > 0)
                    dist = -dist;
                m_ren.pixel(p0, distPict, s2 - dist);
                ++npix;
            }
            ++dx;
        }
        m_ren.blend_color_hspan(m_x - dx + 1, m_y, unsigned(p1 - p0), p0);
        return npix && ++m_step < m_count;
    }

    bool vertical() const { return m_lp.vertical; }

private:
    const agg::line_parameters& m_lp;
    agg::dda2_line_interpolator m_li;
    StripDistanceInterpolator m_di;
    Renderer& m_ren;
    int m_x;
    int m_y;
    int m_oldX;
    int m_oldY;
    int m_count;
    int m_width;
    int m_maxExtent;
    // The start position plus whole pattern lengths, which leaves the place within the pattern
    // unchanged.
    std::int64_t m_start;
    // Compared with m_count after each forward step; it may start below zero to cover the columns
    // before the line.
    int m_step;
    int m_distPos[max_half_width + 1];
    // The centre pixel sits at index 130. At most 127 cells are filled on either side, so the used
    // range stays within 3 to 257.
    color_type m_colors[max_half_width * 2 + 4];
};

// The outline renderer of rasterizer_outline_aa for image strips: only
// accurate joins, no caps, no round ends.
template <class BaseRenderer, class LinePattern>
class StripOutlineRenderer {
public:
    using base_ren_type = BaseRenderer;
    using self_type = StripOutlineRenderer<BaseRenderer, LinePattern>;
    using color_type = typename BaseRenderer::color_type;

    // Both objects are kept by pointer and must outlive the renderer.
    StripOutlineRenderer(BaseRenderer& ren, const LinePattern& pattern) : m_ren(&ren), m_pattern(&pattern) {}

    // Target length per pattern length: positions along the line are divided by it.
    void scale_x(double s) { m_scaleX = s; }
    double scale_x() const { return m_scaleX; }
    // In 1/256 pixel; only its place within the pattern matters.
    void pattern_start(double start) { m_start = wrap(start); }
    std::int64_t pattern_start() const { return m_start; }
    // Whole pixels each line may run on before its start and past its end.
    double end_extension = 0.0;

    int subpixel_width() const { return m_pattern->line_width(); }
    int pattern_width() const { return m_pattern->pattern_width(); }

    // The position is reduced to one pattern length while still 64 bits wide, so the narrowing to
    // int cannot lose anything.
    void pixel(color_type* p, std::int64_t x, int y) const { m_pattern->pixel(p, int(wrap(double(x))), y); }
    void blend_color_hspan(int x, int y, unsigned len, const color_type* colors)
    {
        m_ren->blend_color_hspan(x, y, len, colors, nullptr);
    }
    void blend_color_vspan(int x, int y, unsigned len, const color_type* colors)
    {
        m_ren->blend_color_vspan(x, y, len, colors, nullptr);
    }

    // Makes AGG's outline rasterizer use its accurate miter join, which draws through line3; that
    // is why the other drawing calls below can be empty.
    static bool accurate_join_only() { return true; }
    template <class Cmp>
    void semidot(Cmp, int, int, int, int)
    {
    }
    void pie(int, int, int, int, int, int) {}
    void line0(const agg::line_parameters&) {}
    void line1(const agg::line_parameters&, int, int) {}
    void line2(const agg::line_parameters&, int, int) {}

    // Lines are cut to this box (target pixels) before they are walked, so
    // that the work follows what can show rather than the stroke's whole
    // device length. The box must leave room for everything a line draws
    // beyond its own ends and sides (its half width and end extension);
    // inside the box the result is that of the uncut lines.
    void clip_box(double x1, double y1, double x2, double y2)
    {
        // Converted to the 1/256 pixel units of the line coordinates, saturating, so that a huge
        // box does not overflow.
        m_clipBox.x1 = agg::line_coord_sat::conv(x1);
        m_clipBox.y1 = agg::line_coord_sat::conv(y1);
        m_clipBox.x2 = agg::line_coord_sat::conv(x2);
        m_clipBox.y2 = agg::line_coord_sat::conv(y2);
        m_clipping = true;
    }

    void line3(const agg::line_parameters& lp, int sx, int sy, int ex, int ey)
    {
        // Only the direction of a join's bisectrix point counts. Next to a
        // much longer line it can lie far off, and the distance products
        // would overflow; a point beyond 1024 pixels is brought back
        // within that reach (or the line's length).
        const int reach = std::max(lp.len, 1 << 18);
        // Each pass halves the offset from the line's end, which shortens it but keeps its
        // direction apart from rounding.
        while (std::abs(sx - lp.x1) + std::abs(sy - lp.y1) > reach) {
            sx = (lp.x1 + sx) >> 1;
            sy = (lp.y1 + sy) >> 1;
        }
        while (std::abs(ex - lp.x2) + std::abs(ey - lp.y2) > reach) {
            ex = (lp.x2 + ex) >> 1;
            ey = (lp.y2 + ey) >> 1;
        }
        if (!m_clipping) {
            line3_no_clip(lp, sx, sy, ex, ey);
            return;
        }
        int x1 = lp.x1;
        int y1 = lp.y1;
        int x2 = lp.x2;
        int y2 = lp.y2;
        // Bit 4 means nothing is left, bit 1 that the first point was moved, bit 2 that the second
        // was; 0 leaves the line whole.
        const unsigned flags = agg::clip_line_segment(&x1, &y1, &x2, &y2, m_clipBox);
        const std::int64_t start = m_start;
        if ((flags & 4) == 0) {
            if (flags) {
                const agg::line_parameters lp2(x1, y1, x2, y2, int(agg::uround(agg::calc_distance(x1, y1, x2, y2))));
                if (flags & 1) {
                    // Skips the part of the pattern that belongs to the piece cut off. With 20
                    // pixels gone, the start moves by 5120 at scale 1 and by 2560 at scale 2.
                    m_start = wrap(double(m_start) +
                                   std::floor(agg::calc_distance(lp.x1, lp.y1, x1, y1) / m_scaleX + 0.5));
                    // The join belongs to the old end, so the cut end gets a point square to the
                    // line instead.
                    sx = x1 + (y2 - y1);
                    sy = y1 - (x2 - x1);
                } else {
                    // The end was not moved, but its join point may be too far off for the
                    // shortened line and is drawn in to the new length.
                    while (lp2.len > 0 && std::abs(sx - lp.x1) + std::abs(sy - lp.y1) > lp2.len) {
                        sx = (lp.x1 + sx) >> 1;
                        sy = (lp.y1 + sy) >> 1;
                    }
                }
                if (flags & 2) {
                    ex = x2 + (y2 - y1);
                    ey = y2 - (x2 - x1);
                } else {
                    while (lp2.len > 0 && std::abs(ex - lp.x2) + std::abs(ey - lp.y2) > lp2.len) {
                        ex = (lp.x2 + ex) >> 1;
                        ey = (lp.y2 + ey) >> 1;
                    }
                }
                // A piece cut down to a single point has length 0, by which the interpolator would
                // divide.
                if (lp2.len > 0)
                    line3_no_clip(lp2, sx, sy, ex, ey);
            } else {
                line3_no_clip(lp, sx, sy, ex, ey);
            }
        }
        // Counts the full length from the saved start, whatever was clipped, replacing the advance
        // made by line3_no_clip. The next segment thus begins at the same pattern place as without
        // clipping, even if this one was not drawn.
        m_start = wrap(double(start) + std::floor(double(lp.len) / m_scaleX + 0.5));
    }

private:
    void line3_no_clip(const agg::line_parameters& lp, int sx, int sy, int ex, int ey)
    {
        // Halves the line until it is short enough for the integer distances. Both halves share
        // one square join in the middle, so no pixel there is missed or drawn twice, and the first
        // call advances m_start to where the second has to begin.
        if (lp.len > agg::line_max_length) {
            agg::line_parameters lp1;
            agg::line_parameters lp2;
            lp.divide(lp1, lp2);
            const int mx = lp1.x2 + (lp1.y2 - lp1.y1);
            const int my = lp1.y2 - (lp1.x2 - lp1.x1);
            line3_no_clip(lp1, (lp.x1 + sx) >> 1, (lp.y1 + sy) >> 1, mx, my);
            line3_no_clip(lp2, mx, my, (lp.x2 + ex) >> 1, (lp.y2 + ey) >> 1);
            return;
        }
        // A join point lying almost on the line itself gives no usable edge; AGG replaces it with
        // one square to the line.
        agg::fix_degenerate_bisectrix_start(lp, &sx, &sy);
        agg::fix_degenerate_bisectrix_end(lp, &ex, &ey);
        StripLineInterpolator<self_type> li(*this, lp, sx, sy, ex, ey, m_start, m_scaleX, extensionPixels());
        if (li.vertical()) {
            while (li.step_ver()) {
            }
        } else {
            while (li.step_hor()) {
            }
        }
        // Rounded to whole units and wrapped: 2560 units at scale 1 with a pattern length of 1024
        // move a start of 0 to 512.
        m_start = wrap(double(m_start) + std::floor(double(lp.len) / m_scaleX + 0.5));
    }

    // The position within one pattern length, 0 .. length - 1.
    std::int64_t wrap(double v) const
    {
        const double length = double(m_pattern->pattern_width());
        if (!(length > 0.0) || !std::isfinite(v))
            return 0;
        // fmod keeps the sign of its argument, so -1 with a length of 1024 comes out as -1 and is
        // raised to 1023.
        double r = std::fmod(std::floor(v), length);
        if (r < 0.0)
            r += length;
        return std::int64_t(r);
    }

    int extensionPixels() const
    {
        // Truncated; kept within what a raster side can be.
        if (!(end_extension > 0.0))
            return 0;
        return end_extension >= 16384.0 ? 16384 : int(end_extension);
    }

    BaseRenderer* m_ren;
    const LinePattern* m_pattern;
    std::int64_t m_start = 0;
    double m_scaleX = 1.0;
    agg::rect_i m_clipBox {0, 0, 0, 0};
    bool m_clipping = false;
};

} // namespace krel
