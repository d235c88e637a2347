#pragma once
// The kernel's 28 compositing operators in the arithmetic of AGG 2.4, for
// four-channel pixels of 8 or 16 bits in the memory order B, G, R, A.
//
// Debian ships a later AGG whose operator table has 24 entries (it leaves
// out minus, contrast, invert and invert_rgb) and whose operators compute
// in floating point; pictures composited by the kernel keep the older
// integer numbers, so the kernel carries its own operators and plugs them
// into AGG's custom-blend pixel format through the adaptors at the end.
//
// Every operator takes premultiplied source channels and a cover of 0..255
// (8-bit cover arithmetic at both depths) and changes one destination pixel
// in place. Operator numbers:
//
//    0 clear       7 src_out     14 multiply     21 hard_light
//    1 src         8 dst_out     15 screen       22 soft_light
//    2 dst         9 src_atop    16 overlay      23 difference
//    3 src_over   10 dst_atop    17 darken       24 exclusion
//    4 dst_over   11 xor         18 lighten      25 contrast
//    5 src_in     12 plus        19 color_dodge  26 invert
//    6 dst_in     13 minus       20 color_burn   27 invert_rgb

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rendering_buffer.h>

#include <cmath>
#include <cstdint>

namespace krel::blend {

enum comp_op_e : unsigned {
    comp_op_clear,
    comp_op_src,
    comp_op_dst,
    comp_op_src_over,
    comp_op_dst_over,
    comp_op_src_in,
    comp_op_dst_in,
    comp_op_src_out,
    comp_op_dst_out,
    comp_op_src_atop,
    comp_op_dst_atop,
    comp_op_xor,
    comp_op_plus,
    comp_op_minus,
    comp_op_multiply,
    comp_op_screen,
    comp_op_overlay,
    comp_op_darken,
    comp_op_lighten,
    comp_op_color_dodge,
    comp_op_color_burn,
    comp_op_hard_light,
    comp_op_soft_light,
    comp_op_difference,
    comp_op_exclusion,
    comp_op_contrast,
    comp_op_invert,
    comp_op_invert_rgb,
    end_of_comp_op_e
};

// Types and helpers shared by the operators of one depth.
template <class ColorT, class Order>
struct comp_op_base {
    using color_type = ColorT;
    using order_type = Order;
    using value_type = typename ColorT::value_type;
    using calc_type = typename ColorT::calc_type;
    using long_type = typename ColorT::long_type;
    static constexpr unsigned base_shift = ColorT::base_shift;
    static constexpr calc_type base_mask = calc_type(ColorT::base_mask);

    static void scale_by_cover(unsigned& sr, unsigned& sg, unsigned& sb, unsigned& sa, unsigned cover)
    {
        if (cover < 255) {
            sr = (sr * cover + 255) >> 8;
            sg = (sg * cover + 255) >> 8;
            sb = (sb * cover + 255) >> 8;
            sa = (sa * cover + 255) >> 8;
        }
    }
    // Sa + Da - Sa.Da
    static value_type union_alpha(calc_type sa, calc_type da)
    {
        return value_type(sa + da - ((sa * da + base_mask) >> base_shift));
    }
    // The destination kept by 1 - cover plus a new value weighted by cover.
    static value_type mix(calc_type d, calc_type v, unsigned cover)
    {
        return value_type(((d * (255 - cover) + 255) >> 8) + ((v * cover + 255) >> 8));
    }
    // Stores the operator's result, mixed with the old pixel under a
    // partial cover.
    static void store(value_type* p, calc_type r, calc_type g, calc_type b, calc_type a, unsigned cover)
    {
        if (cover < 255) {
            p[Order::R] = mix(p[Order::R], r, cover);
            p[Order::G] = mix(p[Order::G], g, cover);
            p[Order::B] = mix(p[Order::B], b, cover);
            p[Order::A] = mix(p[Order::A], a, cover);
        } else {
            p[Order::R] = value_type(r);
            p[Order::G] = value_type(g);
            p[Order::B] = value_type(b);
            p[Order::A] = value_type(a);
        }
    }
};

#define KREL_COMP_OP_TYPES                                                                                             \
    using base = comp_op_base<ColorT, Order>;                                                                          \
    using value_type = typename base::value_type;                                                                      \
    using calc_type = typename base::calc_type;                                                                        \
    using long_type = typename base::long_type;                                                                        \
    static constexpr unsigned base_shift = base::base_shift;                                                           \
    static constexpr calc_type base_mask = base::base_mask

// Dca' = 0, Da' = 0
template <class ColorT, class Order>
struct comp_op_rgba_clear : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static void blend_pix(value_type* p, unsigned, unsigned, unsigned, unsigned, unsigned cover)
    {
        if (cover < 255) {
            const calc_type keep = 255 - cover;
            for (int i = 0; i < 4; ++i)
                p[i] = value_type((p[i] * keep + 255) >> 8);
        } else {
            p[0] = p[1] = p[2] = p[3] = 0;
        }
    }
};

