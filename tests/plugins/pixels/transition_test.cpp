// The wipe and the radial wipe between two inputs, and the edge
// detection's Laplacian, strip for strip.

#include "pixel_scene_fixture.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace transition_test {

struct Wipe {
    Wipe(PixelFormat format, unsigned w, unsigned h)
        : g(WipeTransitionNode::IdType,
            format == Gray8 ? solidRaster(w, h, Gray8, {200}) : solidRaster(w, h, format, {200, 100, 50, 255}))
    {
        feedPort(g, RasterTransitionNode::InputBPort,
                 format == Gray8 ? solidRaster(w, h, Gray8, {0}) : solidRaster(w, h, format, {0, 0, 0, 0}));
    }
    PixelGraph g;
};

TEST(WipeTransition, AmountZeroHalvesColumnZeroAndKeepsAElsewhere)
{
    Wipe wipe(RGBA8, 20, 10);
    wipe.g.set(WipeTransitionNode::AmountParameter, 0.0);
    const Raster* out = wipe.g.run();
    ASSERT_TRUE(out);
    EXPECT_EQ(pixelAt(*out, 0, 4), (std::vector<int> {100, 50, 25, 127}));
    for (unsigned x = 1; x < 20; ++x)
        EXPECT_EQ(pixelAt(*out, x, 4), (std::vector<int> {200, 100, 50, 255})) << x;
}

TEST(WipeTransition, AmountHundredGivesBEverywhere)
{
    Wipe wipe(RGBA8, 20, 10);
    wipe.g.set(WipeTransitionNode::AmountParameter, 100.0);
    const Raster* out = wipe.g.run();
    ASSERT_TRUE(out);
    for (unsigned y = 0; y < 10; ++y)
        for (unsigned x = 0; x < 20; ++x)
            ASSERT_EQ(pixelAt(*out, x, y), (std::vector<int> {0, 0, 0, 0}));
}

TEST(WipeTransition, RotateNinetyRunsTheEdgeHorizontally)
{
    Wipe wipe(RGBA8, 20, 20);
    wipe.g.set(WipeTransitionNode::RotateParameter, 90.0);
    const Raster* out = wipe.g.run();
    ASSERT_TRUE(out);
    for (unsigned y = 0; y < 20; ++y)
        for (unsigned x = 1; x < 20; ++x)
            ASSERT_EQ(pixelAt(*out, x, y), pixelAt(*out, 0, y)) << x << "," << y;
    EXPECT_EQ(pixelAt(*out, 0, 0)[0], 200);
    EXPECT_EQ(pixelAt(*out, 0, 19)[0], 0);
}

TEST(WipeTransition, GreyMovesItsEdgeAsColourDoesAndHalfAPixelSoftensOne)
{
    for (double soften : {0.0, 0.5, 7.0}) {
        for (double amount : {13.0, 50.0, 81.0}) {
            SCOPED_TRACE(amount + soften * 1000);
            Wipe colour(RGBA8, 31, 5);
            Wipe grey(Gray8, 31, 5);
            for (Wipe* w : {&colour, &grey}) {
                w->g.set(WipeTransitionNode::AmountParameter, amount);
                w->g.set(WipeTransitionNode::SoftenParameter, soften);
                w->g.set(WipeTransitionNode::RotateParameter, 20.0);
            }
            const Raster* c = colour.g.run();
            const Raster* g = grey.g.run();
            ASSERT_TRUE(c && g);
            for (unsigned y = 0; y < 5; ++y)
                for (unsigned x = 0; x < 31; ++x)
                    ASSERT_EQ(pixelAt(*c, x, y)[0], pixelAt(*g, x, y)[0]) << x << "," << y;
        }
    }
    // Soften below one still blends over one pixel.
    Wipe a(Gray8, 20, 2);
    Wipe b(Gray8, 20, 2);
    a.g.set(WipeTransitionNode::SoftenParameter, 0.5);
    b.g.set(WipeTransitionNode::SoftenParameter, 0.0);
    const Raster* ra = a.g.run();
    const Raster* rb = b.g.run();
    ASSERT_TRUE(ra && rb);
    int partial = 0;
    for (unsigned x = 0; x < 20; ++x)
        partial += pixelAt(*ra, x, 0)[0] != 0 && pixelAt(*ra, x, 0)[0] != 200;
    EXPECT_LE(partial, 2);
}

