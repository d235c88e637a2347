// The 16-bit premultiplied blender of the perspective deform: words near
// the top of the range multiply without leaving unsigned arithmetic and
// round as a * b / 65535 to nearest.

#include "plugins/pixels/deforms/premultiplied_words_blender.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace krel::test {
namespace premultiplied_words_blender_test {

using namespace krel::pixels;

// a * b / 65535 rounded to nearest, in 64 bits.
std::uint64_t exactProduct(std::uint64_t a, std::uint64_t b)
{
    return (2 * a * b + 65535) / (2 * 65535);
}

// Words at the edges of the range and a spread between them.
std::vector<std::uint32_t> sampleWords()
{
    std::vector<std::uint32_t> words {0, 1, 2, 255, 256, 257, 32767, 32768, 32769, 65279, 65533, 65534, 65535};
    for (std::uint32_t w = 3; w < 65535; w += 211)
        words.push_back(w);
    return words;
}

TEST(MultiplyWords, RoundsTheExactProductToNearestOverTheWholeRange)
{
    const std::vector<std::uint32_t> words = sampleWords();
    for (std::uint32_t a : words)
        for (std::uint32_t b : words)
            ASSERT_EQ(multiplyWords(a, b), exactProduct(a, b)) << a << " * " << b;
}

using Blender = blender_rgba16_pre_unsigned<agg::order_bgra>;

struct BlendCase {
    const char* name;
    std::uint16_t dst[4]; // B, G, R, A in memory order
    std::uint16_t src[4]; // premultiplied R, G, B, A
    unsigned cover;
};

// Premultiplied source over the destination: each word becomes
// d + s' - d * a' / 65535 where s' and a' are the source scaled by the
// cover widened to 16 bits.
std::vector<std::uint64_t> expectedBlend(const BlendCase& c)
{
    const std::uint64_t cover = (std::uint64_t(c.cover) << 8) | c.cover;
    const std::uint64_t r = exactProduct(c.src[0], cover);
    const std::uint64_t g = exactProduct(c.src[1], cover);
    const std::uint64_t b = exactProduct(c.src[2], cover);
    const std::uint64_t a = exactProduct(c.src[3], cover);
    const auto over = [a](std::uint64_t d, std::uint64_t s) { return (d + s - exactProduct(d, a)) & 0xffff; };
    return {over(c.dst[0], b), over(c.dst[1], g), over(c.dst[2], r), over(c.dst[3], a)};
}

class WordsBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(WordsBlend, GivesTheRoundedPremultipliedOver)
{
    const BlendCase c = GetParam();
    std::uint16_t p[4] = {c.dst[0], c.dst[1], c.dst[2], c.dst[3]};
    Blender::blend_pix(p, c.src[0], c.src[1], c.src[2], c.src[3], agg::cover_type(c.cover));
    const std::vector<std::uint64_t> want = expectedBlend(c);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p[i], want[std::size_t(i)]) << "word " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordsBlend,
    ::testing::Values(BlendCase {"translucentOverFull", {65535, 65535, 65535, 65535}, {40000, 30000, 20000, 50000}, 255},
                      BlendCase {"translucentOverTranslucent", {32859, 12000, 60000, 61000}, {33000, 1, 49000, 49000}, 255},
                      BlendCase {"partlyCovered", {65000, 65534, 65535, 65535}, {64000, 65000, 65535, 65535}, 200},
                      BlendCase {"opaqueSource", {65535, 1234, 40000, 65535}, {100, 200, 300, 65535}, 255},
                      BlendCase {"emptyDestination", {0, 0, 0, 0}, {20000, 20000, 20000, 20000}, 128},
                      BlendCase {"coverOne", {65535, 65535, 65535, 65535}, {65535, 65535, 65535, 65535}, 1},
                      // Colour above its alpha is not premultiplied; the
                      // word wraps as the blend always let it.
                      BlendCase {"colourAboveAlpha", {65535, 65535, 65535, 65535}, {65535, 65535, 65535, 100}, 255}),
    [](const ::testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

} // namespace premultiplied_words_blender_test
} // namespace krel::test
