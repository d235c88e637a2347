// The operator route of compositing against the one-pixel operator table:
// every operator, 8 and 16 bits, premultiplied and straight sources, random
// rows with transparent and opaque runs, opacities and placements, on every
// vector route of the processor.

#include "raster_test_util.h"

#include "kernel/raster/composite_rows.h"
#include "kernel/raster/compositing_operators.h"
#include "kernel/raster/raster_utilities.h"
#include "kernel/raster/span_blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

namespace composite_rows_test {

using namespace krel;
using namespace krel::test;

// Fills the raster with runs: transparent, opaque, premultiplied, and now
// and then channels above alpha.
template <class V>
void fillRuns(Raster& r, std::mt19937& rng)
{
    // The ~ promotes V(0) to int; the cast back to V cuts the result to the channel's top value,
    // 255 or 65535.
    const unsigned mask = unsigned(V(~V(0)));
    V* p = reinterpret_cast<V*>(r.pixelData());
    // Pixels are counted as one sequence of width * height, so a run may carry on from one row
    // into the next. This needs rows with no padding between them.
    const std::size_t n = std::size_t(r.width()) * r.height();
    std::size_t i = 0;
    while (i < n) {
        const unsigned run = 1 + rng() % 23;
        const unsigned kind = rng() % 5;
        for (unsigned j = 0; j < run && i < n; ++j, ++i) {
            V* q = p + 4 * i;
            unsigned a = 0;
            switch (kind) {
            case 0: a = 0; break;
            case 1: a = mask; break;
            default: a = rng() % (mask + 1); break;
            }
            // Kinds 0 to 3 hold the colours to alpha: kind 0 gives zeros, and alpha 90 gives
            // colours 0..90. Kind 4 lets them reach the mask, so a pixel such as colour 240 with
            // alpha 90 turns up.
            const unsigned top = kind == 4 ? mask : a;
            for (int c = 0; c < 3; ++c)
                q[c] = V(rng() % (top + 1));
            q[3] = V(a);
        }
    }
}

// Turns an opacity into the cover 0..255 that the one-pixel operators take, cutting rather than
// rounding: 0.5 * 255 = 127.5 gives 127, and 0.9999 gives 254. The compositor has to cut the same
// way for the bytes to match.
unsigned coverOf(double opacity)
{
    // The negated comparison also catches NaN, which compares false with everything, and sends it
    // to 0 with the negative opacities.
    if (!(opacity > 0.0))
        return 0;
    if (opacity >= 1.0)
        return 255;
    return unsigned(opacity * 255.0) & 0xFF;
}

// Builds the expected result by calling the operator on one source pixel at a time. Pixel (x, y)
// goes to (x + at.x, y + at.y) and is skipped when that lies outside dst, so no clip rectangle is
// computed. Both rasters need four channels of ColorT's depth and packed rows.
template <class ColorT>
void referenceComposite(Raster& dst, const Raster& src, unsigned op, point_i at, unsigned cover, bool plain)
{
    using V = typename ColorT::value_type;
    using order = agg::order_bgra;
    for (int y = 0; y < int(src.height()); ++y) {
        const int dy = y + at.y;
        if (dy < 0 || dy >= int(dst.height()))
            continue;
        for (int x = 0; x < int(src.width()); ++x) {
            const int dx = x + at.x;
            if (dx < 0 || dx >= int(dst.width()))
                continue;
            const V* s = reinterpret_cast<const V*>(src.pixelData()) + 4 * (std::size_t(y) * src.width() + x);
            V* d = reinterpret_cast<V*>(dst.pixelData()) + 4 * (std::size_t(dy) * dst.width() + dx);
            // The adaptor multiplies the colour by its alpha before the operator runs; the table
            // takes the channels as stored.
            if (plain)
                blend::comp_op_adaptor_rgba<ColorT>::blend_pix(op, d, s[order::R], s[order::G], s[order::B],
                                                               s[order::A], agg::cover_type(cover));
            else
                blend::comp_op_table_rgba<ColorT, order>::blend_pix(op, d, s[order::R], s[order::G], s[order::B],
                                                                    s[order::A], cover);
        }
    }
}

struct Case {
    int bits;
    bool plain;
};

class CompositeRows : public ::testing::TestWithParam<Case> {};

TEST_P(CompositeRows, EveryOperatorMatchesTheOnePixelTable)
{
    const Case c = GetParam();
    const PixelFormat format = c.bits == 16 ? RGBA16 : RGBA8;
    // The four cases get the fixed seeds 16, 17, 32 and 33, so a failure repeats with the same
    // rasters.
    std::mt19937 rng(unsigned(c.bits * 2 + c.plain));
    const double opacities[] = {1.0, 0.5, 0.0, 0.9999, -1.0};
    int changed = 0; // trials whose destination the operator changed
    for (int route : {0, 2, 3}) {
        blend::forceSpanBlendRoute(route);
        for (unsigned op = 0; op < blend::end_of_comp_op_e; ++op) {
            for (int trial = 0; trial < 6; ++trial) {
                Raster dst(45, 7, format, Color(0, 0, 0, 0, 0, Color::RGB));
                // The source measures 1..44 by 1..9 and is placed at x -4..7, y -2..2, so it can
                // hang over any side of the destination or miss it: 3 pixels wide at x = -4 draws
                // nothing.
                Raster src(1 + rng() % 44, 1 + rng() % 9, format, Color(0, 0, 0, 0, 0, Color::RGB));
                if (c.bits == 16) {
                    fillRuns<std::uint16_t>(dst, rng);
                    fillRuns<std::uint16_t>(src, rng);
                } else {
                    fillRuns<std::uint8_t>(dst, rng);
                    fillRuns<std::uint8_t>(src, rng);
                }
                const double opacity = trial < 4 ? opacities[trial] : double(rng() % 1000) / 1000.0;
                const point_i at(int(rng() % 12) - 4, int(rng() % 5) - 2);
                // Both copies come ahead of the compositing calls: want must start from the same
                // pixels as dst, and before keeps them for the count of changed destinations.
                Raster want(dst);
                const Raster before(dst);
                // Sixteen-bit sources go to the reference as stored even in the plain case, since
                // composite_plain premultiplies only 8-bit ones.
                if (c.bits == 16)
                    referenceComposite<agg::rgba16>(want, src, op, at, coverOf(opacity), false);
                else
                    referenceComposite<agg::rgba8>(want, src, op, at, coverOf(opacity), c.plain);
                if (c.plain)
                    RasterUtilities::composite_plain(&dst, &src, op, at, opacity);
                else
                    RasterUtilities::composite_pre(&dst, &src, op, at, opacity);
                const std::size_t bytes = std::size_t(dst.buffer().stride_abs()) * dst.height();
                ASSERT_EQ(0, std::memcmp(dst.pixelData(), want.pixelData(), bytes))
                    << "operator " << op << " route " << route << " trial " << trial << " opacity " << opacity;
                changed += std::memcmp(dst.pixelData(), before.pixelData(), bytes) != 0;
            }
        }
    }
    blend::forceSpanBlendRoute(-1);
    // Zero opacity, misses and the operator that keeps the destination change nothing, so not
    // every trial counts. The floor shows that the buffers did not match merely because both sides
    // left them alone.
    EXPECT_GT(changed, 300);
}

INSTANTIATE_TEST_SUITE_P(Depths, CompositeRows,
                         ::testing::Values(Case {8, false}, Case {8, true}, Case {16, false}, Case {16, true}));

TEST(CompositeRows, SourceOverRowsMatchWithinOneBuffer)
{
    // A raster composited onto itself, shifted left and right: the rows
    // overlap in memory and keep the one-pixel order.
    std::mt19937 rng(3u);
    for (int route : {0, 2, 3}) {
        blend::forceSpanBlendRoute(route);
        // Source pixels 12..51 move by the shift, so the targets stay within pixels 9..56 of the
        // 64.
        for (int shift : {-3, -1, 0, 1, 5}) {
            std::vector<std::uint8_t> a(4 * 64);
            for (std::uint8_t& v : a)
                v = std::uint8_t(rng());
            std::vector<std::uint8_t> b = a;
            const unsigned len = 40;
            blend::srcOverRowPre8(a.data() + 4 * (12 + shift), a.data() + 4 * 12, len, 200);
            // With the target to the right, a walk from the left would read pixels it has already
            // written. The scalar call then gets length 0, and the loop below goes from the last
            // pixel to the first. For shifts of 0 or less, one left-to-right walk reads each pixel
            // before it is overwritten.
            blend::srcOverRowPre8Scalar(b.data() + 4 * (12 + shift), b.data() + 4 * 12, shift > 0 ? 0 : len, 200);
            if (shift > 0) {
                for (unsigned i = len; i-- > 0;)
                    blend::srcOverRowPre8Scalar(b.data() + 4 * (12 + shift + i), b.data() + 4 * (12 + i), 1, 200);
            }
            ASSERT_EQ(a, b) << "route " << route << " shift " << shift;
        }
    }
    blend::forceSpanBlendRoute(-1);
}

// The vector rows straight against the one-pixel operators, on long
// rows of every kind of pixel, every cover and route, at every start.
template <class V, class Op, class Row>
void compareRows(Row row, unsigned seed)
{
    std::mt19937 rng(seed);
    for (int route : {0, 2, 3}) {
        blend::forceSpanBlendRoute(route);
        for (int trial = 0; trial < 600; ++trial) {
            const unsigned len = rng() % 100;
            Raster src(len + 3, 1, sizeof(V) == 2 ? RGBA16 : RGBA8, Color(0, 0, 0, 0, 0, Color::RGB));
            Raster dst(len + 3, 1, sizeof(V) == 2 ? RGBA16 : RGBA8, Color(0, 0, 0, 0, 0, Color::RGB));
            fillRuns<V>(src, rng);
            fillRuns<V>(dst, rng);
            // Destination starts 0..3 pair with source starts 3..0, so the two rows never begin at
            // the same pixel, and both end within the len + 3 pixels of their rasters.
            const unsigned offset = rng() % 4;
            const unsigned cover = rng() % 3 ? 255 : rng() % 256;
            V* d = reinterpret_cast<V*>(dst.pixelData());
            const V* s = reinterpret_cast<const V*>(src.pixelData()) + 4 * (3 - offset);
            // The whole raster row is copied, with the three pixels outside the blended stretch,
            // so a row function that writes past its length fails the comparison.
            std::vector<V> want(d, d + 4 * std::size_t(len + 3));
            for (unsigned i = 0; i < len; ++i) {
                const V* sp = s + 4 * std::size_t(i);
                // Pixels lie as B, G, R, A while the operator takes red first, hence 2, 1, 0, 3.
                Op::blend_pix(want.data() + 4 * std::size_t(offset + i), sp[2], sp[1], sp[0], sp[3], cover);
            }
            row(d + 4 * std::size_t(offset), s, len, cover);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), d)) << "route " << route << " trial " << trial;
        }
    }
    blend::forceSpanBlendRoute(-1);
}