TEST(WipeTransition, SixteenBitOutputsStayTransparent)
{
    Wipe wipe(RGBA16, 8, 8);
    const Raster* out = wipe.g.run();
    ASSERT_TRUE(out);
    EXPECT_EQ(pixelAt(*out, 3, 3), (std::vector<int> {0, 0, 0, 0}));
}

struct Radial {
    explicit Radial(double amount)
        : g(RadialTransitionNode::IdType, solidRaster(20, 20, RGBA8, {100, 50, 20, 128}))
    {
        feedPort(g, RasterTransitionNode::InputBPort, solidRaster(20, 20, RGBA8, {1, 2, 3, 4}));
        g.set(RadialTransitionNode::AmountParameter, amount);
        g.set(RadialTransitionNode::CenterParameter, QVariant::fromValue(point_d(10.0, 10.0)));
    }
    PixelGraph g;
};

TEST(RadialTransition, AQuarterShowsAAboveLeftWithItsValuesKept)
{
    Radial radial(25.0);
    const Raster* out = radial.g.run();
    ASSERT_TRUE(out);
    const std::vector<int> a {100, 50, 20, 128};
    const std::vector<int> b {1, 2, 3, 4};
    EXPECT_EQ(pixelAt(*out, 5, 5), a);
    EXPECT_EQ(pixelAt(*out, 2, 8), a);
    EXPECT_EQ(pixelAt(*out, 15, 5), b);
    EXPECT_EQ(pixelAt(*out, 5, 15), b);
    EXPECT_EQ(pixelAt(*out, 15, 15), b);
}

TEST(RadialTransition, NoAmountIsBAndAFullOneIsA)
{
    for (double amount : {0.0, 100.0}) {
        Radial radial(amount);
        const Raster* out = radial.g.run();
        ASSERT_TRUE(out);
        const std::vector<int> expected = amount > 0 ? std::vector<int> {100, 50, 20, 128} : std::vector<int> {1, 2, 3, 4};
        for (unsigned y = 0; y < 20; y += 3)
            for (unsigned x = 0; x < 20; x += 3)
                ASSERT_EQ(pixelAt(*out, x, y), expected);
    }
}

TEST(RadialTransition, TheDefaultConnectionCentresIt)
{
    ensurePixelKinds();
    std::unique_ptr<Node> node(Node::makeKind(RadialTransitionNode::IdType, true));
    ASSERT_TRUE(node);
    Raster raster(30, 16, RGBA8, Color());
    raster.position = {4.0, 9.0};
    node->initDefaultConnection(&raster, nullptr);
    EXPECT_EQ(node->parameterValue(RadialTransitionNode::CenterParameter).value<point_d>(), point_d(15.0, 8.0));
}

TEST(RadialTransition, GreyHasNoBlend)
{
    PixelGraph g(RadialTransitionNode::IdType, solidRaster(8, 8, Gray8, {90}));
    feedPort(g, RasterTransitionNode::InputBPort, solidRaster(8, 8, Gray8, {30}));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_EQ(pixelAt(*out, 4, 4), (std::vector<int> {0}));
}

// One pixel of 100 on black, opaque, in a raster large enough to be cut.
Raster* spike(PixelFormat format)
{
    Raster* r = format == Gray8 ? solidRaster(150, 100, Gray8, {0}) : solidRaster(150, 100, RGBA8, {0, 0, 0, 255});
    unsigned char* p = r->pixelData() + std::size_t(50) * r->scanWidth() + std::size_t(70) * r->pitch();
    for (unsigned c = 0; c < (format == Gray8 ? 1u : 3u); ++c)
        p[c] = 100;
    return r;
}