// Dca' = Sca, Da' = Sa
template <class ColorT, class Order>
struct comp_op_rgba_src : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static void blend_pix(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover)
    {
        base::store(p, sr, sg, sb, sa, cover);
    }
};

// Dca' = Dca, Da' = Da
template <class ColorT, class Order>
struct comp_op_rgba_dst : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static void blend_pix(value_type*, unsigned, unsigned, unsigned, unsigned, unsigned) {}
};

// Dca' = Sca + Dca.(1 - Sa), Da' = Sa + Da - Sa.Da
template <class ColorT, class Order>
struct comp_op_rgba_src_over : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static void blend_pix(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover)
    {
        base::scale_by_cover(sr, sg, sb, sa, cover);
        const calc_type s1a = base_mask - sa;
        p[Order::R] = value_type(sr + ((p[Order::R] * s1a + base_mask) >> base_shift));
        p[Order::G] = value_type(sg + ((p[Order::G] * s1a + base_mask) >> base_shift));
        p[Order::B] = value_type(sb + ((p[Order::B] * s1a + base_mask) >> base_shift));
        p[Order::A] = base::union_alpha(sa, p[Order::A]);
    }
};

// Dca' = Dca + Sca.(1 - Da), Da' = Sa + Da - Sa.Da
template <class ColorT, class Order>
struct comp_op_rgba_dst_over : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static void blend_pix(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover)
    {
        base::scale_by_cover(sr, sg, sb, sa, cover);
        const calc_type d1a = base_mask - p[Order::A];
        p[Order::R] = value_type(p[Order::R] + ((sr * d1a + base_mask) >> base_shift));
        p[Order::G] = value_type(p[Order::G] + ((sg * d1a + base_mask) >> base_shift));
        p[Order::B] = value_type(p[Order::B] + ((sb * d1a + base_mask) >> base_shift));
        p[Order::A] = base::union_alpha(sa, p[Order::A]);
    }
};

// The source weighted by a factor of the destination (src_in: Da,
// src_out: 1 - Da), mixed with the old pixel by a partial cover.
template <class ColorT, class Order, bool Outside>
struct source_by_destination : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static void blend_pix(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover)
    {
        const calc_type da = Outside ? base_mask - p[Order::A] : calc_type(p[Order::A]);
        const calc_type r = (sr * da + base_mask) >> base_shift;
        const calc_type g = (sg * da + base_mask) >> base_shift;
        const calc_type b = (sb * da + base_mask) >> base_shift;
        const calc_type a = (sa * da + base_mask) >> base_shift;
        base::store(p, r, g, b, a, cover);
    }
};

// Dca' = Sca.Da, Da' = Sa.Da
template <class ColorT, class Order>
struct comp_op_rgba_src_in : source_by_destination<ColorT, Order, false> {};
// Dca' = Sca.(1 - Da), Da' = Sa.(1 - Da)
template <class ColorT, class Order>
struct comp_op_rgba_src_out : source_by_destination<ColorT, Order, true> {};

// Dca' = Dca.Sa, Da' = Sa.Da
template <class ColorT, class Order>
struct comp_op_rgba_dst_in : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static void blend_pix(value_type* p, unsigned, unsigned, unsigned, unsigned sa, unsigned cover)
    {
        if (cover < 255)
            sa = unsigned(base_mask - ((cover * (base_mask - sa) + 255) >> 8));
        for (int i = 0; i < 4; ++i)
            p[i] = value_type((p[i] * calc_type(sa) + base_mask) >> base_shift);
    }
};

