#pragma once
// Premultiplied 8-bit source-over of one block of pixels onto another, in
// the arithmetic of QPainter's raster engine when it draws a premultiplied
// ARGB32 image onto a premultiplied ARGB32 image at an integer offset
// under an opacity: the scene composite takes this route for its commonest
// case, since setting up a painter for every layer of a small dirty region
// costs several times the pixels. Every route gives QPainter's pixels for
// premultiplied input (no colour above its alpha).

#include <cstddef>
#include <cstdint>

namespace krel::blend {

// x * a / 255 per byte with QPainter's rounding.
inline std::uint32_t qtByteMul(std::uint32_t x, std::uint32_t a)
{
    std::uint64_t t = ((std::uint64_t(x) | (std::uint64_t(x) << 24)) & 0x00ff00ff00ff00ffull) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffull) + 0x0080008000800080ull) >> 8;
    t &= 0x00ff00ff00ff00ffull;
    return std::uint32_t(t) | std::uint32_t(t >> 24);
}

// Byte-wise sum, each byte wrapping on its own as the vector routes add.
inline std::uint32_t addBytes(std::uint32_t a, std::uint32_t b)
{
    return (((a & 0x00ff00ffu) + (b & 0x00ff00ffu)) & 0x00ff00ffu)
         | (((a & 0xff00ff00u) + (b & 0xff00ff00u)) & 0xff00ff00u);
}

// `rows` rows of `width` pixels: source row i at src + i * srcStride bytes
// over destination row i at dst + i * dstStride bytes. `opacity256` is the
// painter's opacity in 256ths (0 leaves the destination alone, 256 is
// fully opaque).
void sourceOverRowsPre8(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src,
                        std::ptrdiff_t srcStride, unsigned width, unsigned rows, unsigned opacity256);

// The route sourceOverRowsPre8 takes at the moment, as a function of the
// same arguments, for callers that blend many small blocks in a row (a
// dirty block of glyphs): it saves choosing the route for each block.
using SourceOverBlock = void (*)(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src,
                                 std::ptrdiff_t srcStride, unsigned width, unsigned rows, unsigned opacity256);
SourceOverBlock sourceOverBlock();
// The same bytes by a route for blocks whose pixels are seldom wholly clear
// or opaque several in a row (glyphs): it does not look for those first.
SourceOverBlock sourceOverDenseBlock();

// Which route sourceOverRowsPre8 takes: 0 scalar, 2 SSE2, 3 AVX2, 4
// AVX-512 (with its byte and word instructions). Tests
// force a route to compare it with the scalar one; -1 returns to the
// automatic choice.
int sourceOverRoute();
void forceSourceOverRoute(int route);

} // namespace krel::blend
