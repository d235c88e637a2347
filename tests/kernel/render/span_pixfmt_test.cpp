// The renderer's whole-span pixel format against AGG's one-pixel-at-a-time
// format over the same blenders: random rows, colours, covers and alphas,
// every pixel kind, every vector route of the processor.

#include "kernel/raster/span_blend.h"
#include "kernel/render/render_types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace span_pixfmt_test {

using namespace krel;

// A cover array with the runs a scan line gives: full interior runs, empty
// gaps and partial edges.
std::vector<agg::int8u> randomCovers(std::mt19937& rng, unsigned len)
{
    // A zero `len` skips the loop and gives an empty vector, which the direct tests below do ask
    // for.
    std::vector<agg::int8u> covers(len);
    unsigned i = 0;
    while (i < len) {
        // Runs are 1 to 19 pixels long, so they start and end at varying places within a vector's
        // width. The inner loop also stops at `len`, which cuts the last run short.
        const unsigned run = 1 + rng() % 19;
        // The kind is drawn once per run, but kind 2 draws a fresh cover for each pixel. Kind 3 is
        // 254, one short of full, so a blender that rounds it up to an opaque copy differs from
        // its reference.
        const unsigned kind = rng() % 4;
        for (unsigned j = 0; j < run && i < len; ++j, ++i)
            covers[i] = kind == 0 ? 255 : kind == 1 ? 0 : kind == 2 ? agg::int8u(rng() % 256) : 254;
    }
    return covers;
}

// Zero and full alpha come up at least a quarter of the time each, because blenders may take
// shortcuts there that a uniform draw from a 16-bit range would almost never reach.
template <class ColorT>
typename ColorT::value_type randomAlpha(std::mt19937& rng)
{
    const unsigned mask = ColorT::base_mask;
    switch (rng() % 4) {
    case 0: return 0;
    case 1: return typename ColorT::value_type(mask);
    default: return typename ColorT::value_type(rng() % (mask + 1));
    }
}

// Premultiplied colours (channels up to alpha) most of the time, anything
// now and then: the blenders must agree on those too.
template <class ColorT>
ColorT randomColor(std::mt19937& rng)
{
    const unsigned mask = ColorT::base_mask;
    ColorT c;
    c.a = randomAlpha<ColorT>(rng);
    // One colour in eight lets its channels run up to the mask whatever the alpha. Otherwise alpha
    // is the ceiling: with alpha 100 the channels fall in 0 to 100, and with alpha 0 the modulus
    // is 1 and they are all 0.
    const unsigned top = rng() % 8 == 0 ? mask : unsigned(c.a);
    c.r = typename ColorT::value_type(rng() % (top + 1));
    c.g = typename ColorT::value_type(rng() % (top + 1));
    c.b = typename ColorT::value_type(rng() % (top + 1));
    return c;
}

// Two one-row images that start out identical, one for each format under comparison. The accessors
// are attached to the vectors' storage, so the vectors must keep their size once the constructor
// has run.
template <class Kind>
struct Buffers {
    using value_type = typename Kind::color_type::value_type;
    static constexpr unsigned Width = 83;
    std::vector<value_type> fast;
    std::vector<value_type> slow;
    row_accessor<unsigned char> fastRows;
    row_accessor<unsigned char> slowRows;

    explicit Buffers(std::mt19937& rng) : fast(Width * 4), slow(Width * 4)
    {
        const unsigned mask = Kind::color_type::base_mask;
        // About a third of the values are pinned to zero or the mask, half of them each. Channels
        // are drawn without regard to alpha, so the destination need not be validly premultiplied.
        for (std::size_t i = 0; i < fast.size(); ++i)
            fast[i] = slow[i] = value_type(rng() % 3 == 0 ? (rng() % 2 ? mask : 0) : rng() % (mask + 1));
        // The accessor works in bytes, so the stride has to be scaled by the channel size: 83
        // pixels of four channels make 332 bytes with one-byte channels and 664 with two-byte
        // ones.
        fastRows.attach(reinterpret_cast<unsigned char*>(fast.data()), Width, 1, int(Width * 4 * sizeof(value_type)));
        slowRows.attach(reinterpret_cast<unsigned char*>(slow.data()), Width, 1, int(Width * 4 * sizeof(value_type)));
    }
};