// Dca' = Dca.(1 - Sa), Da' = Da.(1 - Sa). (AGG 2.4 rounds this one with
// base_shift where it means base_mask, which darkens the destination by one
// under a transparent source; the kernel rounds as every other operator.)
template <class ColorT, class Order>
struct comp_op_rgba_dst_out : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static void blend_pix(value_type* p, unsigned, unsigned, unsigned, unsigned sa, unsigned cover)
    {
        if (cover < 255)
            sa = (sa * cover + 255) >> 8;
        const calc_type s1a = base_mask - sa;
        for (int i = 0; i < 4; ++i)
            p[i] = value_type((p[i] * s1a + base_mask) >> base_shift);
    }
};

// Dca' = Sca.Da + Dca.(1 - Sa), Da' = Da
template <class ColorT, class Order>
struct comp_op_rgba_src_atop : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static void blend_pix(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover)
    {
        base::scale_by_cover(sr, sg, sb, sa, cover);
        const calc_type da = p[Order::A];
        const calc_type s1a = base_mask - sa;
        p[Order::R] = value_type((sr * da + p[Order::R] * s1a + base_mask) >> base_shift);
        p[Order::G] = value_type((sg * da + p[Order::G] * s1a + base_mask) >> base_shift);
        p[Order::B] = value_type((sb * da + p[Order::B] * s1a + base_mask) >> base_shift);
    }
};

// Dca' = Dca.Sa + Sca.(1 - Da), Da' = Sa
template <class ColorT, class Order>
struct comp_op_rgba_dst_atop : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static void blend_pix(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover)
    {
        const calc_type d1a = base_mask - p[Order::A];
        const calc_type r = (p[Order::R] * calc_type(sa) + sr * d1a + base_mask) >> base_shift;
        const calc_type g = (p[Order::G] * calc_type(sa) + sg * d1a + base_mask) >> base_shift;
        const calc_type b = (p[Order::B] * calc_type(sa) + sb * d1a + base_mask) >> base_shift;
        base::store(p, r, g, b, sa, cover);
    }
};

// Dca' = Sca.(1 - Da) + Dca.(1 - Sa), Da' = Sa + Da - 2.Sa.Da
template <class ColorT, class Order>
struct comp_op_rgba_xor : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static void blend_pix(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover)
    {
        base::scale_by_cover(sr, sg, sb, sa, cover);
        if (!sa)
            return;
        const calc_type s1a = base_mask - sa;
        const calc_type d1a = base_mask - p[Order::A];
        p[Order::R] = value_type((p[Order::R] * s1a + sr * d1a + base_mask) >> base_shift);
        p[Order::G] = value_type((p[Order::G] * s1a + sg * d1a + base_mask) >> base_shift);
        p[Order::B] = value_type((p[Order::B] * s1a + sb * d1a + base_mask) >> base_shift);
        p[Order::A] = value_type(sa + p[Order::A] - ((sa * calc_type(p[Order::A]) + base_mask / 2) >> (base_shift - 1)));
    }
};

// Dca' = Sca + Dca, Da' = Sa + Da, each saturated
template <class ColorT, class Order>
struct comp_op_rgba_plus : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static void blend_pix(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover)
    {
        base::scale_by_cover(sr, sg, sb, sa, cover);
        if (!sa)
            return;
        const unsigned s[4] = {sr, sg, sb, sa};
        const int at[4] = {Order::R, Order::G, Order::B, Order::A};
        for (int i = 0; i < 4; ++i) {
            const calc_type v = p[at[i]] + calc_type(s[i]);
            p[at[i]] = value_type(v > base_mask ? base_mask : v);
        }
    }
};

// Dca' = Dca - Sca (floored at 0), Da' = Sa + Da - Sa.Da
template <class ColorT, class Order>
struct comp_op_rgba_minus : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static void blend_pix(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover)
    {
        base::scale_by_cover(sr, sg, sb, sa, cover);
        if (!sa)
            return;
        const calc_type r = p[Order::R] - calc_type(sr);
        const calc_type g = p[Order::G] - calc_type(sg);
        const calc_type b = p[Order::B] - calc_type(sb);
        p[Order::R] = value_type(r > base_mask ? 0 : r);
        p[Order::G] = value_type(g > base_mask ? 0 : g);
        p[Order::B] = value_type(b > base_mask ? 0 : b);
        p[Order::A] = base::union_alpha(sa, p[Order::A]);
    }
};

