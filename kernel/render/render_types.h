#pragma once
// The AGG vocabulary of the renderer: colour types, the four pixel kinds of
// the fill and stroke pipeline, the rasterisers and scanlines. The pixel
// kinds plug the kernel's 2.4-style blenders into AGG's pixel-format
// templates, so that coverage and alpha are mixed with the older, stored
// arithmetic. Every target holds four channels per pixel in memory order
// blue, green, red, alpha.

#include "kernel/geometry/vertex_path.h"
#include "kernel/raster/blenders.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/span_blend.h"
#include "kernel/render/scanline_rasterizer.h"

#include <agg_color_rgba.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace krel {

using rgba8 = agg::rgba8;
using rgba16 = agg::rgba16;

// The pipeline's rasteriser: vertices are clipped in double precision
// before they are converted to AGG's fixed point, so that far-away vertices
// never overflow. Its clip box must keep x, y >= 0.
using RasterizerDbl = ScanlineRasterizer<agg::rasterizer_sl_clip_dbl>;
using ScanlineU8 = agg::scanline_u8;

// AGG's pixel format over the kernel's blenders with whole-span paths: the
// spans of a scan line arrive with a cover per pixel, interior runs
// included, and AGG would blend each pixel on its own. Runs of an opaque
// colour under full cover are written at once; premultiplied 8-bit spans
// are blended several pixels at a time (span_blend.h). Every path gives
// the pixels the one-pixel blender gives.
template <class ColorT, class Blender24>
class SpanPixfmt : public agg::pixfmt_alpha_blend_rgba<blend::rgba_adapter<ColorT, Blender24>, row_accessor<unsigned char>> {
public:
    using base_type = agg::pixfmt_alpha_blend_rgba<blend::rgba_adapter<ColorT, Blender24>, row_accessor<unsigned char>>;
    using color_type = ColorT;
    using pixel_type = typename base_type::pixel_type;
    static constexpr bool pre8 = std::is_same_v<ColorT, agg::rgba8> &&
                                 std::is_same_v<Blender24, blend::blender_rgba_pre<blend::channel8>>;

    SpanPixfmt() = default;
    explicit SpanPixfmt(row_accessor<unsigned char>& rows) : base_type(rows) {}

    void blend_hline(int x, int y, unsigned len, const color_type& c, agg::int8u cover)
    {
        if constexpr (pre8) {
            blend::blendSolidSpanPre8(rowBytes(x, y, len), len, c.r, c.g, c.b, c.a, nullptr, cover);
        } else {
            base_type::blend_hline(x, y, len, c, cover);
        }
    }

    void blend_solid_hspan(int x, int y, unsigned len, const color_type& c, const agg::int8u* covers)
    {
        if constexpr (pre8) {
            blend::blendSolidSpanPre8(rowBytes(x, y, len), len, c.r, c.g, c.b, c.a, covers, 0);
        } else {
            if (c.is_transparent())
                return;
            if (!c.is_opaque()) {
                base_type::blend_solid_hspan(x, y, len, c, covers);
                return;
            }
            // Full-cover runs are copied as the one-pixel path would.
            pixel_type v;
            v.set(c);
            pixel_type* p = this->pix_value_ptr(x, y, len);
            unsigned i = 0;
            while (i < len) {
                unsigned j = i;
                while (j < len && covers[j] != agg::cover_mask)
                    ++j;
                if (j > i)
                    base_type::blend_solid_hspan(x + int(i), y, j - i, c, covers + i);
                unsigned k = j;
                while (k < len && covers[k] == agg::cover_mask)
                    ++k;
                std::fill(p + j, p + k, v);
                i = k;
            }
        }
    }

    // blend_solid_rows on several runs of the same rows: runs[2 * i] and
    // runs[2 * i + 1] are the start and end of run i from x, covers[i] the
    // cover of pixel x + i; the caller has clipped the runs and rows.
    void blend_solid_row_runs(int x, int y, unsigned rows, const unsigned* runs, unsigned runCount,
                              const color_type& c, const agg::int8u* covers)
    {
        if constexpr (pre8) {
            if (rows == 0 || runCount == 0)
                return;
            std::uint8_t* first = rowBytes(x, y, runs[2 * runCount - 1]);
            const std::ptrdiff_t stride = rows > 1 ? rowBytes(x, y + 1, runs[2 * runCount - 1]) - first : 0;
            blend::blendSolidRunsPre8(first, stride, rows, runs, runCount, c.r, c.g, c.b, c.a, covers);
        } else {
            for (unsigned k = 0; k < runCount; ++k)
                blend_solid_rows(x + int(runs[2 * k]), y, runs[2 * k + 1] - runs[2 * k], rows, c,
                                 covers + runs[2 * k]);
        }
    }

