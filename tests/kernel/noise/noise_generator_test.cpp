/*
 * Checks a two-field noise generator through its public settings: defaults, how raw noise is
 * mapped into bounds, how seeds and positions act, and whether results stay in range, repeatable
 * and finite. Tests set up one or two generators, sample them at a fixed set of positions and
 * compare the results, often exactly, because equal settings must run the same arithmetic. A value
 * has an x and a y part from two fields that agree until a seed is set. Several tests rely on that
 * to predict y from a one-dimensional sample, so adding a seed to them would break their
 * expectations.
 */
#include "kernel/noise/fast_noise.h"
#include "kernel/noise/noise_generator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

namespace noise_generator_test {

using namespace krel;

// Gives 144 positions, x from -200 to 210.3 and y from -150 to 170.1, so both signs are covered.
// The thresholds of 100 differing samples in the tests below are out of these 144.
std::vector<point_d> samplePositions()
{
    std::vector<point_d> out;
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 12; ++i)
            out.emplace_back(i * 37.3 - 200.0, j * 29.1 - 150.0);
    return out;
}

TEST(NoiseGenerator, DefaultState)
{
    NoiseGenerator g(NoiseGenerator::NodeMode);
    EXPECT_EQ(g.mode(), NoiseGenerator::NodeMode);
    EXPECT_EQ(g.amount(), 1.0);
    EXPECT_EQ(g.offset(), point_d(0, 0));
    EXPECT_EQ(g.scale(), point_d(1, 1));
    EXPECT_EQ(g.max(), 1.0);
    EXPECT_EQ(g.min(), -1.0);
    EXPECT_EQ(g.range(), 2.0);
    EXPECT_EQ(g.seed(), 1337);
    // The frequency is kept as a float, so it reads back as the float nearest to 0.01, which
    // differs from the double 0.01.
    EXPECT_EQ(g.frequency(), double(0.01f));
    EXPECT_EQ(g.interpolation(), NoiseGenerator::Quintic);
    EXPECT_EQ(g.noiseType(), NoiseGenerator::Simplex);
    EXPECT_EQ(g.fractalOctaves(), 3);
    EXPECT_EQ(g.fractalLacunarity(), 2.0);
    EXPECT_EQ(g.fractalGrain(), 0.5);
    EXPECT_EQ(g.fractalType(), NoiseGenerator::FBM);
    EXPECT_EQ(g.cellularFunction(), NoiseGenerator::Euclidean);
    EXPECT_EQ(g.cellularReturn(), 0);

    const FastNoise kit;
    EXPECT_EQ(kit.GetCellularDistanceIndex0(), 0);
    EXPECT_EQ(kit.GetCellularDistanceIndex1(), 1);
    EXPECT_FLOAT_EQ(kit.GetCellularJitter(), 0.45f);
    EXPECT_EQ(kit.GetGradientPerturbAmp(), 1.0f);
}

TEST(NoiseGenerator, FreshGeneratorGivesEqualXAndY)
{
    NoiseGenerator g(NoiseGenerator::PlainMode);
    // The equalities in the loop would also hold for noise that is the same everywhere, so the
    // test also asks for at least one value unlike the first.
    bool varied = false;
    const double first = g.noise1D(0, 0);
    for (const point_d& p : samplePositions()) {
        const point_d n = g.noise(p);
        EXPECT_EQ(n.x, n.y);
        EXPECT_EQ(g.noise1D(p), n.x);
        varied = varied || n.x != first;
    }
    EXPECT_TRUE(varied);
}

TEST(NoiseGenerator, SeedSeparatesTheTwoFields)
{
    NoiseGenerator g(NoiseGenerator::NodeMode);
    g.setSeed(7);
    EXPECT_EQ(g.seed(), 7);
    int differing = 0;
    for (const point_d& p : samplePositions()) {
        const point_d n = g.noise(p);
        // The two fields may coincide at some position by chance, so differing samples are counted
        // and full separation is not required.
        differing += n.x != n.y ? 1 : 0;
    }
    EXPECT_GT(differing, 100);

    // The second field runs one seed above the first, so generators with neighbouring seeds share
    // a field: y for seed 7 equals x for seed 8.
    NoiseGenerator other(NoiseGenerator::NodeMode);
    other.setSeed(8);
    // The second field of seed 7 is the first field of seed 8.
    for (const point_d& p : samplePositions())
        EXPECT_EQ(g.noise(p).y, other.noise1D(p));

    NoiseGenerator extreme(NoiseGenerator::NodeMode);
    // One above the largest int does not fit in an int, so the y part, which depends on that next
    // seed, is the one to look at.
    extreme.setSeed(std::numeric_limits<int>::max());
    EXPECT_TRUE(std::isfinite(extreme.noise(3, 4).y));
}