// The separable operators: each colour channel by the operator's own
// formula of (Sca, Dca, Sa, Da), alpha Sa + Da - Sa.Da; nothing happens
// where the (covered) source alpha is 0.
template <class ColorT, class Order, class Channel>
struct separable_op : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static void blend_pix(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover)
    {
        base::scale_by_cover(sr, sg, sb, sa, cover);
        if (!sa)
            return;
        const calc_type da = p[Order::A];
        p[Order::R] = value_type(Channel::template apply<base>(sr, p[Order::R], sa, da));
        p[Order::G] = value_type(Channel::template apply<base>(sg, p[Order::G], sa, da));
        p[Order::B] = value_type(Channel::template apply<base>(sb, p[Order::B], sa, da));
        p[Order::A] = base::union_alpha(sa, da);
    }
};

#define KREL_CHANNEL_TYPES                                                                                             \
    using calc_type = typename B::calc_type;                                                                           \
    constexpr unsigned shift = B::base_shift;                                                                          \
    constexpr calc_type mask = B::base_mask

// Dca' = Sca.Dca + Sca.(1 - Da) + Dca.(1 - Sa)
struct multiply_channel {
    template <class B>
    static typename B::calc_type apply(typename B::calc_type s, typename B::calc_type d, typename B::calc_type sa,
                                       typename B::calc_type da)
    {
        KREL_CHANNEL_TYPES;
        return (s * d + s * (mask - da) + d * (mask - sa) + mask) >> shift;
    }
};
// Dca' = Sca + Dca - Sca.Dca
struct screen_channel {
    template <class B>
    static typename B::calc_type apply(typename B::calc_type s, typename B::calc_type d, typename B::calc_type,
                                       typename B::calc_type)
    {
        KREL_CHANNEL_TYPES;
        return s + d - ((s * d + mask) >> shift);
    }
};
// The shared form of overlay and hard light, which differ in the test:
// 2.S.D + S.(1 - Da) + D.(1 - Sa) below the middle, otherwise
// Sa.Da - 2.(Da - D).(Sa - S) + S.(1 - Da) + D.(1 - Sa).
template <class B>
typename B::calc_type contrast_mix(bool low, typename B::calc_type s, typename B::calc_type d,
                                   typename B::calc_type sa, typename B::calc_type da)
{
    KREL_CHANNEL_TYPES;
    const calc_type d1a = mask - da;
    const calc_type s1a = mask - sa;
    if (low)
        return (2 * s * d + s * d1a + d * s1a) >> shift;
    return (sa * da - 2 * (da - d) * (sa - s) + s * d1a + d * s1a + mask) >> shift;
}
struct overlay_channel {
    template <class B>
    static typename B::calc_type apply(typename B::calc_type s, typename B::calc_type d, typename B::calc_type sa,
                                       typename B::calc_type da)
    {
        return contrast_mix<B>(2 * d < da, s, d, sa, da);
    }
};
struct hard_light_channel {
    template <class B>
    static typename B::calc_type apply(typename B::calc_type s, typename B::calc_type d, typename B::calc_type sa,
                                       typename B::calc_type da)
    {
        return contrast_mix<B>(2 * s < sa, s, d, sa, da);
    }
};
// Dca' = min(Sca.Da, Dca.Sa) + Sca.(1 - Da) + Dca.(1 - Sa), max for lighten
template <bool Lighten>
struct extreme_channel {
    template <class B>
    static typename B::calc_type apply(typename B::calc_type s, typename B::calc_type d, typename B::calc_type sa,
                                       typename B::calc_type da)
    {
        KREL_CHANNEL_TYPES;
        const calc_type a = s * da;
        const calc_type b = d * sa;
        const calc_type pick = Lighten ? (a > b ? a : b) : (a < b ? a : b);
        return (pick + s * (mask - da) + d * (mask - sa) + mask) >> shift;
    }
};
// Sa.Da + Sca.(1 - Da) + Dca.(1 - Sa) where Sca.Da + Dca.Sa >= Sa.Da,
// otherwise Dca.Sa / (1 - Sca/Sa) + Sca.(1 - Da) + Dca.(1 - Sa).
struct color_dodge_channel {
    template <class B>
    static typename B::calc_type apply(typename B::calc_type s, typename B::calc_type d, typename B::calc_type sa,
                                       typename B::calc_type da)
    {
        KREL_CHANNEL_TYPES;
        const std::int64_t drsa = std::int64_t(d * sa);
        const std::int64_t srda = std::int64_t(s * da);
        const std::int64_t sada = std::int64_t(sa * da);
        const std::int64_t rest = std::int64_t(s * (mask - da) + d * (mask - sa));
        if (srda + drsa >= sada)
            return calc_type((sada + rest + std::int64_t(mask)) >> shift);
        if (s == 0 || d == 0) {
            // The black ends keep AGG's form. Here Sca < Sa, so the divisor
            // is at least 1.
            const std::int64_t divisor = std::int64_t(mask) - std::int64_t((s << shift) / sa);
            return calc_type(drsa / divisor + ((rest + std::int64_t(mask)) >> shift));
        }
        // In channel units: (Dca.Sa^2 / (Sa - Sca) + rest) / mask, as one
        // fraction rounded to nearest. Dividing by a divisor scaled by
        // 2^shift instead of the mask, and truncating, is off by up to a
        // quarter of the range where Sca comes close to Sa.
        const std::int64_t gap = std::int64_t(sa) - std::int64_t(s);
        const std::int64_t numerator = drsa * std::int64_t(sa) + rest * gap;
        const std::int64_t denominator = std::int64_t(mask) * gap;
        const std::int64_t v = (numerator + denominator / 2) / denominator;
        return calc_type(v < std::int64_t(mask) ? v : std::int64_t(mask));
    }
};
// Sca.(1 - Da) + Dca.(1 - Sa) where Sca.Da + Dca.Sa <= Sa.Da, otherwise
// Sa.(Sca.Da + Dca.Sa - Sa.Da) / Sca + Sca.(1 - Da) + Dca.(1 - Sa).
struct color_burn_channel {
    template <class B>
    static typename B::calc_type apply(typename B::calc_type s, typename B::calc_type d, typename B::calc_type sa,
                                       typename B::calc_type da)
    {
        KREL_CHANNEL_TYPES;
        const std::int64_t drsa = std::int64_t(d * sa);
        const std::int64_t srda = std::int64_t(s * da);
        const std::int64_t sada = std::int64_t(sa * da);
        const std::int64_t rest = std::int64_t(s * (mask - da) + d * (mask - sa));
        // A source channel of 0 only reaches the division when the
        // destination's colour exceeds its alpha, which premultiplied
        // pixels never do; such pixels take the first form.
        if (srda + drsa <= sada || s == 0)
            return calc_type(rest >> shift);
        return calc_type((std::int64_t(sa) * (srda + drsa - sada) / std::int64_t(s) + rest + std::int64_t(mask))
                         >> shift);
    }
};
// Dca' = Sca + Dca - 2.min(Sca.Da, Dca.Sa)
struct difference_channel {
    template <class B>
    static typename B::calc_type apply(typename B::calc_type s, typename B::calc_type d, typename B::calc_type sa,
                                       typename B::calc_type da)
    {
        KREL_CHANNEL_TYPES;
        const calc_type a = s * da;
        const calc_type b = d * sa;
        return s + d - ((2 * (a < b ? a : b) + mask) >> shift);
    }
};
// Dca' = (Sca.Da + Dca.Sa - 2.Sca.Dca) + Sca.(1 - Da) + Dca.(1 - Sa)
struct exclusion_channel {
    template <class B>
    static typename B::calc_type apply(typename B::calc_type s, typename B::calc_type d, typename B::calc_type sa,
                                       typename B::calc_type da)
    {
        KREL_CHANNEL_TYPES;
        return (s * da + d * sa - 2 * s * d + s * (mask - da) + d * (mask - sa) + mask) >> shift;
    }
};

