#pragma once
// The kernel's own pixel arithmetic in the style of AGG 2.4. Debian ships a
// later AGG whose blenders round differently; stored pictures and tests
// depend on the older numbers, so the kernel keeps its own blenders here
// and plugs them into AGG's pixel-format templates where it needs them.
//
// Channels are held in the layouts of the kernel's pixel formats: four
// channels in memory order B, G, R, A (8-bit bytes or 16-bit words), three
// in the order B, G, R, or a single grey channel.

#include <agg_basics.h>
#include <agg_color_rgba.h>

#include <cstdint>

namespace krel::blend {

// Channel arithmetic of one channel depth.
template <class V, class C, unsigned Shift>
struct channel_traits {
    using value_type = V;
    using calc_type = C;
    static constexpr unsigned base_shift = Shift;
    static constexpr C base_mask = (C(1) << Shift) - 1;
};
using channel8 = channel_traits<std::uint8_t, std::uint32_t, 8>;
using channel16 = channel_traits<std::uint16_t, std::uint64_t, 16>;

// Exact c * a / 255 rounded to nearest (halves cannot occur), integers only.
inline std::uint8_t multiply8(unsigned c, unsigned a)
{
    const unsigned t = c * a + 128;
    return std::uint8_t((t + (t >> 8)) >> 8);
}

// Memory order of the kernel's colour pixels.
using order_bgra = agg::order_bgra;

// Straight colour blended into a buffer (2.4 arithmetic): the colour is
// interpolated by alpha, alpha accumulates as a + b - a * b.
template <class Traits, class Order = order_bgra>
struct blender_rgba {
    using value_type = typename Traits::value_type;
    using calc_type = typename Traits::calc_type;
    static constexpr unsigned base_shift = Traits::base_shift;
    static constexpr calc_type base_mask = Traits::base_mask;

    static void blend_pix(value_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned alpha, unsigned = 0)
    {
        const calc_type r = p[Order::R];
        const calc_type g = p[Order::G];
        const calc_type b = p[Order::B];
        const calc_type a = p[Order::A];
        p[Order::R] = value_type(((calc_type(cr) - r) * alpha + (r << base_shift)) >> base_shift);
        p[Order::G] = value_type(((calc_type(cg) - g) * alpha + (g << base_shift)) >> base_shift);
        p[Order::B] = value_type(((calc_type(cb) - b) * alpha + (b << base_shift)) >> base_shift);
        p[Order::A] = value_type((alpha + a) - ((alpha * a + base_mask) >> base_shift));
    }
};

// Premultiplied colour blended into a premultiplied buffer (2.4
// arithmetic). The five-argument form scales the colour by the cover.
template <class Traits, class Order = order_bgra>
struct blender_rgba_pre {
    using value_type = typename Traits::value_type;
    using calc_type = typename Traits::calc_type;
    static constexpr unsigned base_shift = Traits::base_shift;
    static constexpr calc_type base_mask = Traits::base_mask;

    static void blend_pix(value_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned alpha, unsigned cover)
    {
        const calc_type ia = base_mask - alpha;
        const calc_type cv = calc_type(cover + 1) << (base_shift - 8);
        p[Order::R] = value_type((p[Order::R] * ia + calc_type(cr) * cv) >> base_shift);
        p[Order::G] = value_type((p[Order::G] * ia + calc_type(cg) * cv) >> base_shift);
        p[Order::B] = value_type((p[Order::B] * ia + calc_type(cb) * cv) >> base_shift);
        p[Order::A] = value_type(base_mask - ((ia * (base_mask - p[Order::A])) >> base_shift));
    }
    static void blend_pix(value_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned alpha)
    {
        const calc_type ia = base_mask - alpha;
        p[Order::R] = value_type(((p[Order::R] * ia) >> base_shift) + cr);
        p[Order::G] = value_type(((p[Order::G] * ia) >> base_shift) + cg);
        p[Order::B] = value_type(((p[Order::B] * ia) >> base_shift) + cb);
        p[Order::A] = value_type(base_mask - ((ia * (base_mask - p[Order::A])) >> base_shift));
    }
};

// Straight colour blended into a straight (not premultiplied) buffer (2.4
// arithmetic): both sides are premultiplied, blended and divided again.
template <class Traits, class Order = order_bgra>
struct blender_rgba_plain {
    using value_type = typename Traits::value_type;
    using calc_type = typename Traits::calc_type;
    static constexpr unsigned base_shift = Traits::base_shift;