TEST(NoiseGenerator, MapsRawValuesIntoTheRange)
{
    NoiseGenerator raw(NoiseGenerator::NodeMode);
    NoiseGenerator g(NoiseGenerator::NodeMode);
    // The bounds may come in either order; this gives min 0, max 10 and range 10.
    g.setBounds(10, 0);
    g.setAmount(2);
    for (const point_d& p : samplePositions()) {
        const double n = raw.noise1D(p);
        // Raw noise from -1 to 1 is first brought to 0 to 1, then stretched over the range,
        // shifted by min and multiplied by the amount. A raw 0 becomes 0.5, then 5, then 10.
        EXPECT_NEAR(g.noise1D(p), 2 * (((n + 1) * 0.5) * 10 + 0), 1e-12);
        // An amount passed to the call replaces the stored 2 and does not multiply it: a raw 0
        // gives 15, not 30.
        EXPECT_NEAR(g.noise1D(p, 3.0), 3 * (((n + 1) * 0.5) * 10 + 0), 1e-12);
        EXPECT_NEAR(g.noise(p.x, p.y, 0.5).x, 0.5 * (((n + 1) * 0.5) * 10 + 0), 1e-12);
        // The prediction from n holds for y as well because neither generator has been given a
        // seed.
        EXPECT_NEAR(g.noise(p, 1.0).y, ((n + 1) * 0.5) * 10, 1e-12);
        // The raw value q displaces by (q / 2) * range + min.
        const point_d b = raw.boundedNoise(p);
        // Here the raw value is halved without adding 1 first. With range 2 and min -1 the shift
        // is n - 1, so it runs from -2 to 0 and a raw 0 moves the point by -1.
        EXPECT_NEAR(b.x, p.x + n * 0.5 * 2 - 1, 1e-12);
        EXPECT_NEAR(b.y, p.y + n * 0.5 * 2 - 1, 1e-12);
    }
}

TEST(NoiseGenerator, AmountZeroGivesZero)
{
    NoiseGenerator g(NoiseGenerator::NodeMode);
    // The amount multiplies last, after min has been added, so the bounds 3 and 9 cannot leak
    // through and the result is exactly 0.
    g.setAmount(0);
    g.setBounds(3, 9);
    for (const point_d& p : samplePositions()) {
        EXPECT_EQ(g.noise(p), point_d(0, 0));
        EXPECT_EQ(g.noise1D(p), 0);
    }
}

TEST(NoiseGenerator, OffsetAndScaleMoveTheSamplingPosition)
{
    NoiseGenerator plain(NoiseGenerator::NodeMode);
    NoiseGenerator moved(NoiseGenerator::NodeMode);
    // The offset is subtracted before the scale is applied: x = -200 samples at (-200 - 10) * 2 =
    // -420. Scaling first would give -410, and the exact comparison would fail.
    moved.setOffset(point_d(10, -20));
    moved.setScale(point_d(2, 0.5));
    for (const point_d& p : samplePositions())
        EXPECT_EQ(moved.noise1D(p), plain.noise1D((p.x - 10) * 2, (p.y + 20) * 0.5));
}

TEST(NoiseGenerator, BoundSetters)
{
    NoiseGenerator g(NoiseGenerator::NodeMode);
    g.setBounds(5, -5);
    EXPECT_EQ(g.min(), -5);
    EXPECT_EQ(g.max(), 5);
    EXPECT_EQ(g.range(), 10);
    g.setBounds(-5, 5);
    EXPECT_EQ(g.min(), -5);
    EXPECT_EQ(g.max(), 5);

    NoiseGenerator h(NoiseGenerator::NodeMode);
    // The new maximum lies below the current minimum of -1, so the two change places: -3 becomes
    // min and the old min becomes max. This keeps the range from going negative.
    h.setMax(-3);
    EXPECT_EQ(h.min(), -3);
    EXPECT_EQ(h.max(), -1);
    EXPECT_EQ(h.range(), 2);
    h.setMax(4);
    EXPECT_EQ(h.max(), 4);
    EXPECT_EQ(h.range(), 7);
    // The same swap from the other side: 6 is above the current max of 4, giving 4 to 6.
    h.setMin(6);
    EXPECT_EQ(h.min(), 4);
    EXPECT_EQ(h.max(), 6);
    EXPECT_EQ(h.range(), 2);
    h.setMin(0);
    EXPECT_EQ(h.min(), 0);
    EXPECT_EQ(h.range(), 6);
}

