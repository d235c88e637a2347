/*
 * Tests blending a processed raster with its unprocessed state under a mask, adding one raster to
 * another with clamping, and widening three channels to four. blendMasked works in place: its
 * first argument enters as the processed pixels and leaves as the result, so tests that need the
 * old bytes copy it first. filled supplies seeded noise for bounds and equality checks, while
 * uniform supplies constant pixels for checks against worked values. Rasters carry a position, and
 * pixels are paired by position, not by index.
 */
#include "raster_test_util.h"

#include "kernel/raster/mask_blend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace mask_blend_test {

using namespace krel;
using namespace krel::test;

// Fills whole scan lines, not only the pixels, from a generator seeded by the caller, so the same
// arguments give the same bytes on each run and whole rows can be compared with memcmp.
std::unique_ptr<Raster> filled(unsigned w, unsigned h, PixelFormat format, std::uint32_t seed)
{
    auto r = std::make_unique<Raster>(w, h, format, Color(false));
    std::mt19937 rng(seed);
    const std::size_t bytes = std::size_t(r->scanWidth()) * h;
    for (std::size_t i = 0; i < bytes; ++i)
        r->pixelData()[i] = std::uint8_t(rng());
    return r;
}

// Writes the listed values to each pixel in memory order, as bytes or 16-bit words by channel
// size. The list must not be longer than the format's channel count, since nothing checks it; an
// empty list leaves the pixels as the constructor made them.
std::unique_ptr<Raster> uniform(unsigned w, unsigned h, PixelFormat format, std::initializer_list<unsigned> channels)
{
    auto r = std::make_unique<Raster>(w, h, format, Color(false));
    const unsigned size = r->channelSize() / 8;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            unsigned char* p = pixelAt(*r, x, y);
            unsigned c = 0;
            for (unsigned v : channels) {
                if (size == 1)
                    p[c] = std::uint8_t(v);
                else {
                    const std::uint16_t word = std::uint16_t(v);
                    std::memcpy(p + 2 * c, &word, 2);
                }
                ++c;
            }
        }
    return r;
}

// Turns a one-pixel mask into its weight: the output word is 65535 * weight cut to a whole number,
// so the value returned can fall short by up to one step of 1/65535.
float weightOf(const Raster& mask)
{
    // The weight a kernel reads: blend 0 (unprocessed) toward full (processed)
    // in a grey 16-bit output and read the result back.
    auto out = uniform(1, 1, Gray16, {65535});
    auto before = uniform(1, 1, Gray16, {0});
    // The mask is copied because its position is reset to the origin; the 1 by 1 region at (0, 0)
    // would otherwise miss a mask placed elsewhere.
    Raster m(mask);
    m.position = point_d(0, 0);
    blendMasked(out.get(), before.get(), &m, bounds_d(0, 0, 1, 1));
    return float(wordsAt(*out, 0, 0)[0]) / 65535.0f;
}

struct WeightCase {
    PixelFormat format;
    std::vector<unsigned> pixel;
    float weight;
};

class MaskWeights : public ::testing::TestWithParam<WeightCase> {};

TEST_P(MaskWeights, PixelWeighsAsTheRuleSays)
{
    const WeightCase& c = GetParam();
    auto mask = std::make_unique<Raster>(1, 1, c.format, Color(false));
    const unsigned size = mask->channelSize() / 8;
    for (unsigned i = 0; i < c.pixel.size(); ++i) {
        if (size == 1)
            mask->pixelData()[i] = std::uint8_t(c.pixel[i]);
        else {
            const std::uint16_t w = std::uint16_t(c.pixel[i]);
            std::memcpy(mask->pixelData() + 2 * i, &w, 2);
        }
    }
    // 16-bit results truncate: allow one step.
    EXPECT_NEAR(weightOf(*mask), c.weight, 1.0f / 65535.0f);
}

// Colour counts only as far as alpha lets it: white with alpha 0 weighs 0, and opaque grey 128
// weighs 128 / 255. A grey mask has no alpha, so 51 weighs 51 / 255 = 0.2.
INSTANTIATE_TEST_SUITE_P(
    Formats, MaskWeights,
    ::testing::Values(WeightCase {RGBA8, {255, 255, 255, 0}, 0.0f}, WeightCase {RGBA8, {255, 255, 255, 255}, 1.0f},
                      WeightCase {RGBA8, {128, 128, 128, 255}, 128.0f / 255.0f},
                      WeightCase {Gray8, {51}, 0.2f}, WeightCase {Gray16, {65535}, 1.0f},
                      WeightCase {RGBA16, {65535, 65535, 65535, 65535}, 1.0f},
                      WeightCase {RGBA16, {65535, 65535, 65535, 0}, 0.0f}));