#undef KREL_CHANNEL_TYPES

template <class ColorT, class Order>
struct comp_op_rgba_multiply : separable_op<ColorT, Order, multiply_channel> {};
template <class ColorT, class Order>
struct comp_op_rgba_screen : separable_op<ColorT, Order, screen_channel> {};
template <class ColorT, class Order>
struct comp_op_rgba_overlay : separable_op<ColorT, Order, overlay_channel> {};
template <class ColorT, class Order>
struct comp_op_rgba_darken : separable_op<ColorT, Order, extreme_channel<false>> {};
template <class ColorT, class Order>
struct comp_op_rgba_lighten : separable_op<ColorT, Order, extreme_channel<true>> {};
template <class ColorT, class Order>
struct comp_op_rgba_color_dodge : separable_op<ColorT, Order, color_dodge_channel> {};
template <class ColorT, class Order>
struct comp_op_rgba_color_burn : separable_op<ColorT, Order, color_burn_channel> {};
template <class ColorT, class Order>
struct comp_op_rgba_hard_light : separable_op<ColorT, Order, hard_light_channel> {};
template <class ColorT, class Order>
struct comp_op_rgba_difference : separable_op<ColorT, Order, difference_channel> {};
template <class ColorT, class Order>
struct comp_op_rgba_exclusion : separable_op<ColorT, Order, exclusion_channel> {};