// Runs the same calls through a pixel format and through its own base class, each on its own copy
// of the row. `Reference` is built as a plain base object, so its calls use the base's methods and
// none of the derived overrides.
template <class Kind>
void compareKind(int route)
{
    using color_type = typename Kind::color_type;
    using Reference = typename Kind::pixfmt_type::base_type;
    blend::forceSpanBlendRoute(route);
    // The seed depends only on the route, so a failing trial can be repeated by its number, and
    // the kinds tested under one route start from the same random sequence.
    std::mt19937 rng(1234u + unsigned(route));
    for (int trial = 0; trial < 3000; ++trial) {
        Buffers<Kind> b(rng);
        typename Kind::pixfmt_type fast(b.fastRows);
        Reference slow(b.slowRows);
        const unsigned x = rng() % 20;
        // Keeps the span inside the row: with `x` at 19, `len` is at most 64, and 19 + 64 = 83.
        const unsigned len = 1 + rng() % (Buffers<Kind>::Width - x);
        const std::vector<agg::int8u> covers = randomCovers(rng, len);
        const color_type c = randomColor<color_type>(rng);
        const agg::int8u cover = rng() % 2 ? agg::int8u(255) : agg::int8u(rng() % 256);
        std::vector<color_type> colors(len);
        for (color_type& each : colors)
            each = randomColor<color_type>(rng);
        // The remainders 3 and 4 both land in the default case, so spans of colours under one
        // shared cover get 1200 of the 3000 trials and the other three calls 600 each.
        switch (trial % 5) {
        case 0:
            fast.blend_solid_hspan(int(x), 0, len, c, covers.data());
            slow.blend_solid_hspan(int(x), 0, len, c, covers.data());
            break;
        case 1:
            fast.blend_hline(int(x), 0, len, c, cover);
            slow.blend_hline(int(x), 0, len, c, cover);
            break;
        case 2:
            fast.blend_color_hspan(int(x), 0, len, colors.data(), covers.data(), 255);
            slow.blend_color_hspan(int(x), 0, len, colors.data(), covers.data(), 255);
            break;
        default:
            fast.blend_color_hspan(int(x), 0, len, colors.data(), nullptr, cover);
            slow.blend_color_hspan(int(x), 0, len, colors.data(), nullptr, cover);
            break;
        }
        // Compares the whole row, so a write before `x` or past the end of the span fails as well
        // as a wrong blend.
        ASSERT_EQ(b.fast, b.slow) << "trial " << trial << " len " << len << " colour " << unsigned(c.r) << ","
                                  << unsigned(c.g) << "," << unsigned(c.b) << "," << unsigned(c.a);
    }
    blend::forceSpanBlendRoute(-1);
}

class SpanPixfmtRoutes : public ::testing::TestWithParam<int> {};

TEST_P(SpanPixfmtRoutes, Premultiplied8MatchesTheOnePixelPath)
{
    compareKind<PixelKind8Pre>(GetParam());
}

// A failed assertion inside `compareKind` leaves only that call, so the kinds after it are still
// compared.
TEST_P(SpanPixfmtRoutes, OtherKindsMatchTheOnePixelPath)
{
    compareKind<PixelKind16Pre>(GetParam());
    compareKind<PixelKind8Plain>(GetParam());
    compareKind<PixelKind16Plain>(GetParam());
}

// 0 scalar, 2 SSE2, 3 AVX2; a route the processor lacks falls back to the
// best one it has, which the test then compares again.
INSTANTIATE_TEST_SUITE_P(Routes, SpanPixfmtRoutes, ::testing::Values(0, 2, 3));

