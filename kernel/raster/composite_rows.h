#pragma once
// One row of the operator route of compositing: a source row composited
// onto a destination row by one of the 28 operators, with the results of
// the one-pixel operators (compositing_operators.h) but less work per
// pixel. Runs of fully transparent source pixels are skipped where the
// operator leaves the destination alone under them; runs of opaque source
// pixels under full cover are copied where source over gives the source
// itself; source over on premultiplied 8-bit rows is blended several
// pixels at a time (SSE2, or AVX2 where the processor has it), and so are
// multiply, screen and plus; darken, lighten, difference, exclusion,
// overlay and hard light, the 16-bit rows of those and of multiply and
// screen, and source over on 16-bit rows, take AVX2 where the processor
// has it.

#include "kernel/raster/compositing_operators.h"

#include <cstdint>
#include <cstring>

namespace krel::blend {

// Source over, premultiplied 8-bit B, G, R, A, in the operator's
// arithmetic; `cover` 0..255.
void srcOverRowPre8(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover);
// The same with the one-pixel operator only; the vector path's reference.
void srcOverRowPre8Scalar(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover);

// Multiply, premultiplied 8-bit, in the operator's arithmetic.
void multiplyRowPre8(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover);

// Source over, premultiplied 16-bit, in the operator's arithmetic.
void srcOverRowPre16(std::uint16_t* d, const std::uint16_t* s, unsigned len, unsigned cover);

// Screen and plus, premultiplied 8-bit, in the operators' arithmetic.
void screenRowPre8(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover);
void plusRowPre8(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover);

// Whether the operator has a row of its own for premultiplied pixels in
// separableRowPre8 and separableRowPre16 (multiply and screen have their
// own 8-bit rows above).
constexpr bool hasSeparableRow(unsigned op)
{
    return op == comp_op_darken || op == comp_op_lighten || op == comp_op_difference || op == comp_op_exclusion ||
           op == comp_op_overlay || op == comp_op_hard_light || op == comp_op_multiply || op == comp_op_screen;
}
// Those operators' rows, premultiplied 8- and 16-bit, in their arithmetic
// (AVX2 where the processor has it); any other operator one pixel at a
// time.
void separableRowPre8(unsigned op, std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover);
void separableRowPre16(unsigned op, std::uint16_t* d, const std::uint16_t* s, unsigned len, unsigned cover);

// Whether a source pixel whose premultiplied channels are all zero leaves
// the destination as it is: these operators scale the source by the cover
// and return at a zero alpha, or add nothing.
constexpr bool transparentSourceKeepsDestination(unsigned op)
{
    switch (op) {
    case comp_op_dst:
    case comp_op_src_over:
    case comp_op_dst_over:
    case comp_op_plus:
    case comp_op_minus:
    case comp_op_multiply:
    case comp_op_screen:
    case comp_op_overlay:
    case comp_op_darken:
    case comp_op_lighten:
    case comp_op_color_dodge:
    case comp_op_color_burn:
    case comp_op_hard_light:
    case comp_op_difference:
    case comp_op_exclusion:
        return true;
    default:
        return false;
    }
}

// Composites `len` pixels of `s` onto `d` with the operator `Op` through
// the pixel-format blender `Blender` (one of the adaptors of
// compositing_operators.h, which premultiplies a straight source when
// `Plain`).
template <unsigned Op, bool Plain, class Blender, class V>
void compositeRow(V* d, const V* s, unsigned len, unsigned cover)
{
    using order = agg::order_bgra;
    constexpr V mask = V(~V(0));
    if constexpr (Op == comp_op_src_over && !Plain && sizeof(V) == 1) {
        srcOverRowPre8(d, s, len, cover);
        return;
    }
    if constexpr (Op == comp_op_multiply && !Plain && sizeof(V) == 1) {
        multiplyRowPre8(d, s, len, cover);
        return;
    }
    if constexpr (Op == comp_op_src_over && !Plain && sizeof(V) == 2) {
        srcOverRowPre16(d, s, len, cover);
        return;
    }
    if constexpr (hasSeparableRow(Op) && Op != comp_op_screen && !Plain && sizeof(V) == 1) {
        separableRowPre8(Op, d, s, len, cover);
        return;
    }
    if constexpr (hasSeparableRow(Op) && !Plain && sizeof(V) == 2) {
        separableRowPre16(Op, d, s, len, cover);
        return;
    }
    if constexpr (Op == comp_op_screen && !Plain && sizeof(V) == 1) {
        screenRowPre8(d, s, len, cover);
        return;
    }
    if constexpr (Op == comp_op_plus && !Plain && sizeof(V) == 1) {
        plusRowPre8(d, s, len, cover);
        return;
    }
    unsigned i = 0;
    while (i < len) {
        const V* sp = s + 4 * std::size_t(i);
        V* dp = d + 4 * std::size_t(i);
        if constexpr (transparentSourceKeepsDestination(Op)) {
            // A straight pixel of alpha 0 premultiplies to all zeros.
            const bool transparent =
                Plain ? sp[order::A] == 0 : (sp[0] | sp[1] | sp[2] | sp[3]) == 0;
            if (transparent) {
                ++i;
                continue;
            }
        }
        if constexpr (Op == comp_op_src_over || (Op == comp_op_src && !Plain)) {
            // Under full cover an opaque source pixel is the result.
            if (cover == 255 && (Op == comp_op_src || sp[order::A] == mask)) {
                unsigned j = i + 1;
                while (j < len && (Op == comp_op_src || s[4 * std::size_t(j) + order::A] == mask))
                    ++j;
                // (Premultiplying a straight pixel by a full alpha keeps
                // every channel.) Rows of one buffer may overlap.
                std::memmove(dp, sp, 4 * sizeof(V) * std::size_t(j - i));
                i = j;
                continue;
            }
        }
        Blender::blend_pix(Op, dp, sp[order::R], sp[order::G], sp[order::B], sp[order::A], agg::cover_type(cover));
        ++i;
    }
}

} // namespace krel::blend