TEST(FindEdges, ASpikeSaturatesToZeroAndLightsItsFourNeighbours)
{
    for (PixelFormat format : {RGBA8, Gray8}) {
        for (int strips : {1, 6}) {
            SCOPED_TRACE(int(format) * 10 + strips);
            StripCount count(strips);
            PixelGraph g(FindRasterEdgesNode::IdType, spike(format));
            const Raster* out = g.run();
            ASSERT_TRUE(out);
            EXPECT_EQ(pixelAt(*out, 70, 50)[0], 0);
            for (auto [x, y] : {std::pair {69u, 50u}, {71u, 50u}, {70u, 49u}, {70u, 51u}})
                EXPECT_EQ(pixelAt(*out, x, y)[0], 100);
            EXPECT_EQ(pixelAt(*out, 71, 51)[0], 0);
            if (format == RGBA8) {
                EXPECT_EQ(pixelAt(*out, 69, 50), (std::vector<int> {100, 100, 100, 255}));
                EXPECT_EQ(pixelAt(*out, 0, 0)[3], 255);
            }
        }
    }
}

TEST(FindEdges, FlatIsZeroAndStripsDoNotMatter)
{
    PixelGraph flat(FindRasterEdgesNode::IdType, solidRaster(20, 20, Gray8, {60}));
    const Raster* out = flat.run();
    ASSERT_TRUE(out);
    EXPECT_EQ(pixelAt(*out, 10, 10)[0], 0);
    EXPECT_EQ(pixelAt(*out, 0, 10)[0], 0);
    EXPECT_EQ(pixelAt(*out, 0, 0)[0], 0);

    std::unique_ptr<Raster> first;
    for (int strips : {1, 6}) {
        StripCount count(strips);
        PixelGraph g(FindRasterEdgesNode::IdType, randomRaster(301, 203, RGBA8, 44));
        const Raster* r = g.run();
        ASSERT_TRUE(r);
        if (!first)
            first.reset(new Raster(*r));
        else
            EXPECT_TRUE(samePixels(*first, *r));
    }
}

// Against the Laplacian written out in integers, saturated, on seeded
// random rasters of both formats and odd sizes.
TEST(FindEdges, MatchesTheLaplacianWrittenOut)
{
    for (PixelFormat format : {RGBA8, Gray8}) {
        for (auto [w, h] : {std::pair {1u, 1u}, {2u, 7u}, {131u, 97u}}) {
            SCOPED_TRACE(int(format) * 100000 + int(w) * 100 + int(h));
            StripCount count(6);
            Raster* input = randomRaster(w, h, format, w * 7 + h);
            const Raster in(*input);
            PixelGraph g(FindRasterEdgesNode::IdType, input);
            const Raster* out = g.run();
            ASSERT_TRUE(out);
            const int channels = format == Gray8 ? 1 : 3;
            auto at = [&in](int x, int y, int k) {
                if (x < 0 || y < 0 || x >= int(in.width()) || y >= int(in.height()))
                    return 0;
                return pixelAt(in, unsigned(x), unsigned(y))[std::size_t(k)];
            };
            for (int y = 0; y < int(h); ++y)
                for (int x = 0; x < int(w); ++x)
                    for (int k = 0; k < channels; ++k) {
                        const int sum = at(x - 1, y, k) + at(x + 1, y, k) + at(x, y - 1, k) + at(x, y + 1, k)
                            - 4 * at(x, y, k);
                        ASSERT_EQ(pixelAt(*out, unsigned(x), unsigned(y))[std::size_t(k)], std::clamp(sum, 0, 255))
                            << x << "," << y;
                    }
            if (format == RGBA8) {
                EXPECT_EQ(pixelAt(*out, 0, 0)[3], pixelAt(in, 0, 0)[3]);
            }
        }
    }
}

TEST(FindEdges, SixteenBitStaysAsTheBaseMadeIt)
{
    Raster* input = randomRaster(12, 12, Gray16, 5);
    const Raster copy(*input);
    PixelGraph g(FindRasterEdgesNode::IdType, input);
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_TRUE(samePixels(*out, copy));
}

} // namespace transition_test
} // namespace krel::test