TEST(SpanBlend, DirectCallsMatchTheScalarReferenceOnUnalignedRows)
{
    std::mt19937 rng(99u);
    for (int route : {0, 2, 3}) {
        blend::forceSpanBlendRoute(route);
        for (int trial = 0; trial < 2000; ++trial) {
            const unsigned len = rng() % 70;
            const unsigned offset = rng() % 4; // rows need not start on a word
            // The spare 8 bytes hold the offset and leave a margin to check. With `len` 10 and
            // offset 3 the span covers bytes 3 to 42 of 48, and the bytes around it must come out
            // equal too.
            std::vector<std::uint8_t> a(len * 4 + 8);
            for (std::uint8_t& v : a)
                v = std::uint8_t(rng());
            std::vector<std::uint8_t> b = a;
            std::vector<agg::int8u> covers = randomCovers(rng, len);
            const rgba8 c = randomColor<rgba8>(rng);
            const bool withCovers = rng() % 2;
            // The single cover is random even when an array goes with it, so both functions must
            // treat that combination alike.
            const unsigned cover = rng() % 256;
            blend::blendSolidSpanPre8(a.data() + offset, len, c.r, c.g, c.b, c.a,
                                      withCovers ? covers.data() : nullptr, cover);
            blend::blendSolidSpanPre8Scalar(b.data() + offset, len, c.r, c.g, c.b, c.a,
                                            withCovers ? covers.data() : nullptr, cover);
            ASSERT_EQ(a, b) << "route " << route << " trial " << trial;
        }
    }
    blend::forceSpanBlendRoute(-1);
}

// A block of rows under one cover array (an axis-aligned rectangle's
// interior) is each row blended on its own; rows may be far apart and the
// block may run upwards in memory.
TEST(SpanBlend, RowBlocksMatchTheScalarReferenceRowByRow)
{
    std::mt19937 rng(31u);
    for (int route : {0, 2, 3}) {
        blend::forceSpanBlendRoute(route);
        for (int trial = 0; trial < 1500; ++trial) {
            const unsigned len = rng() % 45;
            const unsigned rows = rng() % 6;
            // The gap of 0 to 8 bytes need not be a multiple of four, so successive rows can begin
            // at different alignments. The gap bytes are compared along with the pixels.
            const std::ptrdiff_t stride = std::ptrdiff_t(len * 4 + rng() % 9);
            const bool upwards = rng() % 4 == 0;
            std::vector<std::uint8_t> a(std::size_t(stride) * (rows + 1) + 8);
            for (std::uint8_t& v : a)
                v = std::uint8_t(rng());
            std::vector<std::uint8_t> b = a;
            const std::vector<agg::int8u> covers = randomCovers(rng, len);
            const rgba8 c = randomColor<rgba8>(rng);
            const bool withCovers = rng() % 3 != 0;
            const unsigned cover = rng() % 2 ? 255 : rng() % 256;
            // An upward block starts at its last row in memory. With stride 50 and 4 rows it
            // starts at byte 151 and steps through 101 and 51 to 1. Zero rows would make `rows -
            // 1` wrap, so that case starts at 1.
            const std::size_t start = upwards && rows > 0 ? std::size_t(stride) * (rows - 1) + 1 : 1;
            const std::ptrdiff_t step = upwards ? -stride : stride;
            blend::blendSolidRowsPre8(a.data() + start, step, rows, len, c.r, c.g, c.b, c.a,
                                      withCovers ? covers.data() : nullptr, cover);
            // The offsets are worked out in signed arithmetic because `step` is negative for an
            // upward block.
            for (unsigned row = 0; row < rows; ++row)
                blend::blendSolidSpanPre8Scalar(b.data() + std::ptrdiff_t(start) + std::ptrdiff_t(row) * step, len,
                                                c.r, c.g, c.b, c.a, withCovers ? covers.data() : nullptr, cover);
            ASSERT_EQ(a, b) << "route " << route << " trial " << trial << " rows " << rows << " len " << len;
        }
    }
    blend::forceSpanBlendRoute(-1);
}

