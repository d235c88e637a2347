// The gradient generator's block path against its one-pixel reference:
// every shape and spread, random matrices (turned, sheared, nearly
// singular, vertical), table sizes, ranges and dithering, both depths.

#include "render_fixtures.h"

#include "kernel/render/gradient_span.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace gradient_span_blocks_test {

using namespace krel;
using namespace krel::test;

using F = GradientSpanFactory;

const gradient_polymorphic_wrapper_base* const Shapes[] = {
    &F::x,          &F::radial,         &F::diamond,         &F::xy,           &F::sqrt_xy,
    &F::conic,      &F::x_reflect,      &F::radial_reflect,  &F::diamond_reflect, &F::xy_reflect,
    &F::sqrt_xy_reflect, &F::conic_reflect, &F::x_repeat,    &F::radial_repeat, &F::diamond_repeat,
    &F::xy_repeat,  &F::sqrt_xy_repeat, &F::conic_repeat,
};

Gradient threeStops()
{
    Gradient g;
    g.stops.clear();
    g.stops.push_back({rgb(1, 0, 0, 1), 0.0, 0.5});
    g.stops.push_back({rgb(0, 1, 0, 0.5), 0.4, 0.3});
    g.stops.push_back({rgb(0, 0, 1, 1), 1.0, 0.5});
    return g;
}

trans_affine randomMatrix(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    switch (rng() % 6) {
    case 0: // constant along x: a vertical gradient
        return trans_affine(0.0, u(rng) * 0.01, 0.0, u(rng) * 0.02, u(rng), u(rng));
    case 4: // unrotated: the gradient's y stays along a device row
        return trans_affine(u(rng) * 0.02, 0.0, u(rng) * 0.02, u(rng) * 0.02, u(rng) * 2, u(rng) * 2);
    case 1: // far zoomed in
        return trans_affine(u(rng) * 1e-4, u(rng) * 1e-4, u(rng) * 1e-4, u(rng) * 1e-4, u(rng), u(rng));
    case 2: // far zoomed out: coordinates saturate
        return trans_affine(u(rng) * 1e5, u(rng) * 1e5, u(rng) * 1e5, u(rng) * 1e5, u(rng) * 1e6, u(rng));
    default:
        return trans_affine(u(rng) * 0.02, u(rng) * 0.02, u(rng) * 0.02, u(rng) * 0.02, u(rng) * 2, u(rng) * 2);
    }
}

// `only` fixes the shape (and leaves dithering out, as the shape's own
// route needs); otherwise every shape is drawn at random.
template <class ColorT>
void compareBlocks(unsigned seed, const gradient_polymorphic_wrapper_base* only = nullptr, int trials = 1500)
{
    std::mt19937 rng(seed);
    const Gradient g = threeStops();
    for (int trial = 0; trial < trials; ++trial) {
        const bool dither = !only && trial % 7 == 0;
        const unsigned sizes[] = {4, 5, 256, 1000, 4096};
        const GradientColorTable<ColorT> table(g, sizes[rng() % 5], true, dither);
        const trans_affine m = randomMatrix(rng);
        const int d1 = rng() % 3 == 0 ? int(rng() % 800) - 400 : 0;
        const int d2 = rng() % 3 == 0 ? int(rng() % 3000) + 1 : 1600;
        const gradient_polymorphic_wrapper_base& shape = only ? *only : *Shapes[rng() % std::size(Shapes)];
        SpanInterpolatorLinear<8> a(gradientInterpolatorMatrix(m));
        SpanInterpolatorLinear<8> b(gradientInterpolatorMatrix(m));
        GradientSpanGenerator<ColorT> blocks(a, shape, table, d1, d2);
        GradientSpanGenerator<ColorT> reference(b, shape, table, d1, d2);
        const unsigned len = 1 + rng() % 300;
        const int x = int(rng() % 2000) - 500;
        const int y = int(rng() % 2000) - 500;
        std::vector<ColorT> got(len);
        std::vector<ColorT> want(len);
        std::srand(unsigned(trial));
        blocks.generate(got.data(), x, y, len);
        std::srand(unsigned(trial));
        reference.generateOneByOne(want.data(), x, y, len);
        for (unsigned i = 0; i < len; ++i)
            ASSERT_TRUE(got[i].r == want[i].r && got[i].g == want[i].g && got[i].b == want[i].b &&
                        got[i].a == want[i].a)
                << "trial " << trial << " pixel " << i;
    }
}