// Soft light, in floating point as AGG 2.4 computes it:
//   2.Sca < Sa:   Dca.(Sa + (1 - Dca/Da).(2.Sca - Sa)) + Sca.(1 - Da) + Dca.(1 - Sa)
//   8.Dca <= Da:  Dca.(Sa + (1 - Dca/Da).(2.Sca - Sa).(3 - 8.Dca/Da)) + Sca.(1 - Da) + Dca.(1 - Sa)
//   otherwise:    Dca.Sa + (sqrt(Dca/Da).Da - Dca).(2.Sca - Sa) + Sca.(1 - Da) + Dca.(1 - Sa)
// Da' = Sa + Da - Sa.Da
template <class ColorT, class Order>
struct comp_op_rgba_soft_light : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static double channel(double s, double d, double sa, double da)
    {
        if (2 * s < sa)
            return d * (sa + (1 - d / da) * (2 * s - sa)) + s * (1 - da) + d * (1 - sa);
        if (8 * d <= da)
            return d * (sa + (1 - d / da) * (2 * s - sa) * (3 - 8 * d / da)) + s * (1 - da) + d * (1 - sa);
        return (d * sa + (std::sqrt(d / da) * da - d) * (2 * s - sa)) + s * (1 - da) + d * (1 - sa);
    }
    // Rounded to the channel; pixels that are not premultiplied can leave
    // 0..1, and those are held to the channel's range.
    static value_type store(double v)
    {
        const double scaled = v * double(base_mask);
        if (!(scaled > 0.0))
            return 0;
        if (scaled >= double(base_mask))
            return value_type(base_mask);
        return value_type(unsigned(scaled + 0.5));
    }
    static void blend_pix(value_type* p, unsigned r, unsigned g, unsigned b, unsigned a, unsigned cover)
    {
        const double scale = double(base_mask) * 255.0;
        const double sr = double(r * cover) / scale;
        const double sg = double(g * cover) / scale;
        const double sb = double(b * cover) / scale;
        const double sa = double(a * cover) / scale;
        if (!(sa > 0))
            return;
        const double dr = double(p[Order::R]) / double(base_mask);
        const double dg = double(p[Order::G]) / double(base_mask);
        const double db = double(p[Order::B]) / double(base_mask);
        const double da = double(p[Order::A] ? p[Order::A] : 1) / double(base_mask);
        if (cover < 255)
            a = (a * cover + 255) >> 8;
        p[Order::R] = store(channel(sr, dr, sa, da));
        p[Order::G] = store(channel(sg, dg, sa, da));
        p[Order::B] = store(channel(sb, db, sa, da));
        p[Order::A] = base::union_alpha(a, p[Order::A]);
    }
};

// Contrast: each destination colour channel is stretched about half the
// destination alpha by a factor taken from the source, then held to
// 0..Da; alpha is unchanged.
template <class ColorT, class Order>
struct comp_op_rgba_contrast : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static value_type channel(long_type d, long_type d2a, unsigned s, unsigned s2a, int da)
    {
        int v = int((((d - d2a) * long_type(int((s - s2a) * 2 + unsigned(base_mask)))) >> base_shift) + d2a);
        v = v < 0 ? 0 : v;
        return value_type(v > da ? da : v);
    }
    static void blend_pix(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover)
    {
        base::scale_by_cover(sr, sg, sb, sa, cover);
        const int da = p[Order::A];
        const long_type d2a = da >> 1;
        const unsigned s2a = sa >> 1;
        p[Order::R] = channel(p[Order::R], d2a, sr, s2a, da);
        p[Order::G] = channel(p[Order::G], d2a, sg, s2a, da);
        p[Order::B] = channel(p[Order::B], d2a, sb, s2a, da);
    }
};