TEST(MaskWeights, ExactValuesOfTheConverter)
{
    using namespace boost::gil;
    // These call the converter directly, without the truncation of a 16-bit output, so exact float
    // equality can be asked for. Only the comparison with the literal 0.2f goes through
    // EXPECT_FLOAT_EQ, which allows 4 ULPs.
    EXPECT_EQ(MaskWeightConverter::weight(bgra8_pixel_t(9, 9, 9, 0)), 0.0f);
    EXPECT_EQ(MaskWeightConverter::weight(bgra8_pixel_t(255, 255, 255, 255)), 1.0f);
    EXPECT_EQ(MaskWeightConverter::weight(bgra8_pixel_t(128, 128, 128, 255)), 128.0f / 255.0f);
    EXPECT_EQ(MaskWeightConverter::weight(gray8_pixel_t(51)), 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(MaskWeightConverter::weight(gray8_pixel_t(51)), 0.2f);
    EXPECT_EQ(MaskWeightConverter::weight(gray16_pixel_t(65535)), 1.0f);
}

// Weight 0 keeps the unprocessed pixel, weight 1 gives the processed one,
// in each of the three forms; a blended alpha of 0 clears the colour.
struct EndCase {
    const char* name;
    PixelFormat format;
    // Set on the output raster alone before the blend; the unprocessed raster's flag is left as
    // constructed.
    bool premultiplied;
    std::vector<unsigned> processed;
    std::vector<unsigned> unprocessed;
    unsigned maskGrey;
    std::vector<unsigned> expected;
};

class BlendEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(BlendEnds, EndsOfTheWeight)
{
    const EndCase& c = GetParam();
    // The channel values arrive in vectors, which cannot be passed as an initializer_list, so both
    // rasters start without written values and the loop below fills them.
    auto out = uniform(3, 2, c.format, std::initializer_list<unsigned>());
    auto before = uniform(3, 2, c.format, std::initializer_list<unsigned>());
    const unsigned size = out->channelSize() / 8;
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x)
            for (unsigned i = 0; i < c.processed.size(); ++i) {
                if (size == 1) {
                    pixelAt(*out, x, y)[i] = std::uint8_t(c.processed[i]);
                    pixelAt(*before, x, y)[i] = std::uint8_t(c.unprocessed[i]);
                } else {
                    const std::uint16_t p = std::uint16_t(c.processed[i]);
                    const std::uint16_t u = std::uint16_t(c.unprocessed[i]);
                    std::memcpy(pixelAt(*out, x, y) + 2 * i, &p, 2);
                    std::memcpy(pixelAt(*before, x, y) + 2 * i, &u, 2);
                }
            }
    out->setIsPremultiplied(c.premultiplied);
    auto mask = uniform(3, 2, Gray8, {c.maskGrey});
    // A refused blend could leave the processed pixels in place, and most weight 1 cases would
    // then still match, so the return value has to be checked first.
    ASSERT_TRUE(blendMasked(out.get(), before.get(), mask.get(), bounds_d(0, 0, 3, 2)));
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x) {
            std::vector<unsigned> got;
            if (size == 1)
                for (std::uint8_t b : bytesAt(*out, x, y))
                    got.push_back(b);
            else
                for (std::uint16_t w : wordsAt(*out, x, y))
                    got.push_back(w);
            EXPECT_EQ(got, c.expected) << c.name << " at " << x << "," << y;
        }
}

