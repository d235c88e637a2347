#pragma once
// Premultiplied 16-bit colour blended into a premultiplied 16-bit buffer,
// with the rounding of the AGG release the system ships (the one
// agg::pixfmt_bgra64_pre uses) but in unsigned 32-bit arithmetic: AGG's own
// 16-bit multiply promotes its words to int, and two words near the top of
// the range multiply past INT_MAX. The values are the ones that multiply
// means, so pixels the blend wrote right before stay byte for byte.

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rendering_buffer.h>

#include <cstdint>

namespace krel::pixels {

// a * b / 65535 rounded to nearest (halves cannot occur), as AGG's
// rgba16::multiply means it.
inline std::uint16_t multiplyWords(std::uint32_t a, std::uint32_t b)
{
    // At most 65535 * 65535 + 32768 + 65534: inside 32 unsigned bits.
    const std::uint32_t t = a * b + 0x8000u;
    return std::uint16_t(((t >> 16) + t) >> 16);
}

template <class Order>
struct blender_rgba16_pre_unsigned : agg::conv_rgba_pre<agg::rgba16, Order> {
    using color_type = agg::rgba16;
    using order_type = Order;
    using value_type = color_type::value_type;
    using calc_type = color_type::calc_type;
    using long_type = color_type::long_type;

    // A word scaled by an 8-bit cover widened to a word (c * 257).
    static value_type multCover(std::uint32_t a, agg::cover_type cover)
    {
        return multiplyWords(a, (std::uint32_t(cover) << 8) | cover);
    }

    // p + q - p * a: the destination word under a premultiplied source
    // word q of alpha a. Wraps to 16 bits as AGG's value_type cast does
    // where q exceeds its alpha.
    static value_type prelerp(std::uint32_t p, std::uint32_t q, std::uint32_t a)
    {
        return value_type(p + q - multiplyWords(p, a));
    }

    static AGG_INLINE void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb, value_type alpha,
                                     agg::cover_type cover)
    {
        blend_pix(p, multCover(cr, cover), multCover(cg, cover), multCover(cb, cover), multCover(alpha, cover));
    }

    static AGG_INLINE void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb, value_type alpha)
    {
        p[Order::R] = prelerp(p[Order::R], cr, alpha);
        p[Order::G] = prelerp(p[Order::G], cg, alpha);
        p[Order::B] = prelerp(p[Order::B], cb, alpha);
        p[Order::A] = prelerp(p[Order::A], alpha, alpha);
    }
};

// agg::pixfmt_bgra64_pre on the blender above.
using pixfmt_bgra64_pre_unsigned =
    agg::pixfmt_alpha_blend_rgba<blender_rgba16_pre_unsigned<agg::order_bgra>, agg::rendering_buffer>;

} // namespace krel::pixels