// Several runs of the same rows (the sides of a stroke) are each run
// blended on its own, row by row, whatever the runs' lengths and covers.
TEST(SpanBlend, RunsOfRowBlocksMatchTheScalarReferenceRunByRun)
{
    std::mt19937 rng(4711u);
    for (int route : {0, 2, 3}) {
        blend::forceSpanBlendRoute(route);
        for (int trial = 0; trial < 1500; ++trial) {
            const unsigned len = 1 + rng() % 60;
            const unsigned rows = rng() % 6;
            const std::ptrdiff_t stride = std::ptrdiff_t(len * 4 + rng() % 9);
            std::vector<std::uint8_t> a(std::size_t(stride) * (rows + 1) + 8);
            for (std::uint8_t& v : a)
                v = std::uint8_t(rng());
            std::vector<std::uint8_t> b = a;
            // Mostly full covers, so that opaque colours take the rows.
            std::vector<agg::int8u> covers = randomCovers(rng, len);
            for (agg::int8u& c : covers)
                if (rng() % 3 != 0)
                    c = 255;
            // A flat list of begin and end pixels, the end exclusive, in ascending order.
            std::vector<unsigned> runs;
            unsigned x = rng() % 3;
            while (x < len) {
                // Runs are 1 to 12 pixels long with gaps of 1 to 4, so they never touch. A run
                // from 1 with a draw of 4 ends at 6, and a gap draw of 2 starts the next at 9.
                const unsigned end = std::min(len, x + 1 + unsigned(rng() % 12));
                runs.push_back(x);
                runs.push_back(end);
                x = end + 1 + rng() % 4;
            }
            // With a `len` of 1 or 2 the first start can already lie past the end, which leaves no
            // run to blend.
            if (runs.empty())
                continue;
            rgba8 c = randomColor<rgba8>(rng);
            // Raising only alpha keeps premultiplied channels within it.
            if (rng() % 2)
                c.a = 255;
            // The count is in pairs, hence the halving. The covers are those of the whole row,
            // indexed by pixel position, so the reference below shifts both pointers by the run's
            // start: a run from 9 to 14 begins 36 bytes into the row and reads covers 9 to 13.
            blend::blendSolidRunsPre8(a.data() + 1, stride, rows, runs.data(), unsigned(runs.size() / 2), c.r, c.g,
                                      c.b, c.a, covers.data());
            for (unsigned row = 0; row < rows; ++row)
                for (std::size_t k = 0; k < runs.size(); k += 2)
                    blend::blendSolidSpanPre8Scalar(b.data() + 1 + std::ptrdiff_t(row) * stride + 4 * runs[k],
                                                    runs[k + 1] - runs[k], c.r, c.g, c.b, c.a,
                                                    covers.data() + runs[k], 0);
            ASSERT_EQ(a, b) << "route " << route << " trial " << trial << " rows " << rows << " len " << len;
        }
    }
    blend::forceSpanBlendRoute(-1);
}

// Gradient and pattern spans are mostly opaque colours under full cover:
// long runs of them, broken now and then by a translucent colour or a
// partial cover, in every route and at every offset.
TEST(SpanBlend, OpaqueColourRunsMatchTheScalarReference)
{
    std::mt19937 rng(77u);
    for (int route : {0, 2, 3}) {
        blend::forceSpanBlendRoute(route);
        for (int trial = 0; trial < 3000; ++trial) {
            const unsigned len = rng() % 90;
            const unsigned offset = rng() % 4;
            std::vector<std::uint8_t> a(len * 4 + 8);
            for (std::uint8_t& v : a)
                v = std::uint8_t(rng());
            std::vector<std::uint8_t> b = a;
            std::vector<agg::int8u> covers(len, 255);
            std::vector<rgba8> colors(len);
            for (unsigned i = 0; i < len; ++i) {
                colors[i] = randomColor<rgba8>(rng);
                // The colours left alone here keep the alpha of `randomColor`, which may itself be
                // full, so fewer than one in 24 is translucent.
                if (rng() % 24 != 0)
                    colors[i].a = 255;
                if (rng() % 40 == 0)
                    covers[i] = agg::int8u(rng() % 256);
            }
            const bool withCovers = rng() % 2;
            const unsigned cover = rng() % 4 ? 255 : rng() % 256;
            // The span functions read colours as bytes, four to a pixel, so this relies on `rgba8`
            // being four packed one-byte channels.
            const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(colors.data());
            blend::blendColorSpanPre8(a.data() + offset, len, bytes, withCovers ? covers.data() : nullptr, cover);
            blend::blendColorSpanPre8Scalar(b.data() + offset, len, bytes, withCovers ? covers.data() : nullptr,
                                            cover);
            ASSERT_EQ(a, b) << "route " << route << " trial " << trial;
        }
    }
    blend::forceSpanBlendRoute(-1);
}

} // namespace span_pixfmt_test