// invert:     Dca' = (Da - Dca).Sa + Dca.(1 - Sa)
// invert_rgb: Dca' = (Da - Dca).Sca + Dca.(1 - Sa)
// Da' = Sa + Da - Sa.Da
template <class ColorT, class Order, bool ByColour>
struct inverting_op : comp_op_base<ColorT, Order> {
    KREL_COMP_OP_TYPES;
    static void blend_pix(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover)
    {
        // AGG 2.4 scales invert's alpha by the cover even at full cover,
        // which costs 16-bit alpha 255 / 65535 of an opaque source; the cover
        // is applied below full only, which leaves every 8-bit value alone.
        if (ByColour)
            base::scale_by_cover(sr, sg, sb, sa, cover);
        else if (cover < 255)
            sa = (sa * cover + 255) >> 8;
        if (!sa)
            return;
        const calc_type da = p[Order::A];
        const calc_type s1a = base_mask - sa;
        const calc_type fr = ByColour ? sr : sa;
        const calc_type fg = ByColour ? sg : sa;
        const calc_type fb = ByColour ? sb : sa;
        const calc_type r = ((da - p[Order::R]) * fr + base_mask) >> base_shift;
        const calc_type g = ((da - p[Order::G]) * fg + base_mask) >> base_shift;
        const calc_type b = ((da - p[Order::B]) * fb + base_mask) >> base_shift;
        p[Order::R] = value_type(r + ((p[Order::R] * s1a + base_mask) >> base_shift));
        p[Order::G] = value_type(g + ((p[Order::G] * s1a + base_mask) >> base_shift));
        p[Order::B] = value_type(b + ((p[Order::B] * s1a + base_mask) >> base_shift));
        p[Order::A] = base::union_alpha(sa, da);
    }
};
template <class ColorT, class Order>
struct comp_op_rgba_invert : inverting_op<ColorT, Order, false> {};
template <class ColorT, class Order>
struct comp_op_rgba_invert_rgb : inverting_op<ColorT, Order, true> {};

#undef KREL_COMP_OP_TYPES

// The operator table of one depth: the 28 operators by number, then an
// empty entry.
template <class ColorT, class Order>
struct comp_op_table_rgba {
    using value_type = typename ColorT::value_type;
    using comp_op_func_type = void (*)(value_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned ca,
                                       unsigned cover);
    static constexpr comp_op_func_type g_comp_op_func[end_of_comp_op_e + 1] = {
        comp_op_rgba_clear<ColorT, Order>::blend_pix,       comp_op_rgba_src<ColorT, Order>::blend_pix,
        comp_op_rgba_dst<ColorT, Order>::blend_pix,         comp_op_rgba_src_over<ColorT, Order>::blend_pix,
        comp_op_rgba_dst_over<ColorT, Order>::blend_pix,    comp_op_rgba_src_in<ColorT, Order>::blend_pix,
        comp_op_rgba_dst_in<ColorT, Order>::blend_pix,      comp_op_rgba_src_out<ColorT, Order>::blend_pix,
        comp_op_rgba_dst_out<ColorT, Order>::blend_pix,     comp_op_rgba_src_atop<ColorT, Order>::blend_pix,
        comp_op_rgba_dst_atop<ColorT, Order>::blend_pix,    comp_op_rgba_xor<ColorT, Order>::blend_pix,
        comp_op_rgba_plus<ColorT, Order>::blend_pix,        comp_op_rgba_minus<ColorT, Order>::blend_pix,
        comp_op_rgba_multiply<ColorT, Order>::blend_pix,    comp_op_rgba_screen<ColorT, Order>::blend_pix,
        comp_op_rgba_overlay<ColorT, Order>::blend_pix,     comp_op_rgba_darken<ColorT, Order>::blend_pix,
        comp_op_rgba_lighten<ColorT, Order>::blend_pix,     comp_op_rgba_color_dodge<ColorT, Order>::blend_pix,
        comp_op_rgba_color_burn<ColorT, Order>::blend_pix,  comp_op_rgba_hard_light<ColorT, Order>::blend_pix,
        comp_op_rgba_soft_light<ColorT, Order>::blend_pix,  comp_op_rgba_difference<ColorT, Order>::blend_pix,
        comp_op_rgba_exclusion<ColorT, Order>::blend_pix,   comp_op_rgba_contrast<ColorT, Order>::blend_pix,
        comp_op_rgba_invert<ColorT, Order>::blend_pix,      comp_op_rgba_invert_rgb<ColorT, Order>::blend_pix,
        nullptr,
    };