TEST(GradientSpanBlocks, EightBitBlocksGiveTheOnePixelColours)
{
    compareBlocks<rgba8>(11u);
}

TEST(GradientSpanBlocks, SixteenBitBlocksGiveTheOnePixelColours)
{
    compareBlocks<rgba16>(12u);
}

// The padded linear and radial gradients take routes of their own.
TEST(GradientSpanBlocks, PaddedLinearAndRadialRoutesGiveTheOnePixelColours)
{
    compareBlocks<rgba8>(21u, &F::x, 6000);
    compareBlocks<rgba16>(22u, &F::x, 6000);
    compareBlocks<rgba8>(23u, &F::radial, 6000);
    compareBlocks<rgba16>(24u, &F::radial, 6000);
}

// Rows of a linear gradient that does not move with the row repeat the
// previous span's colours; spans of other starts, lengths and matrices do
// not.
TEST(GradientSpanBlocks, RepeatedRowsOfARowInvariantLinearGradientGiveTheOnePixelColours)
{
    std::mt19937 rng(31u);
    const Gradient g = threeStops();
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 200; ++trial) {
        const unsigned sizes[] = {4, 256, 1000, 4096};
        const GradientColorTable<rgba8> table(g, sizes[rng() % 4], true, false);
        const trans_affine m(u(rng) * 0.02, u(rng) * 0.02, 0.0, u(rng) * 0.02, u(rng) * 2, u(rng) * 2);
        SpanInterpolatorLinear<8> a(gradientInterpolatorMatrix(m));
        const gradient_polymorphic_wrapper_base& padded = F::x;
        const gradient_polymorphic_wrapper_base& shape = rng() % 4 ? padded : F::x_reflect;
        GradientSpanGenerator<rgba8> rows(a, shape, table, 0, 1600);
        int x = int(rng() % 200) - 50;
        unsigned len = 1 + rng() % 300;
        for (int y = -3; y < 40; ++y) {
            if (rng() % 8 == 0)
                x += int(rng() % 3) - 1;
            if (rng() % 8 == 0)
                len = 1 + rng() % 300;
            if (rng() % 16 == 0)
                a.transformer(gradientInterpolatorMatrix(
                    trans_affine(u(rng) * 0.02, u(rng) * 0.02, 0.0, u(rng) * 0.02, u(rng) * 2, u(rng) * 2)));
            SpanInterpolatorLinear<8> b(a.transformer());
            GradientSpanGenerator<rgba8> reference(b, shape, table, 0, 1600);
            std::vector<rgba8> got(len);
            std::vector<rgba8> want(len);
            rows.generate(got.data(), x, y, len);
            reference.generateOneByOne(want.data(), x, y, len);
            for (unsigned i = 0; i < len; ++i)
                ASSERT_TRUE(got[i].r == want[i].r && got[i].g == want[i].g && got[i].b == want[i].b &&
                            got[i].a == want[i].a)
                    << "trial " << trial << " row " << y << " pixel " << i;
        }
    }
}

// A padded radial fill long enough to switch to colours looked up by value
// keeps giving the one-pixel colours, for narrow and wide value ranges.
enum class RadialRoute { Widest, EightLanes, Scalar };

class LongRadialFills : public ::testing::TestWithParam<RadialRoute> {};