TEST(NoiseGenerator, SettingsReachBothFields)
{
    NoiseGenerator g(NoiseGenerator::NodeMode);
    // The number read back is not always the one set: 2 returns as 3, while CellValue returns as
    // 0. Feeding the getter's result back into the setter is therefore no round trip.
    g.setCellularReturn(NoiseGenerator::CellularReturnType(2));
    EXPECT_EQ(g.cellularReturn(), 3);
    g.setCellularReturn(NoiseGenerator::CellValue);
    EXPECT_EQ(g.cellularReturn(), 0);
    g.setFrequency(0.05);
    EXPECT_EQ(g.frequency(), double(0.05f));
    // Each setter has to reach both fields. One that missed the second field could make x and y
    // differ in the loop at the end.
    g.setFractalGain(0.25);
    g.setFractalLacunarity(3.0);
    g.setFractalOctaves(5);
    g.setNoiseType(NoiseGenerator::CubicFractal);
    g.setInterpolation(NoiseGenerator::Hermite);
    g.setFractalType(NoiseGenerator::Billow);
    g.setCellularFunction(NoiseGenerator::Manhattan);
    // 0.25 and 3.0 are exact in binary at either precision, so they need no float cast, unlike the
    // frequency above.
    EXPECT_EQ(g.fractalGrain(), 0.25);
    EXPECT_EQ(g.fractalLacunarity(), 3.0);
    EXPECT_EQ(g.fractalOctaves(), 5);
    EXPECT_EQ(g.noiseType(), NoiseGenerator::CubicFractal);
    EXPECT_EQ(g.interpolation(), NoiseGenerator::Hermite);
    EXPECT_EQ(g.fractalType(), NoiseGenerator::Billow);
    EXPECT_EQ(g.cellularFunction(), NoiseGenerator::Manhattan);
    // Without a seed both fields stay equal whatever the settings.
    for (const point_d& p : samplePositions()) {
        const point_d n = g.noise(p);
        EXPECT_EQ(n.x, n.y);
    }
}

// Holds plain ints so that the case builder can loop over them and the name builder can print
// them; the test casts them to the enums.
struct KitCase {
    int noiseType;
    int fractalType;
    int interpolation;
    int cellularFunction;
    int cellularReturn;
};

class NoiseKitRange : public ::testing::TestWithParam<KitCase> {};

TEST_P(NoiseKitRange, StaysInRangeVariesAndRepeats)
{
    const KitCase& k = GetParam();
    NoiseGenerator g(NoiseGenerator::NodeMode);
    g.setNoiseType(NoiseGenerator::NoiseType(k.noiseType));
    g.setFractalType(NoiseGenerator::FractalType(k.fractalType));
    g.setInterpolation(NoiseGenerator::Interpolation(k.interpolation));
    g.setCellularFunction(NoiseGenerator::CellularDistanceFunction(k.cellularFunction));
    g.setCellularReturn(NoiseGenerator::CellularReturnType(k.cellularReturn));
    g.setFractalOctaves(5);
    g.setFrequency(0.037);
    g.setSeed(42);
    g.setBounds(-3, 7);

    // The twin gets the same calls in the same order. A result that depended on anything beyond
    // the settings and the position would make the two disagree.
    NoiseGenerator twin(NoiseGenerator::NodeMode);
    twin.setNoiseType(NoiseGenerator::NoiseType(k.noiseType));
    twin.setFractalType(NoiseGenerator::FractalType(k.fractalType));
    twin.setInterpolation(NoiseGenerator::Interpolation(k.interpolation));
    twin.setCellularFunction(NoiseGenerator::CellularDistanceFunction(k.cellularFunction));
    twin.setCellularReturn(NoiseGenerator::CellularReturnType(k.cellularReturn));
    twin.setFractalOctaves(5);
    twin.setFrequency(0.037);
    twin.setSeed(42);
    twin.setBounds(-3, 7);

    std::set<double> distinct;
    // Samples 80 by 80 positions on both sides of zero, 6400 in all.
    for (int j = -40; j < 40; ++j) {
        for (int i = -40; i < 40; ++i) {
            const point_d p(i * 3.7, j * 4.1);
            const point_d n = g.noise(p);
            ASSERT_GE(n.x, -3.0);
            ASSERT_LE(n.x, 7.0);
            ASSERT_GE(n.y, -3.0);
            ASSERT_LE(n.y, 7.0);
            ASSERT_EQ(n, twin.noise(p)) << "same settings, same position, same noise";
            distinct.insert(n.x);
        }
    }
    // Noise with flat areas repeats values, so the limit is far below 6400, yet a constant field,
    // which gives one distinct value, still fails.
    EXPECT_GT(distinct.size(), 50u) << "the noise varies";
}

// Type 6 is held out of the first loop and gets the 3 distance functions by 7 return types
// instead, since crossing everything would grow the list for no gain in the other types. That
// makes 9 * 3 * 3 = 81 cases plus 21, or 102.
std::vector<KitCase> kitCases()
{
    std::vector<KitCase> out;
    for (int type = 0; type <= 9; ++type) {
        if (type == 6)
            continue;
        for (int fractal = 0; fractal <= 2; ++fractal)
            for (int interp = 0; interp <= 2; ++interp)
                out.push_back({type, fractal, interp, 0, 0});
    }
    for (int dist = 0; dist <= 2; ++dist)
        for (int ret = 0; ret <= 6; ++ret)
            out.push_back({6, 0, 2, dist, ret});
    return out;
}