    static void blend_pix(value_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned alpha, unsigned = 0)
    {
        if (alpha == 0)
            return;
        calc_type a = p[Order::A];
        const calc_type r = p[Order::R] * a;
        const calc_type g = p[Order::G] * a;
        const calc_type b = p[Order::B] * a;
        a = ((calc_type(alpha) + a) << base_shift) - calc_type(alpha) * a;
        p[Order::A] = value_type(a >> base_shift);
        p[Order::R] = value_type((((calc_type(cr) << base_shift) - r) * alpha + (r << base_shift)) / a);
        p[Order::G] = value_type((((calc_type(cg) << base_shift) - g) * alpha + (g << base_shift)) / a);
        p[Order::B] = value_type((((calc_type(cb) << base_shift) - b) * alpha + (b << base_shift)) / a);
    }
};

// Three-channel colour blended by alpha (2.4 arithmetic): each channel
// moves toward the colour by (c - p) * alpha >> shift.
template <class Traits, class Order = agg::order_bgr>
struct blender_rgb {
    using value_type = typename Traits::value_type;
    static constexpr unsigned base_shift = Traits::base_shift;

    static void blend_pix(value_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned alpha, unsigned = 0)
    {
        auto toward = [alpha](value_type d, unsigned c) {
            const std::int64_t step = ((std::int64_t(c) - std::int64_t(d)) * std::int64_t(alpha)) >> base_shift;
            return value_type(std::int64_t(d) + step);
        };
        p[Order::R] = toward(p[Order::R], cr);
        p[Order::G] = toward(p[Order::G], cg);
        p[Order::B] = toward(p[Order::B], cb);
    }
};

// Premultiplied three-channel colour (2.4 arithmetic); the colour is scaled
// by the cover.
template <class Traits, class Order = agg::order_bgr>
struct blender_rgb_pre {
    using value_type = typename Traits::value_type;
    using calc_type = typename Traits::calc_type;
    static constexpr unsigned base_shift = Traits::base_shift;
    static constexpr calc_type base_mask = Traits::base_mask;

    static void blend_pix(value_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned alpha, unsigned cover)
    {
        const calc_type ia = base_mask - alpha;
        const calc_type cv = calc_type(cover + 1) << (base_shift - 8);
        p[Order::R] = value_type((p[Order::R] * ia + calc_type(cr) * cv) >> base_shift);
        p[Order::G] = value_type((p[Order::G] * ia + calc_type(cg) * cv) >> base_shift);
        p[Order::B] = value_type((p[Order::B] * ia + calc_type(cb) * cv) >> base_shift);
    }
};

// Grey values blended by alpha (2.4 arithmetic).
template <class Traits>
struct blender_gray {
    using value_type = typename Traits::value_type;
    using calc_type = typename Traits::calc_type;
    static constexpr unsigned base_shift = Traits::base_shift;

    static void blend_pix(value_type* p, unsigned cv, unsigned alpha, unsigned = 0)
    {
        const calc_type v = *p;
        *p = value_type(((calc_type(cv) - v) * alpha + (v << base_shift)) >> base_shift);
    }
};

// How the 2.4 pixel formats apply a colour with a cover: a transparent
// colour does nothing, an opaque one at full cover is copied, anything else
// is blended with alpha scaled by the cover.
template <class Blender>
inline void copy_or_blend_pix(typename Blender::value_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned ca,
                              unsigned cover)
{
    using calc_type = typename Blender::calc_type;
    constexpr calc_type base_mask = (calc_type(1) << Blender::base_shift) - 1;
    if (ca == 0)
        return;
    const calc_type alpha = (calc_type(ca) * (cover + 1)) >> 8;
    if (alpha == base_mask) {
        p[order_bgra::R] = typename Blender::value_type(cr);
        p[order_bgra::G] = typename Blender::value_type(cg);
        p[order_bgra::B] = typename Blender::value_type(cb);
        p[order_bgra::A] = typename Blender::value_type(base_mask);
    } else {
        Blender::blend_pix(p, cr, cg, cb, unsigned(alpha), cover);
    }
}

} // namespace krel::blend