    // Applies operator `op` to one pixel; numbers past the table do nothing.
    static void blend_pix(unsigned op, value_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned ca,
                          unsigned cover)
    {
        if (op < end_of_comp_op_e)
            g_comp_op_func[op](p, cr, cg, cb, ca, cover);
    }
};

// Blenders for AGG's pixfmt_custom_blend_rgba, which hands over the
// operator number with each colour. The plain adaptor premultiplies a
// straight colour first, (c.a + mask) >> shift as AGG 2.4 does; the _pre
// adaptor passes premultiplied colours through.
template <class ColorT, class Order = agg::order_bgra>
struct comp_op_adaptor_rgba {
    using color_type = ColorT;
    using order_type = Order;
    using value_type = typename ColorT::value_type;
    using calc_type = typename ColorT::calc_type;
    using long_type = typename ColorT::long_type;

    static void blend_pix(unsigned op, value_type* p, value_type r, value_type g, value_type b, value_type a,
                          agg::cover_type cover)
    {
        constexpr calc_type mask = ColorT::base_mask;
        constexpr unsigned shift = ColorT::base_shift;
        comp_op_table_rgba<ColorT, Order>::blend_pix(op, p, (r * calc_type(a) + mask) >> shift,
                                                     (g * calc_type(a) + mask) >> shift,
                                                     (b * calc_type(a) + mask) >> shift, a, cover);
    }
};

template <class ColorT, class Order = agg::order_bgra>
struct comp_op_adaptor_rgba_pre {
    using color_type = ColorT;
    using order_type = Order;
    using value_type = typename ColorT::value_type;
    using calc_type = typename ColorT::calc_type;
    using long_type = typename ColorT::long_type;

    static void blend_pix(unsigned op, value_type* p, value_type r, value_type g, value_type b, value_type a,
                          agg::cover_type cover)
    {
        comp_op_table_rgba<ColorT, Order>::blend_pix(op, p, r, g, b, a, cover);
    }
};

// One operator fixed at compile time, for loops over many pixels: the same
// arithmetic as the adaptors above without the call through the table (the
// operator number the pixel format carries is ignored).
template <class Op, bool Plain>
struct fixed_comp_op_adaptor {
    using color_type = typename Op::color_type;
    using order_type = typename Op::order_type;
    using value_type = typename color_type::value_type;
    using calc_type = typename color_type::calc_type;
    using long_type = typename color_type::long_type;

    static void blend_pix(unsigned, value_type* p, value_type r, value_type g, value_type b, value_type a,
                          agg::cover_type cover)
    {
        if constexpr (Plain) {
            constexpr calc_type mask = color_type::base_mask;
            constexpr unsigned shift = color_type::base_shift;
            Op::blend_pix(p, (r * calc_type(a) + mask) >> shift, (g * calc_type(a) + mask) >> shift,
                          (b * calc_type(a) + mask) >> shift, a, cover);
        } else {
            Op::blend_pix(p, r, g, b, a, cover);
        }
    }
};

// Pixel formats over the kernel's BGRA buffers that carry an operator
// number (pixfmt.comp_op(n)).
using pixfmt_custom_bgra32 = agg::pixfmt_custom_blend_rgba<comp_op_adaptor_rgba<agg::rgba8>, agg::rendering_buffer>;
using pixfmt_custom_bgra32_pre =
    agg::pixfmt_custom_blend_rgba<comp_op_adaptor_rgba_pre<agg::rgba8>, agg::rendering_buffer>;
using pixfmt_custom_bgra64 = agg::pixfmt_custom_blend_rgba<comp_op_adaptor_rgba<agg::rgba16>, agg::rendering_buffer>;
using pixfmt_custom_bgra64_pre =
    agg::pixfmt_custom_blend_rgba<comp_op_adaptor_rgba_pre<agg::rgba16>, agg::rendering_buffer>;

} // namespace krel::blend
