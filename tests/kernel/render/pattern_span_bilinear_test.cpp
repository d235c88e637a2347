// The pattern span generator against AGG's bilinear filter over a wrapping
// accessor: random tiles, matrices (turned, zoomed in and out, nearly
// singular), spans and both wrap modes, at both depths.

#include "render_fixtures.h"

#include "kernel/render/pattern_span.h"

#include <agg_image_accessors.h>
#include <agg_span_image_filter_rgba.h>

#include <random>

namespace pattern_span_bilinear_test {

using namespace krel;
using namespace krel::test;

trans_affine randomSampling(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // Each case strains the sampling differently: pure turns at one texel per pixel, steps of up
    // to 8 texels, near-constant sampling within a texel, steps of up to 10,000 texels with far
    // offsets, and mild shears.
    switch (rng() % 5) {
    case 0: return trans_affine::rotation(u(rng) * 3.2) * trans_affine::translation(u(rng) * 50, u(rng) * 50);
    case 1: return trans_affine(u(rng) * 8, u(rng) * 8, u(rng) * 8, u(rng) * 8, u(rng) * 1e3, u(rng) * 1e3);
    case 2: return trans_affine(u(rng) * 1e-3, u(rng) * 1e-3, u(rng) * 1e-3, u(rng) * 1e-3, u(rng), u(rng));
    case 3: return trans_affine(u(rng) * 1e4, u(rng), u(rng), u(rng) * 1e4, u(rng) * 1e6, u(rng) * 1e6);
    default: return trans_affine(u(rng), u(rng) * 0.3, u(rng) * 0.3, u(rng), u(rng) * 200, u(rng) * 200);
    }
}

// Runs both generators over the same tile, matrix and spans and demands identical channels, with
// no tolerance. The reference wraps through AGG's accessor, using the same mode on both axes.
template <class ColorT, bool Reflect>
void compare(PixelFormat format, unsigned seed, bool onePixelRoute = false)
{
    // This setting outlives the call, so each comparison sets it on entry and the end puts it back
    // to false for whatever runs next.
    pattern_detail::forceScalarPatternSpans(onePixelRoute);
    using V = typename ColorT::value_type;
    using Pixfmt = typename PatternTileView<ColorT>::type;
    using Wrap = std::conditional_t<Reflect, agg::wrap_mode_reflect, agg::wrap_mode_repeat>;
    using Accessor = agg::image_accessor_wrap<Pixfmt, Wrap, Wrap>;
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 400; ++trial) {
        // Now and then a tile wider than the spans, so that they cross no
        // edge or only one.
        const unsigned side = trial % 8 == 0 ? 300 : 40;
        Raster tile(1 + rng() % side, 1 + rng() % side, format, Color(0, 0, 0, 0, 0, Color::RGB));
        V* t = reinterpret_cast<V*>(tile.pixelData());
        // Counted from the stride, not the width, so any padding at the row ends is filled as
        // well.
        const std::size_t values = std::size_t(tile.buffer().stride_abs()) * tile.height() / sizeof(V);
        for (std::size_t i = 0; i < values; ++i)
            t[i] = V(rng());
        row_accessor<unsigned char> rows = tile.buffer();
        Pixfmt view(rows);
        Accessor accessor(view);
        const trans_affine m = randomSampling(rng);
        // One interpolator each: generating a span moves the interpolator along, so a shared one
        // would tie the two generators together.
        SpanInterpolatorLinear<8> a(m);
        SpanInterpolatorLinear<8> b(m);
        PatternBilinearSpan<ColorT, Reflect> fast(rows, a);
        agg::span_image_filter_rgba_bilinear<Accessor, SpanInterpolatorLinear<8>> reference(accessor, b);
        // The generators are reused for several unrelated spans, so state left by one span must
        // not affect the next.
        for (int spanIndex = 0; spanIndex < 4; ++spanIndex) {
            const unsigned len = 1 + rng() % 200;
            // The cast comes before the subtraction so that starts can be negative, from -1000 to
            // 1999; wrapping is thus tested on both sides of the tile.
            const int x = int(rng() % 3000) - 1000;
            const int y = int(rng() % 3000) - 1000;
            std::vector<ColorT> got(len);
            std::vector<ColorT> want(len);
            fast.generate(got.data(), x, y, len);
            reference.generate(want.data(), x, y, len);
            for (unsigned i = 0; i < len; ++i)
                ASSERT_TRUE(got[i].r == want[i].r && got[i].g == want[i].g && got[i].b == want[i].b &&
                            got[i].a == want[i].a)
                    << "trial " << trial << " pixel " << i;
        }
    }
    pattern_detail::forceScalarPatternSpans(false);
}

// Each test has its own seed, so the routes see different tiles and matrices, and a failure can be
// repeated by running that test alone.
TEST(PatternSpanBilinear, RepeatEightBit) { compare<rgba8, false>(RGBA8, 1u); }
TEST(PatternSpanBilinear, ReflectEightBit) { compare<rgba8, true>(RGBA8, 2u); }
TEST(PatternSpanBilinear, RepeatEightBitOnePixelRoute) { compare<rgba8, false>(RGBA8, 5u, true); }
TEST(PatternSpanBilinear, ReflectEightBitOnePixelRoute) { compare<rgba8, true>(RGBA8, 6u, true); }
TEST(PatternSpanBilinear, RepeatSixteenBit) { compare<rgba16, false>(RGBA16, 3u); }
TEST(PatternSpanBilinear, ReflectSixteenBit) { compare<rgba16, true>(RGBA16, 4u); }

} // namespace pattern_span_bilinear_test
