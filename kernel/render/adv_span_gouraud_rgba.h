/*
 * Fills horizontal runs of pixels with colours blended across a triangle. prepare() must run once
 * the triangle is set and before generate(): it sorts the corners by y and sets up the long edge
 * and the two short ones. For each run generate() finds position and colour on the long edge and
 * on the short edge at that height, then steps from one to the other in 1/16 pixels. It stores
 * these results in the edge members, so one object cannot serve two threads at once.
 */
#pragma once
// AGG's Gouraud RGBA span generator (agg::span_gouraud_rgba), the same
// set-up, the same sub-triangle walk and the same integer colour steps,
// with one difference: the colour interpolators scale their step by
// multiplication. AGG's dda_line_interpolator shifts the colour difference
// left, which is undefined for the negative differences of every triangle
// whose colours fall along a span. The vertex source (the dilated
// triangle) is AGG's own span_gouraud, unchanged.

#include <agg_basics.h>
#include <agg_math.h>
#include <agg_span_gouraud.h>

#include <cstdlib>

namespace krel {

// AGG's dda_line_interpolator<Shift>, stepping by multiplication; the
// accumulated step is 64-bit, where AGG's wraps around in unsigned
// arithmetic on long roll-backs.
template <int FractionShift>
class adv_dda_line_interpolator {
public:
    // count must not be 0. Going from 0 to 255 over 160 steps gives m_inc = 255 * 16384 / 160 =
    // 26112; 16 steps, one pixel, then add 25.5, which y() returns as 25.
    adv_dda_line_interpolator(int y1, int y2, unsigned count)
        : m_y(y1), m_inc((y2 - y1) * (1 << FractionShift) / int(count)), m_dy(0)
    {
    }
    void operator+=(int n) { m_dy += static_cast<long long>(m_inc) * n; }
    void operator-=(int n) { m_dy -= static_cast<long long>(m_inc) * n; }
    // The shift rounds down, also below zero, so a falling colour loses its first level at the
    // first step.
    int y() const { return int(m_y + (m_dy >> FractionShift)); }

private:
    int m_y;
    int m_inc;
    long long m_dy;
};

template <class ColorT>
class adv_span_gouraud_rgba : public agg::span_gouraud<ColorT> {
public:
    using color_type = ColorT;
    using value_type = typename ColorT::value_type;
    using base_type = agg::span_gouraud<color_type>;
    using coord_type = typename base_type::coord_type;
    enum subpixel_scale_e { subpixel_shift = 4, subpixel_scale = 1 << subpixel_shift };

private:
    struct rgba_calc {
        void init(const coord_type& c1, const coord_type& c2)
        {
            // Moves the corner by half a pixel, so that whole x and y passed in later stand for
            // pixel centres.
            m_x1 = c1.x - 0.5;
            m_y1 = c1.y - 0.5;
            m_dx = c2.x - c1.x;
            const double dy = c2.y - c1.y;
            // An almost flat edge gets a large fixed slope instead of a division by zero; calc()
            // then clamps k to one of its ends.
            m_1dy = (dy < 1e-5) ? 1e5 : 1.0 / dy;
            m_r1 = c1.color.r;
            m_g1 = c1.color.g;
            m_b1 = c1.color.b;
            m_a1 = c1.color.a;
            m_dr = c2.color.r - m_r1;
            m_dg = c2.color.g - m_g1;
            m_db = c2.color.b - m_b1;
            m_da = c2.color.a - m_a1;
        }

        void calc(double y)
        {
            // k is the fraction of the edge passed at y. An edge from y = 10 to 20 gives 0.45 at y
            // = 14. The clamp keeps position and colours between the two corners.
            double k = (y - m_y1) * m_1dy;
            if (k < 0.0)
                k = 0.0;
            if (k > 1.0)
                k = 1.0;
            m_r = m_r1 + agg::iround(m_dr * k);
            m_g = m_g1 + agg::iround(m_dg * k);
            m_b = m_b1 + agg::iround(m_db * k);
            m_a = m_a1 + agg::iround(m_da * k);
            m_x = agg::iround((m_x1 + m_dx * k) * subpixel_scale);
        }