// The zero-alpha cases mix two transparent pixels at weight 128 / 255: the blended alpha is 0, so
// the colours must come out as 0 and not as a mix of 10 and 50. In the case with processed alpha 0
// at weight 1, alpha is (0 - 90) * 1 + 90 = 0, which clears the colour although weight 1 would
// otherwise give 10, 20, 30.
INSTANTIATE_TEST_SUITE_P(
    Forms, BlendEnds,
    ::testing::Values(
        EndCase {"premultiplied 0", RGBA8, true, {10, 20, 30, 40}, {50, 60, 70, 80}, 0, {50, 60, 70, 80}},
        EndCase {"premultiplied 1", RGBA8, true, {10, 20, 30, 40}, {50, 60, 70, 80}, 255, {10, 20, 30, 40}},
        EndCase {"straight 0", RGBA8, false, {10, 20, 30, 40}, {50, 60, 70, 80}, 0, {50, 60, 70, 80}},
        EndCase {"straight 1", RGBA8, false, {10, 20, 30, 40}, {50, 60, 70, 80}, 255, {10, 20, 30, 40}},
        EndCase {"straight 16 1", RGBA16, false, {1000, 2000, 3000, 4000}, {5, 6, 7, 8}, 255, {1000, 2000, 3000, 4000}},
        EndCase {"premultiplied 16 0", RGBA16, true, {1000, 2000, 3000, 4000}, {5, 6, 7, 8}, 0, {5, 6, 7, 8}},
        EndCase {"zero alpha premultiplied", RGBA8, true, {10, 20, 30, 0}, {50, 60, 70, 0}, 128, {0, 0, 0, 0}},
        EndCase {"zero alpha straight", RGBA8, false, {10, 20, 30, 0}, {50, 60, 70, 0}, 128, {0, 0, 0, 0}},
        EndCase {"processed alpha 0 at weight 1", RGBA8, false, {10, 20, 30, 0}, {50, 60, 70, 90}, 255, {0, 0, 0, 0}},
        EndCase {"grey 0", Gray8, false, {200}, {40}, 0, {40}},
        EndCase {"grey 1", Gray8, false, {200}, {40}, 255, {200}},
        EndCase {"grey 16 1", Gray16, false, {60000}, {4}, 255, {60000}}));

TEST(BlendKernel, HalfWeightFollowsTheFormulas)
{
    auto out = uniform(1, 1, RGBA8, {100, 0, 0, 200});
    auto before = uniform(1, 1, RGBA8, {0, 100, 0, 100});
    auto mask = uniform(1, 1, Gray8, {51}); // 0.2
    out->setIsPremultiplied(false);
    blendMasked(out.get(), before.get(), mask.get(), bounds_d(0, 0, 1, 1));
    const double m = double(51.0f / 255.0f);
    // Alpha is 100 * 0.2 + 100 = 120. Colours are weighted by their own alpha before mixing and
    // divided by the new alpha after: channel 0 is 100 * 200 * 0.2 / 120 = 33.3, stored as 33, and
    // channel 1 is 100 * 100 * 0.8 / 120 = 66.7, stored as 66.
    const double a = (200.0 - 100.0) * m + 100.0;
    const auto px = bytesAt(*out, 0, 0);
    EXPECT_EQ(px[3], unsigned(a));
    EXPECT_EQ(px[0], unsigned(((100.0 * 200.0 - 0.0) * m + 0.0) / a));
    EXPECT_EQ(px[1], unsigned(((0.0 - 100.0 * 100.0) * m + 100.0 * 100.0) / a));

    auto grey = uniform(1, 1, Gray8, {10});
    auto greyBefore = uniform(1, 1, Gray8, {250});
    blendMasked(grey.get(), greyBefore.get(), mask.get(), bounds_d(0, 0, 1, 1));
    // Grey has no alpha to divide by: (10 - 250) * 0.2 + 250 = 202.
    EXPECT_EQ(bytesAt(*grey, 0, 0)[0], unsigned(float(10 - 250) * (51.0f / 255.0f) + 250.0f));
}

// Sums are taken channel by channel, alpha included, and stop at the format's maximum where plain
// byte or word arithmetic would wrap: 200 + 100 gives 255 and not 44, and 60000 + 10000 gives
// 65535.
TEST(SaturatingComposite, ClampsAtTheChannelMaximum)
{
    auto out8 = uniform(5, 3, RGBA8, {200, 10, 0, 255});
    auto add8 = uniform(5, 3, RGBA8, {100, 10, 0, 1});
    ASSERT_TRUE(addSaturating(out8.get(), add8.get()));
    EXPECT_EQ(bytesAt(*out8, 4, 2), (std::vector<std::uint8_t> {255, 20, 0, 255}));

    auto out16 = uniform(5, 3, Gray16, {60000});
    auto add16 = uniform(5, 3, Gray16, {10000});
    ASSERT_TRUE(addSaturating(out16.get(), add16.get()));
    EXPECT_EQ(wordsAt(*out16, 2, 1)[0], 65535);

    auto outG = uniform(2, 2, Gray8, {200});
    auto addG = uniform(2, 2, Gray8, {100});
    addSaturating(outG.get(), addG.get());
    EXPECT_EQ(bytesAt(*outG, 1, 1)[0], 255);

    auto out16c = uniform(2, 2, RGBA16, {60000, 1, 2, 3});
    auto add16c = uniform(2, 2, RGBA16, {10000, 1, 2, 3});
    addSaturating(out16c.get(), add16c.get());
    EXPECT_EQ(wordsAt(*out16c, 1, 1), (std::vector<std::uint16_t> {65535, 2, 4, 6}));
}

