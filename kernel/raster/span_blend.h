#pragma once
// Whole-span blending for the renderer's hottest case: one premultiplied
// colour over a run of premultiplied 8-bit B, G, R, A pixels. The result is
// the one the per-pixel 2.4 blender gives (blender_rgba_pre through
// copy_or_blend_pix): a transparent colour leaves the run alone, an opaque
// colour under full cover is copied, anything else is blended with alpha
// scaled by the cover. Full-cover runs of an opaque colour are written as
// whole words; the rest is blended several pixels at a time with SSE2 or,
// where the processor has it, AVX2. Other builds fall back to the scalar
// formula.

#include <cstddef>
#include <cstdint>

namespace krel::blend {

// One pixel in the arithmetic of blender_rgba_pre behind copy_or_blend_pix,
// under the cover `k`; the colour is not transparent. Every route of the
// span blends gives this pixel by pixel.
inline void blendOnePre8(std::uint8_t* p, unsigned r, unsigned g, unsigned b, unsigned a, unsigned k)
{
    const unsigned cv = k + 1;
    const unsigned alpha = (a * cv) >> 8;
    if (alpha == 255) {
        p[0] = std::uint8_t(b);
        p[1] = std::uint8_t(g);
        p[2] = std::uint8_t(r);
        p[3] = 255;
        return;
    }
    const unsigned ia = 255 - alpha;
    p[0] = std::uint8_t((p[0] * ia + b * cv) >> 8);
    p[1] = std::uint8_t((p[1] * ia + g * cv) >> 8);
    p[2] = std::uint8_t((p[2] * ia + r * cv) >> 8);
    p[3] = std::uint8_t(255 - ((ia * (255u - p[3])) >> 8));
}

// Runs of at least ShortRun pixels: the vector routes.
void blendSolidSpanPre8Wide(std::uint8_t* pixels, unsigned len, unsigned r, unsigned g, unsigned b, unsigned a,
                            const std::uint8_t* covers, unsigned cover);

// Runs shorter than this are blended pixel by pixel where the call is
// made: every route would blend them one at a time, and the edges of
// small fills are mostly such runs, for which the call and the route's
// choice cost more than the pixels.
constexpr unsigned ShortRun = 8;

// `covers` gives one cover per pixel; when it is null every pixel takes
// `cover`. `r`, `g`, `b`, `a` are the colour's channels.
inline void blendSolidSpanPre8(std::uint8_t* pixels, unsigned len, unsigned r, unsigned g, unsigned b, unsigned a,
                               const std::uint8_t* covers, unsigned cover)
{
    if (len >= ShortRun) {
        blendSolidSpanPre8Wide(pixels, len, r, g, b, a, covers, cover);
        return;
    }
    if (a == 0)
        return;
    for (unsigned i = 0; i < len; ++i)
        blendOnePre8(pixels + 4 * std::size_t(i), r, g, b, a, covers ? covers[i] : cover);
}

// `rows` such runs under the same covers, the first at `first` and each
// next one `stride` bytes on: the result of blendSolidSpanPre8 on each.
void blendSolidRowsPre8(std::uint8_t* first, std::ptrdiff_t stride, unsigned rows, unsigned len, unsigned r,
                        unsigned g, unsigned b, unsigned a, const std::uint8_t* covers, unsigned cover);

// Several runs on `rows` rows under the same covers: runs[2 * i] and
// runs[2 * i + 1] are the start and end of run i in pixels from `first`,
// and covers[x] is the cover of pixel x. The result of blendSolidRowsPre8
// on each run; an opaque colour is written a row at a time, since stores
// that go down the rows one column at a time wait on each other far more
// than those along a row.
void blendSolidRunsPre8(std::uint8_t* first, std::ptrdiff_t stride, unsigned rows, const unsigned* runs,
                        unsigned runCount, unsigned r, unsigned g, unsigned b, unsigned a,
                        const std::uint8_t* covers);

// The same run with the one-pixel blender only; the fast path's reference.
void blendSolidSpanPre8Scalar(std::uint8_t* pixels, unsigned len, unsigned r, unsigned g, unsigned b, unsigned a,
                              const std::uint8_t* covers, unsigned cover);

// Colours of their own per pixel (AGG's rgba8 layout: r, g, b, a bytes)
// over the run, in the same arithmetic; `covers` and `cover` as above.
void blendColorSpanPre8(std::uint8_t* pixels, unsigned len, const std::uint8_t* colors, const std::uint8_t* covers,
                        unsigned cover);
void blendColorSpanPre8Scalar(std::uint8_t* pixels, unsigned len, const std::uint8_t* colors,
                              const std::uint8_t* covers, unsigned cover);

// Which vector route blendSolidSpanPre8 takes on this processor: 0 scalar,
// 2 SSE2, 3 AVX2. Tests force a route to compare it with the scalar one;
// -1 returns to the automatic choice.
int spanBlendRoute();
void forceSpanBlendRoute(int route);

} // namespace krel::blend