        double m_x1 = 0, m_y1 = 0, m_dx = 0, m_1dy = 0;
        int m_r1 = 0, m_g1 = 0, m_b1 = 0, m_a1 = 0;
        int m_dr = 0, m_dg = 0, m_db = 0, m_da = 0;
        int m_r = 0, m_g = 0, m_b = 0, m_a = 0, m_x = 0;
    };

public:
    adv_span_gouraud_rgba() {}

    void prepare()
    {
        coord_type coord[3];
        base_type::arrange_vertices(coord);
        m_y2 = int(coord[1].y);
        // Negative when the middle corner lies left of the long edge. generate() then swaps the
        // edges so that pc1 is the left one.
        m_swap = agg::cross_product(coord[0].x, coord[0].y, coord[2].x, coord[2].y, coord[1].x, coord[1].y) < 0.0;
        m_rgba1.init(coord[0], coord[2]);
        m_rgba2.init(coord[0], coord[1]);
        m_rgba3.init(coord[1], coord[2]);
    }

    void generate(color_type* span, int x, int y, unsigned len)
    {
        m_rgba1.calc(y);
        const rgba_calc* pc1 = &m_rgba1;
        const rgba_calc* pc2 = &m_rgba2;
        if (y <= m_y2) {
            // For a flat edge m_1dy is 1e5, which drives k to 1 here and to 0 in the branch below,
            // in both cases the middle corner.
            m_rgba2.calc(y + m_rgba2.m_1dy);
        } else {
            m_rgba3.calc(y - m_rgba3.m_1dy);
            pc2 = &m_rgba3;
        }
        if (m_swap) {
            const rgba_calc* t = pc2;
            pc2 = pc1;
            pc1 = t;
        }

        int nlen = std::abs(pc2->m_x - pc1->m_x);
        if (nlen <= 0)
            nlen = 1;
        adv_dda_line_interpolator<14> r(pc1->m_r, pc2->m_r, unsigned(nlen));
        adv_dda_line_interpolator<14> g(pc1->m_g, pc2->m_g, unsigned(nlen));
        adv_dda_line_interpolator<14> b(pc1->m_b, pc2->m_b, unsigned(nlen));
        adv_dda_line_interpolator<14> a(pc1->m_a, pc2->m_a, unsigned(nlen));

        // Rolls the interpolators back to the span's first pixel.
        int start = pc1->m_x - x * subpixel_scale;
        // start is the distance from pixel x to the left edge. With the edge at 100 sixteenths and
        // x = 5 it is 20, so the colours begin 20 steps before the edge.
        r -= start;
        g -= start;
        b -= start;
        a -= start;
        // From here nlen counts from pixel x to the far edge.
        nlen += start;

        constexpr int lim = color_type::base_mask;
        const auto clamped = [](int v) { return v < 0 ? 0 : (v > lim ? lim : v); };
        // Pixels before the left edge take extrapolated colours, which can leave the valid range
        // and would wrap in value_type without the clamp.
        while (len && start > 0) {
            span->r = value_type(clamped(r.y()));
            span->g = value_type(clamped(g.y()));
            span->b = value_type(clamped(b.y()));
            span->a = value_type(clamped(a.y()));
            r += subpixel_scale;
            g += subpixel_scale;
            b += subpixel_scale;
            a += subpixel_scale;
            nlen -= subpixel_scale;
            start -= subpixel_scale;
            ++span;
            --len;
        }
        // Between the edges the values stay between the two end colours, so no clamp is needed.
        while (len && nlen > 0) {
            span->r = value_type(r.y());
            span->g = value_type(g.y());
            span->b = value_type(b.y());
            span->a = value_type(a.y());
            r += subpixel_scale;
            g += subpixel_scale;
            b += subpixel_scale;
            a += subpixel_scale;
            nlen -= subpixel_scale;
            ++span;
            --len;
        }
        // Past the far edge the colours are extrapolated again; this loop uses up len, so exactly
        // len pixels are written.
        while (len) {
            span->r = value_type(clamped(r.y()));
            span->g = value_type(clamped(g.y()));
            span->b = value_type(clamped(b.y()));
            span->a = value_type(clamped(a.y()));
            r += subpixel_scale;
            g += subpixel_scale;
            b += subpixel_scale;
            a += subpixel_scale;
            ++span;
            --len;
        }
    }

private:
    bool m_swap = false;
    int m_y2 = 0;
    rgba_calc m_rgba1;
    rgba_calc m_rgba2;
    rgba_calc m_rgba3;
};

} // namespace krel