// The added raster covers columns 3 to 4 and rows 1 to 2 of the output. The probes take two
// opposite corners inside it, then pixels just left, right and below, which must keep 10.
TEST(SaturatingComposite, OnlyOverTheExtractedBounds)
{
    auto out = uniform(6, 6, Gray8, {10});
    auto add = uniform(2, 2, Gray8, {5});
    add->position = point_d(3, 1);
    addSaturating(out.get(), add.get());
    EXPECT_EQ(bytesAt(*out, 3, 1)[0], 15);
    EXPECT_EQ(bytesAt(*out, 4, 2)[0], 15);
    EXPECT_EQ(bytesAt(*out, 2, 1)[0], 10);
    EXPECT_EQ(bytesAt(*out, 5, 1)[0], 10);
    EXPECT_EQ(bytesAt(*out, 3, 3)[0], 10);
}

// Every output and mask format, odd sizes and fractional positions, with
// a region reaching past all three rasters: nothing outside the region
// changes and nothing outside pixel memory is touched (ASan watches).
struct Formats {
    PixelFormat output;
    PixelFormat mask;
};

class BlendBounds : public ::testing::TestWithParam<Formats> {};

TEST_P(BlendBounds, RegionsPastTheRastersStayInside)
{
    const Formats f = GetParam();
    StripThreads threads(5);
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        auto out = filled(101 + seed, 103, f.output, seed);
        auto before = filled(97, 99 + seed, f.output, seed + 10);
        auto mask = filled(89 + seed, 95, f.mask, seed + 20);
        // Fractional offsets put the pixel grids out of step. The output's first two rows span
        // -0.25 to 1.75, above the mask's top edge at 1.9 and the unprocessed raster's at 2.5, so
        // they share no area with either and serve as the part that must not change.
        out->position = point_d(0.5, -0.25);
        before->position = point_d(-3.75, 2.5);
        mask->position = point_d(4.2, 1.9);
        const Raster copy(*out);
        // Larger than the rasters on all sides, so the blend must cut the region down to what the
        // three share before it addresses a pixel.
        const bounds_d region(-20.5, -20.5, 300.7, 300.2);
        blendMasked(out.get(), before.get(), mask.get(), region);
        // Rows above every raster's shared area keep their bytes.
        EXPECT_EQ(std::memcmp(out->pixelData(), copy.pixelData(), out->scanWidth() * 2), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(AllPairs, BlendBounds, ::testing::Values(
    Formats {RGBA8, RGBA8}, Formats {RGBA8, RGBA16}, Formats {RGBA8, Gray8}, Formats {RGBA8, Gray16},
    Formats {RGBA16, RGBA8}, Formats {RGBA16, RGBA16}, Formats {RGBA16, Gray8}, Formats {RGBA16, Gray16},
    Formats {Gray8, RGBA8}, Formats {Gray8, RGBA16}, Formats {Gray8, Gray8}, Formats {Gray8, Gray16},
    Formats {Gray16, RGBA8}, Formats {Gray16, RGBA16}, Formats {Gray16, Gray8}, Formats {Gray16, Gray16}));

// A refusal must come before the first write: the call returns false and the output bytes equal
// the copy. A three-channel mask is refused as well, even when both images have four channels.
TEST(BlendKernel, ThreeChannelRastersAreRefusedNotMisread)
{
    for (PixelFormat format : {RGB8, RGB16}) {
        auto out = filled(7, 5, format, 3);
        auto before = filled(7, 5, format, 4);
        auto mask = filled(7, 5, Gray8, 5);
        const Raster copy(*out);
        EXPECT_FALSE(blendMasked(out.get(), before.get(), mask.get(), bounds_d(0, 0, 7, 5)));
        EXPECT_EQ(std::memcmp(out->pixelData(), copy.pixelData(), out->scanWidth() * 5), 0);
        EXPECT_FALSE(addSaturating(out.get(), before.get()));
    }
    auto out = filled(7, 5, RGBA8, 3);
    auto before = filled(7, 5, RGBA8, 4);
    auto mask = filled(7, 5, RGB8, 5);
    EXPECT_FALSE(blendMasked(out.get(), before.get(), mask.get(), bounds_d(0, 0, 7, 5)));
}

// Widening adds a full alpha, 255 or 65535 by channel depth, and keeps the position, so the wide
// raster lies over the same area as the narrow one. A Gray8 raster gives a null pointer instead,
// which a caller must check for.
TEST(BlendKernel, ThreeChannelsWidenToFour)
{
    auto rgb = uniform(3, 2, RGB8, {1, 2, 3});
    rgb->position = point_d(2, 5);
    std::unique_ptr<Raster> wide(withAlphaChannel(*rgb));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->format(), RGBA8);
    EXPECT_EQ(wide->position.x, 2);
    EXPECT_EQ(bytesAt(*wide, 2, 1), (std::vector<std::uint8_t> {1, 2, 3, 255}));
    auto rgb16 = uniform(2, 2, RGB16, {1000, 2000, 3000});
    std::unique_ptr<Raster> wide16(withAlphaChannel(*rgb16));
    EXPECT_EQ(wordsAt(*wide16, 1, 1), (std::vector<std::uint16_t> {1000, 2000, 3000, 65535}));
    EXPECT_EQ(withAlphaChannel(*uniform(1, 1, Gray8, {1})), nullptr);
}

// Random pixels at odd widths, a one-pixel column and a long row: every
// colour word is carried over and alpha is full.
TEST(BlendKernel, ThreeChannelsWidenWordForWordOnRandomPixels)
{
    std::uint32_t seed = 40;
    for (PixelFormat format : {RGB8, RGB16})
        for (const auto& size : {std::pair<unsigned, unsigned> {17, 13}, {1, 9}, {301, 1}, {64, 3}}) {
            SCOPED_TRACE(testing::Message() << int(format) << " " << size.first << "x" << size.second);
            const auto rgb = filled(size.first, size.second, format, ++seed);
            const std::unique_ptr<Raster> wide(withAlphaChannel(*rgb));
            ASSERT_TRUE(wide);
            for (unsigned y = 0; y < size.second; ++y)
                for (unsigned x = 0; x < size.first; ++x) {
                    if (format == RGB8) {
                        std::vector<std::uint8_t> want = bytesAt(*rgb, x, y);
                        want.push_back(255);
                        ASSERT_EQ(bytesAt(*wide, x, y), want) << x << "," << y;
                    } else {
                        std::vector<std::uint16_t> want = wordsAt(*rgb, x, y);
                        want.push_back(65535);
                        ASSERT_EQ(wordsAt(*wide, x, y), want) << x << "," << y;
                    }
                }
        }
}

// The strips of a blend are the strip rule's: a 100 x 100 region on four
// hardware threads is two strips of 50 rows. Each strip is an independent
// task, so the result equals the single-strip result.
TEST(BlendKernel, StripsGiveTheSameResultAsOnePass)
{
    auto base = filled(100, 100, RGBA8, 7);
    auto before = filled(100, 100, RGBA8, 8);
    auto mask = filled(100, 100, Gray8, 9);
    // Blending overwrites its first argument, so each run starts from its own copy of the same
    // base.
    Raster one(*base);
    Raster two(*base);
    {
        StripThreads threads(1);
        blendMasked(&one, before.get(), mask.get(), bounds_d(0, 0, 100, 100));
    }
    {
        StripThreads threads(4);
        // This memory only gives the view its 100 rows to split; the blend below does not use it.
        std::vector<std::uint8_t> mem(100 * 100);
        const gray8_view view = boost::gil::interleaved_view(
            100, 100, reinterpret_cast<boost::gil::gray8_pixel_t*>(mem.data()), 100);
        const auto strips = subdivideViews(view, 0);
        ASSERT_EQ(strips.size(), 2);
        EXPECT_EQ(strips.at(0).height(), 50);
        EXPECT_EQ(strips.at(1).height(), 50);
        blendMasked(&two, before.get(), mask.get(), bounds_d(0, 0, 100, 100));
    }
    // Compares whole scan lines, so a row skipped or blended twice where the strips meet, at row
    // 50, would show.
    EXPECT_EQ(std::memcmp(one.pixelData(), two.pixelData(), one.scanWidth() * 100), 0);
}

// Neither region may select a pixel: one is default-built, and the other runs from 5 back to 2
// across. Random inputs make a stray write very likely to show in the byte comparison.
TEST(BlendKernel, InvalidRegionChangesNothing)
{
    auto out = filled(9, 9, RGBA8, 1);
    auto before = filled(9, 9, RGBA8, 2);
    auto mask = filled(9, 9, RGBA8, 3);
    const Raster copy(*out);
    blendMasked(out.get(), before.get(), mask.get(), bounds_d());
    blendMasked(out.get(), before.get(), mask.get(), bounds_d(5, 5, 2, 8));
    EXPECT_EQ(std::memcmp(out->pixelData(), copy.pixelData(), out->scanWidth() * 9), 0);
}

} // namespace mask_blend_test