TEST(CompositeRows, ScreenPlusAndWideSourceOverRowsMatchTheOnePixelOperators)
{
    compareRows<std::uint8_t, blend::comp_op_rgba_screen<agg::rgba8, agg::order_bgra>>(blend::screenRowPre8, 5u);
    compareRows<std::uint8_t, blend::comp_op_rgba_plus<agg::rgba8, agg::order_bgra>>(blend::plusRowPre8, 6u);
    compareRows<std::uint16_t, blend::comp_op_rgba_src_over<agg::rgba16, agg::order_bgra>>(blend::srcOverRowPre16,
                                                                                           7u);
}

// One operator of a depth's table by its number.
template <class V, unsigned Op>
struct TableOperator {
    using C = std::conditional_t<sizeof(V) == 1, agg::rgba8, agg::rgba16>;
    // Has the static form of the operator classes, which lets compareRows take a table entry as
    // its Op.
    static void blend_pix(V* p, unsigned r, unsigned g, unsigned b, unsigned a, unsigned cover)
    {
        blend::comp_op_table_rgba<C, agg::order_bgra>::blend_pix(Op, p, r, g, b, a, cover);
    }
};

// Runs one operator at both depths. The row functions take the operator number first, so a lambda
// binds it to fit the four-argument call in compareRows; seed + 100 gives the 16-bit rows random
// numbers of their own.
template <unsigned Op>
void compareSeparable(unsigned seed)
{
    compareRows<std::uint8_t, TableOperator<std::uint8_t, Op>>(
        [](std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover) {
            blend::separableRowPre8(Op, d, s, len, cover);
        },
        seed);
    compareRows<std::uint16_t, TableOperator<std::uint16_t, Op>>(
        [](std::uint16_t* d, const std::uint16_t* s, unsigned len, unsigned cover) {
            blend::separableRowPre16(Op, d, s, len, cover);
        },
        seed + 100);
}

TEST(CompositeRows, SeparableRowsMatchTheOnePixelOperators)
{
    compareSeparable<blend::comp_op_darken>(11u);
    compareSeparable<blend::comp_op_lighten>(12u);
    compareSeparable<blend::comp_op_difference>(13u);
    compareSeparable<blend::comp_op_exclusion>(14u);
    compareSeparable<blend::comp_op_overlay>(15u);
    compareSeparable<blend::comp_op_hard_light>(16u);
    compareSeparable<blend::comp_op_multiply>(17u);
    compareSeparable<blend::comp_op_screen>(18u);
}

} // namespace composite_rows_test