    // blend_solid_hspan on `rows` rows from y down, all under the same
    // covers; the caller has clipped the block.
    void blend_solid_rows(int x, int y, unsigned len, unsigned rows, const color_type& c, const agg::int8u* covers)
    {
        if constexpr (pre8) {
            if (rows == 0)
                return;
            std::uint8_t* first = rowBytes(x, y, len);
            const std::ptrdiff_t stride = rows > 1 ? rowBytes(x, y + 1, len) - first : 0;
            blend::blendSolidRowsPre8(first, stride, rows, len, c.r, c.g, c.b, c.a, covers, 0);
        } else {
            for (unsigned row = 0; row < rows; ++row)
                blend_solid_hspan(x, y + int(row), len, c, covers);
        }
    }

    void blend_color_hspan(int x, int y, unsigned len, const color_type* colors, const agg::int8u* covers,
                           agg::int8u cover)
    {
        if constexpr (pre8) {
            static_assert(sizeof(color_type) == 4, "rgba8 is four bytes r, g, b, a");
            blend::blendColorSpanPre8(rowBytes(x, y, len), len, reinterpret_cast<const std::uint8_t*>(colors),
                                      covers, cover);
        } else {
            base_type::blend_color_hspan(x, y, len, colors, covers, cover);
        }
    }

    // Reads a byte of pixel x1 and one of pixel x2 on each of the rows
    // y1..y2 (inside the buffer) before those rows are blended. A small
    // shape's rows are a page of memory apart, and a blend that finds them
    // out of the cache waits for each row in turn; loads that nothing waits
    // on let those waits overlap. (A prefetch hint does not do it: one for
    // a page the translation cache lacks may be dropped.) Nothing is
    // written.
    void touch_row_ends(int x1, int x2, int y1, int y2)
    {
        const auto* first = reinterpret_cast<const volatile std::uint8_t*>(this->pix_value_ptr(x1, y1, 1));
        const std::ptrdiff_t last = rowBytes(x2, y1, 1) - rowBytes(x1, y1, 1);
        const std::ptrdiff_t stride = y2 > y1 ? rowBytes(x1, y1 + 1, 1) - rowBytes(x1, y1, 1) : 0;
        unsigned sink = 0;
        for (int y = y1; y <= y2; ++y, first += stride)
            sink += first[0] + first[last];
        asm volatile("" ::"r"(sink));
    }

    // touch_row_ends for a shape whose rows are read all along, as a
    // rasterised one's are: a byte of every cache line of the pixels
    // x1..x2 on each of the rows y1..y2 (inside the buffer).
    void touch_rows(int x1, int x2, int y1, int y2)
    {
        unsigned sink = 0;
        for (int y = y1; y <= y2; ++y) {
            const auto* first = reinterpret_cast<const volatile std::uint8_t*>(this->pix_value_ptr(x1, y, 1));
            const auto* last = reinterpret_cast<const volatile std::uint8_t*>(this->pix_value_ptr(x2, y, 1));
            for (const volatile std::uint8_t* p = first; p < last; p += 64)
                sink += *p;
            sink += *last;
        }
        asm volatile("" ::"r"(sink));
    }

private:
    std::uint8_t* rowBytes(int x, int y, unsigned len)
    {
        return reinterpret_cast<std::uint8_t*>(this->pix_value_ptr(x, y, len));
    }
};

// One pixel kind of the pipeline: colour type, channel scale and the pixel
// format with its blender.
template <class ColorT, class Blender24>
struct PixelKind {
    using color_type = ColorT;
    using blender_type = blend::rgba_adapter<ColorT, Blender24>;
    using pixfmt_type = SpanPixfmt<ColorT, Blender24>;
    using renderer_base_type = agg::renderer_base<pixfmt_type>;
    using solid_renderer_type = agg::renderer_scanline_aa_solid<renderer_base_type>;
    using span_allocator_type = agg::span_allocator<ColorT>;
    static constexpr double colorScale = double(ColorT::base_mask);
};

using PixelKind8Pre = PixelKind<rgba8, blend::blender_rgba_pre<blend::channel8>>;
using PixelKind16Pre = PixelKind<rgba16, blend::blender_rgba_pre<blend::channel16>>;
using PixelKind8Plain = PixelKind<rgba8, blend::blender_rgba_plain<blend::channel8>>;
// The 16-bit straight kind mixes with the interpolating blender, not the
// plain one of the 8-bit straight kind.
using PixelKind16Plain = PixelKind<rgba16, blend::blender_rgba<blend::channel16>>;

// The pixel format of the selection overlays: a straight colour mixed into
// 8-bit pixels by interpolation.
using OverlayPixfmt =
    agg::pixfmt_alpha_blend_rgba<blend::rgba_adapter<rgba8, blend::blender_rgba<blend::channel8>>,
                                 row_accessor<unsigned char>>;

} // namespace krel