TEST_P(LongRadialFills, GiveTheOnePixelColours)
{
    gradient_detail::forceScalarRadialValues(GetParam() == RadialRoute::Scalar);
    gradient_detail::forceEightLaneRadialColours(GetParam() == RadialRoute::EightLanes);
    std::mt19937 rng(41u);
    const Gradient g = threeStops();
    for (int trial = 0; trial < 60; ++trial) {
        const unsigned sizes[] = {4, 5, 256, 1000, 4096};
        const GradientColorTable<rgba8> table(g, sizes[rng() % 5], true, false);
        const trans_affine m = randomMatrix(rng);
        const int d1 = rng() % 3 == 0 ? int(rng() % 800) - 400 : 0;
        const int d2 = rng() % 3 == 0 ? int(rng() % 3000) + 1 : 1600;
        SpanInterpolatorLinear<8> a(gradientInterpolatorMatrix(m));
        GradientSpanGenerator<rgba8> rows(a, F::radial, table, d1, d2);
        const int x = int(rng() % 400) - 200;
        for (int y = -40; y < 40; ++y) {
            const unsigned len = 100 + rng() % 300;
            SpanInterpolatorLinear<8> b(a.transformer());
            GradientSpanGenerator<rgba8> reference(b, F::radial, table, d1, d2);
            std::vector<rgba8> got(len);
            std::vector<rgba8> want(len);
            rows.generate(got.data(), x, y, len);
            reference.generateOneByOne(want.data(), x, y, len);
            for (unsigned i = 0; i < len; ++i)
                ASSERT_TRUE(got[i].r == want[i].r && got[i].g == want[i].g && got[i].b == want[i].b &&
                            got[i].a == want[i].a)
                    << "trial " << trial << " row " << y << " pixel " << i;
        }
    }
    gradient_detail::forceScalarRadialValues(false);
    gradient_detail::forceEightLaneRadialColours(false);
}

std::string radialRouteName(const ::testing::TestParamInfo<RadialRoute>& info)
{
    switch (info.param) {
    case RadialRoute::Widest: return "Widest";
    case RadialRoute::EightLanes: return "EightLanes";
    default: return "Scalar";
    }
}

// Vector routes where the processor has them, and the scalar ones.
INSTANTIATE_TEST_SUITE_P(Routes, LongRadialFills,
                         ::testing::Values(RadialRoute::Widest, RadialRoute::EightLanes, RadialRoute::Scalar),
                         radialRouteName);

// The vector route takes the table's roots from a float square root: for
// every entry, sqrt(i) * 2048 rounded to the nearest integer in float
// arithmetic is the entry.
TEST(GradientSpanBlocks, FloatRootsGiveEveryTableEntry)
{
    for (int i = 0; i < 1024; ++i) {
        volatile float root = std::sqrt(float(i));
        volatile float scaled = root * 2048.0f + 0.5f;
        ASSERT_EQ(unsigned(scaled), unsigned(agg::g_sqrt_table[i])) << i;
    }
}