// Adapters that plug the 2.4 blenders into AGG's pixel-format templates,
// which hand over the colour's own alpha with the cover: the cover is
// folded into alpha the 2.4 way before blending.
#include <agg_pixfmt_rgba.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgb.h>

namespace krel::blend {

template <class ColorT, class Blender24, class Order = order_bgra>
struct rgba_adapter : agg::conv_rgba_pre<ColorT, Order> {
    using color_type = ColorT;
    using order_type = Order;
    using value_type = typename ColorT::value_type;
    using calc_type = typename ColorT::calc_type;
    using long_type = typename ColorT::long_type;

    static void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb, value_type alpha,
                          agg::cover_type cover)
    {
        copy_or_blend_pix<Blender24>(p, cr, cg, cb, alpha, cover);
    }
    static void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb, value_type alpha)
    {
        Blender24::blend_pix(p, cr, cg, cb, alpha, 255);
    }
};

// Three-channel pixel formats (pixfmt_alpha_blend_rgb) hand over colour,
// alpha and cover; as the 2.4 formats did, a transparent colour does
// nothing, an opaque one at full cover is copied and anything else is
// blended with alpha scaled by the cover.
template <class ColorT, class Blender24, class Order = agg::order_bgr>
struct rgb_adapter {
    using color_type = ColorT;
    using order_type = Order;
    using value_type = typename ColorT::value_type;
    using calc_type = typename ColorT::calc_type;

    static void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb, value_type alpha,
                          agg::cover_type cover)
    {
        constexpr calc_type mask = ColorT::base_mask;
        if (alpha == 0)
            return;
        const calc_type a = (calc_type(alpha) * (cover + 1)) >> 8;
        if (a == mask) {
            p[Order::R] = cr;
            p[Order::G] = cg;
            p[Order::B] = cb;
        } else {
            Blender24::blend_pix(p, cr, cg, cb, unsigned(a), cover);
        }
    }
    static void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb, value_type alpha)
    {
        Blender24::blend_pix(p, cr, cg, cb, alpha, 255);
    }
};

// Premultiplied grey (2.4 arithmetic).
template <class Traits>
struct blender_gray_pre {
    using value_type = typename Traits::value_type;
    using calc_type = typename Traits::calc_type;
    static constexpr unsigned base_shift = Traits::base_shift;
    static constexpr calc_type base_mask = Traits::base_mask;

    static void blend_pix(value_type* p, unsigned cv, unsigned alpha, unsigned cover)
    {
        const calc_type ia = base_mask - alpha;
        const calc_type cov = calc_type(cover + 1) << (base_shift - 8);
        *p = value_type((*p * ia + calc_type(cv) * cov) >> base_shift);
    }
};

template <class ColorT, class Blender24>
struct gray_adapter {
    using color_type = ColorT;
    using value_type = typename ColorT::value_type;
    using calc_type = typename ColorT::calc_type;

    static void blend_pix(value_type* p, value_type cv, value_type alpha, agg::cover_type cover)
    {
        constexpr calc_type mask = ColorT::base_mask;
        if (alpha == 0)
            return;
        const calc_type a = (calc_type(alpha) * (cover + 1)) >> 8;
        if (a == mask)
            *p = cv;
        else
            Blender24::blend_pix(p, cv, unsigned(a), cover);
    }
    static void blend_pix(value_type* p, value_type cv, value_type alpha)
    {
        Blender24::blend_pix(p, cv, alpha, 255);
    }
};

} // namespace krel::blend