INSTANTIATE_TEST_SUITE_P(AllSettings, NoiseKitRange, ::testing::ValuesIn(kitCases()),
                         [](const ::testing::TestParamInfo<KitCase>& info) {
                             // GoogleTest needs unique names of letters, digits and underscores.
                             // Using all five numbers keeps them apart, for example
                             // type6_fractal0_interp2_dist1_ret3.
                             const KitCase& k = info.param;
                             return "type" + std::to_string(k.noiseType) + "_fractal"
                                  + std::to_string(k.fractalType) + "_interp" + std::to_string(k.interpolation)
                                  + "_dist" + std::to_string(k.cellularFunction) + "_ret"
                                  + std::to_string(k.cellularReturn);
                         });

TEST(NoiseGenerator, FractalOctavesChangeTheNoise)
{
    NoiseGenerator one(NoiseGenerator::NodeMode);
    NoiseGenerator five(NoiseGenerator::NodeMode);
    one.setNoiseType(NoiseGenerator::PerlinFractal);
    five.setNoiseType(NoiseGenerator::PerlinFractal);
    one.setFractalOctaves(1);
    five.setFractalOctaves(5);
    int differing = 0;
    for (const point_d& p : samplePositions())
        differing += one.noise1D(p) != five.noise1D(p) ? 1 : 0;
    EXPECT_GT(differing, 100);
}

TEST(NoiseGenerator, HostileSettingsAndPositionsStayFinite)
{
    NoiseGenerator g(NoiseGenerator::NodeMode);
    g.setNoiseType(NoiseGenerator::SimplexFractal);
    // With a gain and lacunarity of 1e30, a second multiplication already reaches 1e60, beyond the
    // float limit of about 3.4e38, so plain repeated products would turn infinite.
    g.setFractalOctaves(std::numeric_limits<int>::max());
    g.setFractalGain(1e30);
    g.setFractalLacunarity(1e30);
    // The positions include values that no float can hold, as well as infinity and NaN; the result
    // must still be finite and inside the default bounds.
    for (double x : {0.0, 1e300, -1e300, std::numeric_limits<double>::infinity(), std::nan("")}) {
        const point_d n = g.noise(x, 5.0);
        EXPECT_TRUE(std::isfinite(n.x)) << x;
        EXPECT_GE(n.x, -1.0);
        EXPECT_LE(n.x, 1.0);
    }
    g.setNoiseType(NoiseGenerator::NoiseType(77));
    g.setCellularReturn(NoiseGenerator::CellularReturnType(-4));
    EXPECT_TRUE(std::isfinite(g.noise1D(3, 4)));
    // The distance function matters for cellular noise, so that type is chosen before the
    // out-of-range value 9 is tried. The return type -4 set above is still in force.
    g.setNoiseType(NoiseGenerator::Cellular);
    g.setCellularFunction(NoiseGenerator::CellularDistanceFunction(9));
    EXPECT_TRUE(std::isfinite(g.noise1D(3, 4)));
}

TEST(NoiseGenerator, ThreadsSeeTheSameValuesAsOneThread)
{
    NoiseGenerator g(NoiseGenerator::NodeMode);
    g.setNoiseType(NoiseGenerator::SimplexFractal);
    g.setFractalOctaves(5);
    g.setSeed(99);
    constexpr int W = 64;
    constexpr int H = 64;
    // The single-threaded pass runs first and gives the values that the threads must reproduce
    // exactly.
    std::vector<point_d> single(W * H);
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i)
            single[j * W + i] = g.noise(i * 1.5, j * 2.5);

    // Sized before the threads start, so no write can reallocate it. Row j belongs to thread j %
    // 4, for example row 6 to thread 2, so no element has two writers and no lock is needed.
    std::vector<point_d> parallel(W * H);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The loop counter t is captured by copy because it changes while the threads run;
        // everything else is captured by reference and outlives them.
        threads.emplace_back([&, t] {
            // Every thread samples every row, writing only its own rows,
            // so the reads of the generator really overlap.
            for (int j = 0; j < H; ++j)
                for (int i = 0; i < W; ++i) {
                    const point_d n = g.noise(i * 1.5, j * 2.5);
                    if (j % 4 == t)
                        parallel[j * W + i] = n;
                }
        });
    }
    // Joining makes the threads' writes visible to the comparison below, and destroying a thread
    // that was not joined would end the program.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(parallel, single);
}

} // namespace noise_generator_test