// The radial values taken several points at a time against the one-point
// formula: points near every power of two of the squared distance (where
// a float conversion rounds up), at the edge of the 15-bit vector range,
// and far outside it, in blocks of every length.
TEST(GradientSpanBlocks, RadialValuesInBlocksGiveTheOnePointValues)
{
    std::mt19937 rng(51u);
    std::vector<int> xs;
    std::vector<int> ys;
    auto add = [&](int x, int y) {
        xs.push_back(x);
        ys.push_back(y);
    };
    for (int k = 0; k < 32; ++k) {
        const double root = std::sqrt(std::ldexp(1.0, k));
        for (int d = -2; d <= 2; ++d) {
            const int r = int(root) + d;
            add(r, 0);
            add(0, -r);
            add(r, r);
            add(-r, 1);
            add(r / 2, r - r / 2);
        }
    }
    const int edges[] = {0, 1, -1, 32767, -32767, 32768, -32768, 46340, -46341, 65535, 1 << 20,
                         std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    for (int a : edges)
        for (int b : edges)
            add(a, b);
    for (int i = 0; i < 200000; ++i) {
        const int range = i % 4 == 0 ? 1 << 20 : i % 4 == 1 ? 32768 : i % 4 == 2 ? 2000 : 40;
        add(int(rng() % unsigned(2 * range)) - range, int(rng() % unsigned(2 * range)) - range);
    }
    // One block over everything, then blocks of every short length.
    std::vector<int> got(xs.size());
    gradient_detail::radialValues(xs.data(), ys.data(), got.data(), unsigned(xs.size()));
    for (std::size_t i = 0; i < xs.size(); ++i)
        ASSERT_EQ(got[i], gradient_radial::calculate(xs[i], ys[i], 0)) << xs[i] << ", " << ys[i];
    for (unsigned n = 0; n < 20; ++n) {
        std::vector<int> part(n + 1, -7);
        gradient_detail::radialValues(xs.data() + 3, ys.data() + 3, part.data(), n);
        for (unsigned i = 0; i < n; ++i)
            ASSERT_EQ(part[i], gradient_radial::calculate(xs[3 + i], ys[3 + i], 0)) << n << " " << i;
        EXPECT_EQ(part[n], -7);
    }
    gradient_detail::forceScalarRadialValues(true);
    std::vector<int> scalar(xs.size());
    gradient_detail::radialValues(xs.data(), ys.data(), scalar.data(), unsigned(xs.size()));
    gradient_detail::forceScalarRadialValues(false);
    EXPECT_EQ(scalar, got);
}

TEST(GradientSpanBlocks, TableSquareRootMatchesAggs)
{
    std::mt19937 rng(5u);
    for (unsigned v = 0; v < 70000; ++v)
        ASSERT_EQ(gradient_detail::tableSqrt(v), agg::fast_sqrt(v)) << v;
    for (int i = 0; i < 200000; ++i) {
        const unsigned v = unsigned(rng());
        ASSERT_EQ(gradient_detail::tableSqrt(v), agg::fast_sqrt(v)) << v;
    }
    EXPECT_EQ(gradient_detail::tableSqrt(0xFFFFFFFFu), agg::fast_sqrt(0xFFFFFFFFu));
}

TEST(GradientSpanBlocks, BranchFreeStepsFollowAggsLineInterpolator)
{
    std::mt19937 rng(8u);
    for (int trial = 0; trial < 20000; ++trial) {
        const int range = trial % 3 == 0 ? (1 << 28) : 5000;
        const int y1 = int(rng() % unsigned(2 * range)) - range;
        const int y2 = trial % 11 == 0 ? y1 : int(rng() % unsigned(2 * range)) - range;
        const int count = 1 + int(rng() % 1500);
        agg::dda2_line_interpolator line(y1, y2, count);
        LineSteps steps(line, count);
        for (int i = 0; i <= count; ++i) {
            ASSERT_EQ(steps.y, line.y()) << "trial " << trial << " step " << i;
            ASSERT_EQ(steps.mod, line.mod()) << "trial " << trial << " step " << i;
            steps.step();
            ++line;
        }
    }
}

// Both lines stepped in blocks (eight points at a time where the processor
// allows) give the points and end states of stepping one point at a time:
// short and long blocks, steep and flat lines, lines near the saturated
// range, every shift the generators use.
TEST(GradientSpanBlocks, BlockStepsFollowOneStepAtATime)
{
    std::mt19937 rng(9u);
    for (int trial = 0; trial < 20000; ++trial) {
        const int range = trial % 3 == 0 ? (1 << 28) : trial % 3 == 1 ? 5000 : 300000;
        auto line = [&](int count) {
            const int y1 = int(rng() % unsigned(2 * range)) - range;
            const int y2 = trial % 11 == 0 ? y1 : int(rng() % unsigned(2 * range)) - range;
            return LineSteps(agg::dda2_line_interpolator(y1, y2, count), count);
        };
        const int count = 1 + int(rng() % 1500);
        LineSteps x = line(count);
        LineSteps y = line(count);
        // Part-way along the span, as a second block starts.
        for (unsigned skip = rng() % 5; skip; --skip) {
            x.step();
            y.step();
        }
        LineSteps x1 = x;
        LineSteps y1 = y;
        const unsigned n = rng() % 4 == 0 ? rng() % 20 : rng() % unsigned(count + 1);
        const int shift = trial % 2 ? 4 : 0;
        std::vector<int> xs(n + 1, -1);
        std::vector<int> ys(n + 1, -1);
        stepLines(x, y, xs.data(), ys.data(), n, shift);
        for (unsigned i = 0; i < n; ++i) {
            ASSERT_EQ(xs[i], x1.y >> shift) << "trial " << trial << " point " << i;
            ASSERT_EQ(ys[i], y1.y >> shift) << "trial " << trial << " point " << i;
            x1.step();
            y1.step();
        }
        EXPECT_EQ(xs[n], -1);
        ASSERT_TRUE(x.y == x1.y && x.mod == x1.mod && y.y == y1.y && y.mod == y1.mod) << "trial " << trial;
    }
}

} // namespace gradient_span_blocks_test
